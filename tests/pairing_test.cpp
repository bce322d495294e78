// Normalising and pairing two profiles, and timing the pair into a toolpath.
#include "airfoil_producer.h"
#include "files/airfoil_file.h"
#include "folder_test.h"
#include "geometry/chord.h"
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

// The profile's points without repeated neighbours: the vertices pairing must keep.
std::vector<Point2> vertices(const Profile& p) {
    std::vector<Point2> out;
    for (Point2 q : p.path.points)
        if (out.empty() || !(out.back() == q))
            out.push_back(q);
    return out;
}

bool isVertex(const std::vector<Point2>& sorted, Point2 p) {
    const auto less = [](Point2 a, Point2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    return std::binary_search(sorted.begin(), sorted.end(), p, less);
}

std::vector<Point2> sortedVertices(const Profile& p) {
    std::vector<Point2> v = vertices(p);
    std::sort(v.begin(), v.end(),
              [](Point2 a, Point2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return v;
}

double stepLength(const PairedProfiles& out, std::size_t i) {
    return std::max(std::hypot(out.g[i].x - out.g[i - 1].x, out.g[i].y - out.g[i - 1].y),
                    std::hypot(out.d[i].x - out.d[i - 1].x, out.d[i].y - out.d[i - 1].y));
}

// What exact pairing promises: each side's vertices all appear, in order, among the steps and
// every step lies on its drawn path (so the path is reproduced as drawn); at most nG + nD - 1
// steps per piece pair; within each piece both faces keep pace, every step moving them within
// 1.25 times their proportion over the piece; and no step shorter than minStep at both faces
// unless one side's own vertices are that close, or it is no shorter than a fifth of its
// neighbours (pairing it away would have put the faces out of pace).
void expectExact(const Profile& g, const Profile& d, const PairedProfiles& out, double minStep) {
    ASSERT_EQ(out.g.size(), out.d.size());
    for (const auto& [side, original] : {std::pair{&out.g, &g}, std::pair{&out.d, &d}}) {
        const std::vector<Point2> v = vertices(*original);
        auto at = side->begin();
        for (Point2 p : v) {
            at = std::find(at, side->end(), p);
            ASSERT_NE(at, side->end()) << "vertex (" << p.x << ", " << p.y << ") is no step";
        }
        for (Point2 p : *side)
            EXPECT_LT(distanceToPolyline(p, v), 1e-9) << "(" << p.x << ", " << p.y << ")";
    }
    const std::size_t segments = vertices(g).size() - 1 + vertices(d).size() - 1;
    EXPECT_LE(out.g.size() - 1, segments - out.pieces);

    const auto travel = [](const std::vector<Point2>& p, std::size_t i) {
        return std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    };
    ASSERT_EQ(out.keys.size(), out.pieces + 1);
    for (std::size_t k = 0; k < out.pieces; ++k) {
        double lengthG = 0, lengthD = 0;
        for (std::size_t i = out.keys[k] + 1; i <= out.keys[k + 1]; ++i) {
            lengthG += travel(out.g, i);
            lengthD += travel(out.d, i);
        }
        for (std::size_t i = out.keys[k] + 1; i <= out.keys[k + 1]; ++i) {
            // Without a minimum step, two vertices a rounding apart make a step of no length
            // whose direction and pace mean nothing.
            if (stepLength(out, i) < 1e-9)
                continue;
            const double pace = travel(out.g, i) / lengthG / (travel(out.d, i) / lengthD);
            EXPECT_GE(pace, 0.8 - 1e-9) << "step " << i;
            EXPECT_LE(pace, 1.25 + 1e-9) << "step " << i;
        }
    }

    const std::vector<Point2> vg = sortedVertices(g), vd = sortedVertices(d);
    for (std::size_t i = 1; i < out.g.size(); ++i) {
        const double step = stepLength(out, i);
        if (step >= minStep)
            continue;
        const bool ownG = isVertex(vg, out.g[i]) && isVertex(vg, out.g[i - 1]);
        const bool ownD = isVertex(vd, out.d[i]) && isVertex(vd, out.d[i - 1]);
        double neighbour = INFINITY;
        if (i > 1)
            neighbour = std::min(neighbour, stepLength(out, i - 1));
        if (i + 1 < out.g.size())
            neighbour = std::min(neighbour, stepLength(out, i + 1));
        EXPECT_TRUE(ownG || ownD || step >= neighbour / 5)
            << "step " << i << " is " << step << " long, its neighbours " << neighbour;
    }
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

// A piece whose steps are too short to add to the arc length before it has no fractions to
// compare (all equal, or 0 / 0): pairing still walks each side to its own end and no further.
TEST(PairProfiles, pieces_without_arc_length_stay_within_their_points) {
    const Profile tall = closedPath({{1, 0}, {0.5, 1e16}, {0, 0}, {0.5, -0.06}}, 0, 2);
    const Profile flat =
        closedPath({{1, 0}, {0.5, 1e16}, {0, 0}, {0.5, -0.06}, {0.7, -0.05}}, 0, 2);
    const Profile notANumber = closedPath({{1, 0}, {0.5, NAN}, {0, 0}, {0.5, -0.06}}, 0, 2);
    const struct Case {
        const char* name;
        const Profile& g;
        const Profile& d;
    } cases[] = {
        {"both sides", tall, tall},
        {"G's side", flat, tall},
        {"D's side", tall, flat},
        {"a coordinate not a number", notANumber, notANumber},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairingOptions options;
        options.minStep = 0;
        const PairedProfiles out = pairProfiles(c.g, c.d, options);
        const std::size_t most = c.g.path.points.size() + c.d.path.points.size() - 1;
        ASSERT_EQ(out.g.size(), out.d.size());
        EXPECT_LE(out.g.size(), most);
        EXPECT_EQ(out.g.back(), c.g.path.points.back());
        EXPECT_EQ(out.d.back(), c.d.path.points.back());
    }
}

TEST(PairProfiles, rectangles_pair_corner_to_corner) {
    const Profile g = normalised(closedPath({{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
    // Clockwise, from another corner, with a point part way along its top edge.
    const Profile d = normalised(closedPath({{2, 9}, {12, 9}, {22, 9}, {22, 1}, {2, 1}}));
    const PairedProfiles out = pairProfiles(g, d, {});
    EXPECT_EQ(out.pieces, 4u);
    // D's point half way along its top edge meets the point half way along G's.
    EXPECT_EQ(out.g, (std::vector<Point2>{{10, 0}, {10, 5}, {5, 5}, {0, 5}, {0, 0}, {10, 0}}));
    EXPECT_EQ(out.d, (std::vector<Point2>{{22, 1}, {22, 9}, {12, 9}, {2, 9}, {2, 1}, {22, 1}}));
    EXPECT_EQ(out.keys, (std::vector<std::size_t>{0, 1, 3, 4, 5}));
}

// An outline paired with itself is itself, step for step, however many points it has: nothing
// is added and nothing refused.
TEST(PairProfiles, an_outline_pairs_with_itself_vertex_for_vertex) {
    std::vector<Point2> polygon;
    for (int i = 0; i < 400; ++i)
        polygon.push_back({50 * std::cos(i * 2 * std::numbers::pi / 400),
                           50 * std::sin(i * 2 * std::numbers::pi / 400)});
    const Profile g = normalised(closedPath(polygon));
    PairingOptions options;
    options.minStep = 0;
    const PairedProfiles out = pairProfiles(g, g, options);
    EXPECT_EQ(out.g, g.path.points);
    EXPECT_EQ(out.d, g.path.points);
}

TEST(PairProfiles, a_negative_minimum_step_is_refused) {
    const Profile g = circle(10, 8);
    PairingOptions options;
    options.minStep = -1;
    EXPECT_EQ(errorOf([&] { pairProfiles(g, g, options); }),
              "the minimum step must be 0 or more, not -1");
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
    expectExact(g, d, out, options.minStep);
}

TEST(PairProfiles, both_outlines_come_out_exactly_as_drawn) {
    // Near-duplicate vertices: a square whose corners each have a neighbour 0.05 away, so that
    // its own vertices are closer than the minimum step.
    const Profile fine = normalised(closedPath(
        {{0, 0}, {0.05, 0}, {10, 0}, {10, 0.05}, {10, 10}, {9.95, 10}, {0, 10}, {0, 9.95}}));
    const Profile coarse = normalised(closedPath({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}));
    struct Case {
        const char* name;
        Profile g, d;
        double minStep;
    };
    const Case cases[] = {
        {"dense_and_sparse_circles", circle(50, 2000), circle(30, 13), 0.2},
        {"sparse_and_dense_circles", circle(30, 13), circle(50, 1000), 0.2},
        {"circles_a_point_apart", circle(50, 360), circle(50.01, 361), 0.2},
        {"no_minimum_step", circle(80, 500), circle(20, 40), 0},
        {"large_minimum_step", circle(80, 500), circle(20, 40), 5},
        {"own_vertices_closer_than_the_step", fine, coarse, 0.2},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairingOptions options;
        options.minStep = c.minStep;
        expectExact(c.g, c.d, pairProfiles(c.g, c.d, options), c.minStep);
    }
}

// Corners drawn twice a micrometre apart on both sides, pins beside corners and vertices that
// nearly meet across the sides once made steps moving neither face: rounding noise that a
// controller gets as a dwell.
TEST(PairProfiles, no_step_moves_neither_face) {
    const double e = 1e-6;
    const Profile square = normalised(closedPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    const Profile twice = normalised(closedPath({{0, 0}, {10, 0}, {10, 10}, {e, 10}, {0, 10 - e}}));
    const Profile small = normalised(closedPath({{0, 0}, {6, 0}, {6, 6}, {0, 6}}));
    const Profile twiceToo = normalised(closedPath({{0, 0}, {6, 0}, {6, 6}, {e, 6}, {0, 6 - e}}));
    struct Case {
        const char* name;
        Profile g, d;
        PairingOptions options;
    };
    const Case cases[] = {
        {"corners_drawn_twice", twice, twiceToo, {}},
        {"pins_beside_a_corner", square, small, {0.2, 30, {{{10, 10 - e}, {6, 6 - e}}}}},
        {"pins_beside_each_other",
         circle(50, 360),
         circle(30, 97),
         {0.2, 30, {{{0, 50}, {0, 30}}, {{e, 50}, {-e, 30}}}}},
        {"vertices_that_nearly_meet", circle(50, 360), circle(50 + e, 360), {0, 30, {}}},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PairedProfiles out = pairProfiles(c.g, c.d, c.options);
        std::size_t still = 0;
        for (std::size_t i = 1; i < out.g.size(); ++i)
            still += std::hypot(out.g[i].x - out.g[i - 1].x, out.g[i].y - out.g[i - 1].y) <
                         kShortestMove &&
                     std::hypot(out.d[i].x - out.d[i - 1].x, out.d[i].y - out.d[i - 1].y) <
                         kShortestMove;
        EXPECT_EQ(still, 0u);
        // Each side still runs through every vertex it was drawn with, to within that.
        for (const auto& [side, drawn] : {std::pair{&out.g, &c.g}, std::pair{&out.d, &c.d}})
            for (const Point2 v : vertices(*drawn)) {
                double nearest = INFINITY;
                for (const Point2 p : *side)
                    nearest = std::min(nearest, std::hypot(p.x - v.x, p.y - v.y));
                EXPECT_LT(nearest, kShortestMove) << "(" << v.x << ", " << v.y << ")";
            }
    }
}

// Vertices of the two sides that fall close in fraction meet in one step instead of two.
TEST(PairProfiles, close_vertices_of_the_two_sides_meet_in_one_step) {
    const Profile g = normalised(closedPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // D's bottom edge has a vertex at fraction 0.51 of it, G's bottom edge none: with a minimum
    // step above 0.1 the pair (G 5.1, D 5.1) stays as it is (nothing to meet); with a vertex of
    // G at 5 it meets D's at 5.1.
    const Profile d = normalised(closedPath({{0, 0}, {5.1, 0}, {10, 0}, {10, 10}, {0, 10}}));
    const Profile g2 = normalised(closedPath({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}));
    PairingOptions options;
    options.minStep = 0.2;
    const PairedProfiles alone = pairProfiles(g, d, options);
    EXPECT_EQ(alone.g.size(), 6u);
    const PairedProfiles met = pairProfiles(g2, d, options);
    ASSERT_EQ(met.g.size(), 6u);
    const std::size_t i = indexOf(met.g, {5, 0});
    ASSERT_LT(i, met.g.size());
    EXPECT_EQ(met.d[i], (Point2{5.1, 0}));
    options.minStep = 0.05;
    EXPECT_EQ(pairProfiles(g2, d, options).g.size(), 7u);
    // D's vertex at 6.5 is within a minimum step of 2 of G's at 5, but meeting there would move
    // D's end 1.3 times as fast as G's for a step, and slower after: they stay apart.
    const Profile far = normalised(closedPath({{0, 0}, {6.5, 0}, {10, 0}, {10, 10}, {0, 10}}));
    options.minStep = 2;
    EXPECT_EQ(pairProfiles(g2, far, options).g.size(), 7u);
}

// ---------------------------------------------------------------- pairing airfoils

class PairAirfoils : public test::FolderTest {};

// A root of 61 points (xfoil's upper side thinned to 41, its lower to 21) and a tip of xfoil's
// own 160: their leading edges lie at different indices.
TEST_F(PairAirfoils, leading_and_trailing_edges_arrive_together) {
    ASSERT_TRUE(test::makeAirfoils(dir_.string()));
    Airfoil foil = readAirfoil(path("naca2412_selig.dat"));
    foil.profile = withLeadingEdge(foil.profile);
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
    expectExact(root, tip, out, PairingOptions{}.minStep);
}

// Two tables of 160 points give no more steps than their points together.
TEST_F(PairAirfoils, two_tables_pair_into_at_most_their_points) {
    ASSERT_TRUE(test::makeAirfoils(dir_.string()));
    Airfoil foil = readAirfoil(path("naca2412_selig.dat"));
    foil.profile = withLeadingEdge(foil.profile);
    ASSERT_EQ(foil.profile.path.points.size(), 160u);
    const Profile root = normalised(scaledToChord(foil.profile, 250));
    Profile other = foil.profile;
    // The same table moved a little along its chord, so that no two vertices share a fraction.
    for (Point2& p : other.path.points)
        p.x = p.x * p.x * 0.02 + p.x * 0.98;
    const Profile tip = normalised(scaledToChord(other, 180));
    const PairedProfiles out = pairProfiles(root, tip, {});
    EXPECT_LE(out.g.size(), 320u);
    expectExact(root, tip, out, PairingOptions{}.minStep);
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
