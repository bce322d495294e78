// The kerf offset: squares either way round, a circle, an airfoil's clearance, and the errors.
#include "geometry/kerf_offset.h"
#include "model/vertex.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;
using Points = std::vector<Point2>;

Path closed(Points points) {
    points.push_back(points.front());
    return Path{std::move(points), true};
}

double distanceToSegment(const Point2& p, const Point2& a, const Point2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double distanceToOutline(const Point2& p, const Path& outline) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < outline.points.size(); ++i)
        best = std::min(best, distanceToSegment(p, outline.points[i], outline.points[i + 1]));
    return best;
}

// The largest change of direction at the outline's vertices within `radius` of `p`.
double largestTurnNear(const Point2& p, const Path& outline, double radius) {
    const std::vector<Point2>& v = outline.points;
    const std::size_t n = v.size() - 1;
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::hypot(v[i].x - p.x, v[i].y - p.y) > radius)
            continue;
        const Point2& before = v[(i + n - 1) % n];
        const Point2& after = v[i + 1];
        const double in = std::atan2(v[i].y - before.y, v[i].x - before.x);
        const double out = std::atan2(after.y - v[i].y, after.x - v[i].x);
        largest = std::max(largest, std::abs(std::remainder(out - in, 2 * std::numbers::pi)));
    }
    return largest;
}

// NACA 0012 with its trailing edge closed, points bunched towards both edges.
Path airfoil(int pointsPerSide, double chord) {
    const auto halfThickness = [](double x) {
        return 0.6 * (0.2969 * std::sqrt(x) - 0.1260 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                      0.1036 * x * x * x * x);
    };
    Points points;
    // From the trailing edge over the top to the nose, then back underneath.
    for (int i = 0; i <= pointsPerSide; ++i) {
        const double x = 0.5 * (1 + std::cos(std::numbers::pi * i / pointsPerSide));
        points.push_back({chord * x, chord * halfThickness(x)});
    }
    for (int i = pointsPerSide - 1; i > 0; --i) {
        const double x = 0.5 * (1 + std::cos(std::numbers::pi * i / pointsPerSide));
        points.push_back({chord * x, -chord * halfThickness(x)});
    }
    return closed(points);
}

TEST(KerfOffset, grows_a_square_with_sharp_corners) {
    const Points grown{{-0.5, -0.5}, {10.5, -0.5}, {10.5, 10.5}, {-0.5, 10.5}, {-0.5, -0.5}};
    const struct {
        const char* name;
        Path profile;
        double distance;
        Points expected;
    } table[] = {
        {"counter_clockwise", closed({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 0.5, grown},
        {"clockwise", closed({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 0.5, grown},
        {"clockwise_starting_top_right",
         closed({{10, 10}, {10, 0}, {0, 0}, {0, 10}}),
         0.5,
         {{10.5, 10.5}, {-0.5, 10.5}, {-0.5, -0.5}, {10.5, -0.5}, {10.5, 10.5}}},
        {"zero_distance_unchanged",
         closed({{0, 0}, {0, 10}, {10, 10}, {10, 0}}),
         0,
         {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}},
    };
    ASSERT_GT(std::size(table), 0u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const Path out = kerfOffset(c.profile, c.distance);
        EXPECT_TRUE(out.closed);
        ASSERT_EQ(out.points.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(out.points[i].x, c.expected[i].x, 1e-6);
            EXPECT_NEAR(out.points[i].y, c.expected[i].y, 1e-6);
        }
    }
}

// A square whose sides are drawn as thousands of points, a few millionths off the straight line
// (as a densely sampled drawing has them), grows as the square drawn with four points does:
// the offset of every such point took time quadratic in the points, and made a step of each.
TEST(KerfOffset, a_densely_drawn_side_grows_as_one_edge) {
    const Points corners{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const int perSide : {1'000, 20'000}) {
        SCOPED_TRACE(perSide);
        Points dense;
        for (std::size_t c = 0; c < corners.size(); ++c) {
            const Point2 a = corners[c], b = corners[(c + 1) % corners.size()];
            const Point2 across{(a.y - b.y) / 10, (b.x - a.x) / 10}; // unit, to the inside
            for (int i = 0; i < perSide; ++i) {
                const double t = static_cast<double>(i) / perSide;
                const double off = i == 0 ? 0 : (i % 2 ? 4e-6 : -3e-6);
                dense.push_back({a.x + (b.x - a.x) * t + across.x * off,
                                 a.y + (b.y - a.y) * t + across.y * off});
            }
        }
        const Path out = kerfOffset(closed(dense), 0.5);
        const Points grown{{-0.5, -0.5}, {10.5, -0.5}, {10.5, 10.5}, {-0.5, 10.5}, {-0.5, -0.5}};
        ASSERT_EQ(out.points.size(), grown.size());
        for (std::size_t i = 0; i < grown.size(); ++i) {
            EXPECT_NEAR(out.points[i].x, grown[i].x, 1e-5);
            EXPECT_NEAR(out.points[i].y, grown[i].y, 1e-5);
        }
    }
}

TEST(KerfOffset, grows_a_circle_evenly) {
    const Point2 centre{3, -2};
    Points points;
    for (int i = 0; i < 360; ++i) {
        const double angle = 2 * std::numbers::pi * i / 360;
        points.push_back({centre.x + 10 * std::cos(angle), centre.y + 10 * std::sin(angle)});
    }
    const Path out = kerfOffset(closed(points), 1);
    ASSERT_GT(out.points.size(), 100u);
    EXPECT_EQ(out.points.front(), out.points.back());
    for (const Point2& p : out.points)
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 11, 1e-3);
}

TEST(KerfOffset, keeps_the_kerf_clear_of_an_airfoil) {
    const struct {
        const char* name;
        Path profile;
        double distance;
    } table[] = {
        {"top_first", airfoil(80, 200), 0.4},
        {"reversed",
         [] {
             Path p = airfoil(80, 200);
             std::reverse(p.points.begin(), p.points.end());
             return p;
         }(),
         0.4},
        {"small_chord_wide_kerf", airfoil(60, 50), 1.0},
    };
    ASSERT_GT(std::size(table), 0u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const Path out = kerfOffset(c.profile, c.distance);
        ASSERT_GT(out.points.size(), 3u);
        EXPECT_EQ(out.points.front(), out.points.back());
        // Every point of the offset, along its edges too, keeps at least the distance.
        for (std::size_t i = 0; i + 1 < out.points.size(); ++i) {
            const Point2& a = out.points[i];
            const Point2& b = out.points[i + 1];
            EXPECT_GE(distanceToOutline(a, c.profile), c.distance - 1e-6);
            EXPECT_GE(distanceToOutline({(a.x + b.x) / 2, (a.y + b.y) / 2}, c.profile),
                      c.distance - 1e-6);
        }
        // A mitre vertex lies d / cos(turn / 2) from its corner, so at the gentle turns of the
        // surface every vertex sits at the distance, give or take that excess; the trailing edge
        // is the one corner sharper than the mitre limit allows, and is squared off instead.
        const Point2 trailingEdge = c.profile.points.front();
        for (const Point2& p : out.points) {
            if (std::hypot(p.x - trailingEdge.x, p.y - trailingEdge.y) < 10 * c.distance)
                continue;
            const double turn = largestTurnNear(p, c.profile, 1.5 * c.distance);
            const double found = distanceToOutline(p, c.profile);
            EXPECT_GE(found, c.distance - 1e-6);
            EXPECT_LE(found, c.distance / std::cos(turn / 2) + 1e-6);
        }
        // The result runs counter-clockwise.
        double twiceArea = 0;
        for (std::size_t i = 0; i + 1 < out.points.size(); ++i)
            twiceArea +=
                out.points[i].x * out.points[i + 1].y - out.points[i + 1].x * out.points[i].y;
        EXPECT_GT(twiceArea, 0);
    }
}

// A cambered plate: a thin outline whose lower side curves up into it, so that every lower
// vertex is concave, as an airfoil's aft lower surface is; n points a side.
Path cambered(int n, double chord, double camber, double thickness) {
    Points points;
    for (int i = 0; i <= n; ++i) {
        const double x = 1 - static_cast<double>(i) / n;
        points.push_back(
            {chord * x, chord * (camber + thickness) * std::sin(std::numbers::pi * x)});
    }
    for (int i = 1; i < n; ++i) {
        const double x = static_cast<double>(i) / n;
        points.push_back({chord * x, chord * camber * std::sin(std::numbers::pi * x)});
    }
    return closed(points);
}

// Where offset edges meet at concave vertices, the integer offset may put two points a grid
// unit or two apart: steps of a millionth of a millimetre that pairing took for corners.
TEST(KerfOffset, no_two_points_of_the_result_nearly_coincide) {
    struct Case {
        const char* name;
        Path profile;
        double distance;
    };
    const Case cases[] = {
        {"plate_61", cambered(60, 200, 0.06, 0.03), 0.35},
        {"plate_97", cambered(96, 180, 0.04, 0.02), 0.4},
        {"plate_35", cambered(34, 250, 0.08, 0.05), 0.55},
        {"naca0012_50", airfoil(50, 190), 0.42},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Path out = kerfOffset(c.profile, c.distance);
        std::size_t near = 0;
        for (std::size_t i = 0; i + 1 < out.points.size(); ++i)
            near += std::hypot(out.points[i + 1].x - out.points[i].x,
                               out.points[i + 1].y - out.points[i].y) < kShortestMove;
        EXPECT_EQ(near, 0u);
    }
}

TEST(KerfOffset, starts_nearest_the_input_start) {
    const Path square = closed({{10, 4}, {10, 10}, {0, 10}, {0, 0}, {10, 0}});
    const Path out = kerfOffset(square, 0.5);
    EXPECT_NEAR(out.points.front().x, 10.5, 1e-6);
    EXPECT_NEAR(out.points.front().y, -0.5, 1e-6);
}

TEST(KerfOffset, reports_errors) {
    // A keyhole: a 0.2 wide slot into an 8 by 4 chamber. The kerf closes the slot but not the
    // chamber, leaving a hole inside the outline.
    const Path keyhole = closed({{0, 0},
                                 {20, 0},
                                 {20, 9.9},
                                 {14, 9.9},
                                 {14, 8},
                                 {6, 8},
                                 {6, 12},
                                 {14, 12},
                                 {14, 10.1},
                                 {20, 10.1},
                                 {20, 20},
                                 {0, 20}});
    const struct {
        const char* name;
        Path profile;
        double distance;
        std::string message;
    } table[] = {
        {"open_path", Path{{{0, 0}, {10, 0}, {10, 10}}, false}, 0.5,
         "Only a closed outline can be offset"},
        {"negative_distance", closed({{0, 0}, {10, 0}, {10, 10}}), -0.5,
         "The kerf offset cannot be negative"},
        {"nan_distance", closed({{0, 0}, {10, 0}, {10, 10}}),
         std::numeric_limits<double>::quiet_NaN(), "The kerf offset cannot be negative"},
        {"too_large", closed({{0, 0}, {1e10, 0}, {1e10, 1e10}}), 0.5,
         "The profile is too large to offset"},
        {"infinite_distance", closed({{0, 0}, {10, 0}, {10, 10}}),
         std::numeric_limits<double>::infinity(), "The profile is too large to offset"},
        {"not_finite_point",
         closed({{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {10, 10}}), 0.5,
         "The profile is too large to offset"},
        {"slot_closed_into_a_hole", keyhole, 0.5,
         "The offset splits the outline into several pieces"},
        {"empty_outline", Path{{}, true}, 0.5, "The offset leaves no outline"},
    };
    ASSERT_GT(std::size(table), 0u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { kerfOffset(c.profile, c.distance); }), c.message);
    }
}

} // namespace
} // namespace korvex

namespace korvex {
namespace {

// A corner maps to the corner the offset made of it, not to the grown point nearest the corner:
// on a sharp edge with points bunched beside it those lie closer than the squared-off corner.
TEST(OffsetImage, finds_the_corner_the_offset_made) {
    // A square, counter-clockwise from (0, 0): its corner (10, 10) grows to (11, 11).
    const Path square = closed({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const Path grownSquare = kerfOffset(square, 1);
    const Point2 mitre = grownSquare.points[offsetImage(square, 2, grownSquare, 1)];
    EXPECT_NEAR(mitre.x, 11, 1e-6);
    EXPECT_NEAR(mitre.y, 11, 1e-6);

    // A thin wedge from its point (100, 0), with points 0.05 apart beside it: the point is
    // squared off 1 unit out, and the later of the two corners along the outline is taken.
    const Path wedge =
        closed({{100, 0}, {99.95, 0.005}, {50, 5}, {0, 0}, {50, -5}, {99.95, -0.005}});
    const Path grown = kerfOffset(wedge, 1);
    const std::size_t image = offsetImage(wedge, 0, grown, 1);
    const Point2 corner = grown.points[image];
    EXPECT_NEAR(corner.x, 101, 1e-6); // the square edge lies 1 unit beyond the point
    EXPECT_GT(corner.y, 0);           // the upper corner, reached after the lower one
    const std::size_t n = grown.points.size() - 1;
    const Point2 before = grown.points[(image + n - 1) % n];
    EXPECT_NEAR(before.x, 101, 1e-6);
    EXPECT_LT(before.y, 0);
}

} // namespace
} // namespace korvex
