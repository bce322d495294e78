// Normalising and pairing two profiles, and timing the pair into a toolpath.
#include "airfoil_producer.h"
#include "files/airfoil_file.h"
#include "folder_test.h"
#include "geometry/pairing.h"
#include "model/arith.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

Profile closedPath(std::vector<Point2> pts, std::optional<std::size_t> te = std::nullopt,
                   std::optional<std::size_t> le = std::nullopt) {
    pts.push_back(pts.front());
    return {{std::move(pts), true}, te, le};
}

// A regular polygon through (r, 0), counter-clockwise, closed.
Profile circle(double r, int points) {
    std::vector<Point2> pts;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return closedPath(pts);
}

double distanceToPolyline(Point2 p, const std::vector<Point2>& line) {
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Point2 a = line[i], b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t =
            len2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
    }
    return best;
}

// The largest distance from a point of `original` to the polyline `result`.
double farthest(const Profile& original, const std::vector<Point2>& result) {
    double worst = 0;
    for (Point2 p : original.path.points)
        worst = std::max(worst, distanceToPolyline(p, result));
    return worst;
}

std::size_t indexOf(const std::vector<Point2>& pts, Point2 p) {
    return static_cast<std::size_t>(std::find(pts.begin(), pts.end(), p) - pts.begin());
}

// ---------------------------------------------------------------- normalising

TEST(Normalised, runs_counter_clockwise_from_its_start) {
    struct Case {
        const char* name;
        Profile in;
        std::optional<Point2> start;
        std::vector<Point2> points;
        std::optional<std::size_t> te, le;
    };
    const Case cases[] = {
        {"clockwise_square_from_the_rightmost_lowest",
         closedPath({{0, 5}, {10, 5}, {10, 0}, {0, 0}}),
         std::nullopt,
         {{10, 0}, {10, 5}, {0, 5}, {0, 0}, {10, 0}},
         {},
         {}},
        {"square_from_the_point_nearest_start",
         closedPath({{10, 0}, {10, 5}, {0, 5}, {0, 0}}),
         Point2{0.2, 5.3},
         {{0, 5}, {0, 0}, {10, 0}, {10, 5}, {0, 5}},
         {},
         {}},
        {"open_path_reversed_keeps_its_ends",
         {{{{0, 0}, {0, 5}, {10, 5}}, false}, {}, {}},
         std::nullopt,
         {{10, 5}, {0, 5}, {0, 0}},
         {},
         {}},
        {"open_airfoil_lower_side_first",
         {{{{1, -0.01}, {0.5, -0.04}, {0, 0}, {0.5, 0.06}, {1, 0.01}}, false}, 0, 2},
         std::nullopt,
         {{1, 0.01}, {0.5, 0.06}, {0, 0}, {0.5, -0.04}, {1, -0.01}},
         0,
         2},
        {"closed_clockwise_airfoil_from_its_leading_edge",
         closedPath({{0, 0}, {0.5, 0.05}, {1, 0}, {0.5, -0.05}}, 2, 0),
         std::nullopt,
         {{1, 0}, {0.5, 0.05}, {0, 0}, {0.5, -0.05}, {1, 0}},
         0,
         2},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile out = normalised(c.in, c.start);
        EXPECT_EQ(out.path.points, c.points);
        EXPECT_EQ(out.path.closed, c.in.path.closed);
        EXPECT_EQ(out.trailingEdge, c.te);
        EXPECT_EQ(out.leadingEdge, c.le);
    }
}

// ---------------------------------------------------------------- pairing outlines

TEST(PairProfiles, rectangles_pair_corner_to_corner) {
    const Profile g = normalised(closedPath({{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
    // Clockwise, from another corner, with a point part way along its top edge.
    const Profile d = normalised(closedPath({{2, 9}, {12, 9}, {22, 9}, {22, 1}, {2, 1}}));
    const PairedProfiles out = pairProfiles(g, d, {});
    EXPECT_EQ(out.pieces, 4u);
    EXPECT_EQ(out.g, (std::vector<Point2>{{10, 0}, {10, 5}, {0, 5}, {0, 0}, {10, 0}}));
    EXPECT_EQ(out.d, (std::vector<Point2>{{22, 1}, {22, 9}, {2, 9}, {2, 1}, {22, 1}}));
    EXPECT_EQ(out.keys, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

// A tolerance far below what a wire can follow would take gigabytes and minutes; it is refused.
TEST(PairProfiles, a_tolerance_needing_too_many_points_is_refused) {
    // A 400-sided polygon of radius 50: its corners turn by 0.9 degrees, so at a tolerance of
    // 1e-6 the chords between resampled points must be about 2e-4 long, over 1.5 million of them.
    std::vector<Point2> polygon;
    for (int i = 0; i < 400; ++i)
        polygon.push_back({50 * std::cos(i * 2 * std::numbers::pi / 400),
                           50 * std::sin(i * 2 * std::numbers::pi / 400)});
    const Profile g = normalised(closedPath(polygon));
    PairingOptions options;
    options.tolerance = 1e-6;
    EXPECT_EQ(errorOf([&] { pairProfiles(g, g, options); }),
              "pairing needs more than 1000000 points at this tolerance");
    options.tolerance = 1e-3;
    EXPECT_LT(pairProfiles(g, g, options).g.size(), 1'000'000u);
}

TEST(PairProfiles, differing_key_points_are_listed) {
    const Profile g = normalised(closedPath({{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
    const Profile d = normalised(closedPath({{0, 0}, {10, 0}, {5, 5}}));
    EXPECT_EQ(errorOf([&] { pairProfiles(g, d, {}); }),
              "G has 4 key points (10 0; 10 5; 0 5; 0 0), D has 3 (10 0; 5 5; 0 0): give both "
              "the same corners (change the corner angle) or pin points that match");
}

TEST(PairProfiles, a_pin_supplies_the_missing_key_point) {
    const Profile g = normalised(closedPath({{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
    const Profile d = normalised(closedPath({{0, 0}, {10, 0}, {5, 5}}));
    PairingOptions options;
    options.pins = {{{0, 5}, {2, 3}}}; // D's pin lands at (2.5, 2.5) on its left edge
    const PairedProfiles out = pairProfiles(g, d, options);
    EXPECT_EQ(out.pieces, 4u);
    EXPECT_EQ(out.g, (std::vector<Point2>{{10, 0}, {10, 5}, {0, 5}, {0, 0}, {10, 0}}));
    EXPECT_EQ(out.d, (std::vector<Point2>{{10, 0}, {5, 5}, {2.5, 2.5}, {0, 0}, {10, 0}}));
}

TEST(PairProfiles, pins_arrive_together_in_their_order_along_the_path) {
    const Profile g = circle(50, 90);
    // G's pins fall between two points and are inserted, D's fall on points.
    const Profile d = circle(30, 36);
    PairingOptions options;
    // Given left first, though the path passes the top first.
    options.pins = {{{-51, 0}, {-31, 0}}, {{0, 51}, {0, 31}}};
    const PairedProfiles out = pairProfiles(g, d, options);
    EXPECT_EQ(out.pieces, 3u);
    ASSERT_EQ(out.g.size(), out.d.size());
    auto nearestTo = [](const std::vector<Point2>& pts, Point2 p) {
        std::size_t best = 0;
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (std::hypot(pts[i].x - p.x, pts[i].y - p.y) <
                std::hypot(pts[best].x - p.x, pts[best].y - p.y))
                best = i;
        return best;
    };
    for (const auto& [pg, pd] : options.pins) {
        const std::size_t i = nearestTo(out.g, pg);
        EXPECT_EQ(nearestTo(out.d, pd), i);
        // On the pins' own line through the centre: the pin landed on the path.
        EXPECT_NEAR(out.g[i].x * pg.y - out.g[i].y * pg.x, 0, 1e-9);
        EXPECT_NEAR(out.d[i].x * pd.y - out.d[i].y * pd.x, 0, 1e-9);
    }
    EXPECT_LT(farthest(g, out.g), options.tolerance);
    EXPECT_LT(farthest(d, out.d), options.tolerance);
}

TEST(PairProfiles, every_original_point_lies_within_the_tolerance) {
    struct Case {
        const char* name;
        Profile g, d;
        double tolerance;
    };
    const Case cases[] = {
        {"dense_and_sparse_circles", circle(50, 2000), circle(30, 13), 0.01},
        {"sparse_and_dense_circles", circle(30, 13), circle(50, 1000), 0.001},
        {"coarse_tolerance", circle(80, 500), circle(20, 40), 1},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairingOptions options;
        options.tolerance = c.tolerance;
        const PairedProfiles out = pairProfiles(c.g, c.d, options);
        ASSERT_EQ(out.g.size(), out.d.size());
        EXPECT_LE(farthest(c.g, out.g), c.tolerance);
        EXPECT_LE(farthest(c.d, out.d), c.tolerance);
        // Resampled points lie on the originals.
        EXPECT_LT(farthest({{out.g, true}, {}, {}}, c.g.path.points), 1e-9);
        EXPECT_LT(farthest({{out.d, true}, {}, {}}, c.d.path.points), 1e-9);
    }
}

// ---------------------------------------------------------------- pairing airfoils

class PairAirfoils : public test::FolderTest {};

// A root of 61 points (xfoil's upper side thinned to 41, its lower to 21) and a tip of xfoil's
// own 160: their leading edges lie at different indices.
TEST_F(PairAirfoils, leading_and_trailing_edges_arrive_together) {
    ASSERT_TRUE(test::makeAirfoils(dir_.string()));
    const Airfoil foil = readAirfoil(path("naca2412_selig.dat"));
    const auto& pts = foil.profile.path.points;
    const std::size_t le = *foil.profile.leadingEdge;
    Profile thin;
    for (std::size_t i = 0; i <= 40; ++i)
        thin.path.points.push_back(pts[(i * le + 20) / 40]);
    for (std::size_t j = 1; j <= 20; ++j)
        thin.path.points.push_back(pts[le + (j * (pts.size() - 1 - le) + 10) / 20]);
    thin.trailingEdge = 0;
    thin.leadingEdge = 40;
    ASSERT_EQ(thin.path.points.size(), 61u);
    ASSERT_EQ(pts.size(), 160u);
    ASSERT_NE(le, 40u);

    const Profile root = normalised(scaledToChord(thin, 200));
    const Profile tip = normalised(scaledToChord(foil.profile, 120));
    const PairedProfiles out = pairProfiles(root, tip, {});
    EXPECT_EQ(out.pieces, 2u);
    ASSERT_EQ(out.g.size(), out.d.size());
    EXPECT_EQ(out.g.front(), root.path.points.front());
    EXPECT_EQ(out.g.back(), root.path.points.back());
    EXPECT_EQ(out.d.front(), tip.path.points.front());
    EXPECT_EQ(out.d.back(), tip.path.points.back());
    const std::size_t leG = indexOf(out.g, root.path.points[*root.leadingEdge]);
    ASSERT_LT(leG, out.g.size());
    EXPECT_EQ(indexOf(out.d, tip.path.points[*tip.leadingEdge]), leG);
    EXPECT_LE(farthest(root, out.g), 0.01);
    EXPECT_LE(farthest(tip, out.d), 0.01);
}

// ---------------------------------------------------------------- timing

TEST(TimedToolpath, each_timing_measures_its_end) {
    PairedProfiles paired;
    paired.g = {{0, 0}, {3, 4}, {3, 10}};
    paired.d = {{1, 1}, {7, 9}, {7, 10}};
    struct Case {
        const char* name;
        StepTiming timing;
        double t1, t2;
    };
    const Case cases[] = {
        {"g", StepTiming::G, 2.5, 3},
        {"d", StepTiming::D, 5, 0.5},
        {"faster", StepTiming::Faster, 5, 3},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::rows(timedToolpath(paired, 2, c.timing)),
                  (test::Rows{{0, 0, 0, 1, 1}, {c.t1, 3, 4, 7, 9}, {c.t2, 3, 10, 7, 10}}));
    }
}

TEST(TimedToolpath, a_zero_speed_raises_the_arithmetic_faults) {
    PairedProfiles paired;
    paired.g = {{0, 0}, {3, 4}, {3, 4}};
    paired.d = {{0, 0}, {3, 4}, {3, 4}};
    EXPECT_EQ(errorOf([&] { timedToolpath(paired, 0, StepTiming::G); }), kDivisionByZero);
    paired.g.resize(2);
    paired.d.resize(2);
    paired.g[1] = paired.g[0];
    EXPECT_EQ(errorOf([&] { timedToolpath(paired, 0, StepTiming::G); }), kInvalidOperation);
}

} // namespace
} // namespace korvex
