// Chaining pieces into paths: shuffled and reversed pieces, separate outlines, gaps, and many
// pieces at once.
#include "geometry/chain.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace korvex {
namespace {

using test::errorOf;
using Pieces = std::vector<std::vector<Point2>>;
using Points = std::vector<Point2>;

// Feeds piece tables to chain and compares the resulting paths in number, order, points and closed
// flag, so a path that starts at another corner or runs the other way fails. Expected holds one
// path's outcome, matched by index with what chain returns. A generated polygon repeats the check
// at a large size, and extentOf is tested separately on bare point lists.
struct Expected {
    Points points;
    bool closed;
};

TEST(Chain, joins_pieces) {
    // a to d are the corners of a 4 by 3 rectangle; p, q and r form a triangle several units away,
    // far beyond the tolerances used, so the two can never join.
    const Point2 a{0, 0}, b{4, 0}, c{4, 3}, d{0, 3};
    const Point2 p{10, 10}, q{12, 10}, r{11, 12};
    // Points survive a join differently by distance: ends 0.0005 apart both stay in the path, as
    // in b then (4, 0.0005), while ends 1e-12 apart become one point. At the closing join the
    // start replaces the last end, so (0.0005, 0) comes out as a.
    const struct {
        const char* name;
        Pieces pieces;
        double tolerance;
        std::vector<Expected> paths;
    } table[] = {
        // The first piece sets the direction: D to C, then onwards whichever way the others lie.
        {"shuffled_reversed_rectangle",
         {{d, c}, {a, b}, {c, b}, {a, d}},
         1e-6,
         {{{d, c, b, a, d}, true}}},
        {"ends_apart_within_tolerance_close",
         {{a, b}, {{4, 0.0005}, c}, {c, d}, {d, {0.0005, 0}}},
         0.001,
         {{{a, b, {4, 0.0005}, c, d, a}, true}}},
        {"same_end_written_twice_is_one_point",
         {{a, b}, {{4 + 1e-12, 0}, c, d, a}},
         0.001,
         {{{a, b, c, d, a}, true}}},
        {"two_outlines_stay_two",
         {{p, q}, {a, b}, {r, q}, {c, b}, {p, r}, {c, d, a}},
         0.001,
         {{{p, q, r, p}, true}, {{a, b, c, d, a}, true}}},
        {"gap_above_tolerance_stays_open",
         {{a, b}, {b, c}, {c, d}, {d, {0.01, 0}}},
         0.001,
         {{{a, b, c, d, {0.01, 0}}, false}}},
        {"extends_backwards_from_a_middle_piece",
         {{b, c}, {a, b}, {d, c}},
         0.001,
         {{{a, b, c, d}, false}}},
        {"single_closed_piece", {{a, b, c, a}}, 0.001, {{{a, b, c, a}, true}}},
        {"short_pieces_dropped", {{}, {a}, {a, b}, {b}}, 0.001, {{{a, b}, false}}},
        {"two_points_never_close", {{a, {0.0001, 0}}}, 0.001, {{{a, {0.0001, 0}}, false}}},
        {"nothing", {}, 0.001, {}},
        // Of two ends within reach, the nearer joins.
        {"nearest_end_wins",
         {{a, b}, {{4.0008, 0}, {4, 5}}, {{4.0002, 0}, c}},
         0.001,
         {{{a, b, {4.0002, 0}, c}, false}, {{{4.0008, 0}, {4, 5}}, false}}},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        // Paths come in the order of their earliest piece: with {p, q} listed first, the triangle
        // precedes the rectangle.
        const auto paths = chain(t.pieces, t.tolerance);
        // This must stop the test on a mismatch, since the loop below indexes t.paths by the same
        // i.
        ASSERT_EQ(paths.size(), t.paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(paths[i].points, t.paths[i].points) << "path " << i;
            EXPECT_EQ(paths[i].closed, t.paths[i].closed) << "path " << i;
        }
    }
}

// A closed path ends exactly at its start even when its pieces met only within the tolerance.
TEST(Chain, closing_point_is_exactly_the_start) {
    // The last point lies 0.0005 from the start (0.0004 and 0.0003 as legs), within the tolerance
    // of 0.001.
    const auto paths = chain({{{0, 0}, {4, 0}, {4, 3}}, {{4, 3}, {0.0004, -0.0003}}}, 0.001);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(paths[0].closed);
    EXPECT_EQ(paths[0].points.back(), (Point2{0, 0}));
}

// A polygon of many sides cut into its edges, shuffled, some reversed: one closed path again,
// each point followed by its neighbour on the polygon.
TEST(Chain, many_pieces_shuffled) {
    // Neighbouring corners lie about 0.063 apart on the radius of 1000, far above the 1e-6
    // tolerance, so an end can only meet its own corner's copy.
    constexpr std::size_t kSides = 100'000;
    Points corners;
    for (std::size_t i = 0; i < kSides; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / kSides;
        corners.push_back({1000 * std::cos(angle), 1000 * std::sin(angle)});
    }
    Pieces pieces;
    // The modulo leads the last edge back to corner 0, which closes the ring.
    for (std::size_t i = 0; i < kSides; ++i)
        pieces.push_back({corners[i], corners[(i + 1) % kSides]});
    std::mt19937 random(7);
    std::shuffle(pieces.begin(), pieces.end(), random);
    // Piece 0 is among those reversed, and it sets the path's direction.
    for (std::size_t i = 0; i < kSides; i += 3)
        std::reverse(pieces[i].begin(), pieces[i].end());
    const auto paths = chain(pieces, 1e-6);
    ASSERT_EQ(paths.size(), 1u);
    const Points& points = paths[0].points;
    EXPECT_TRUE(paths[0].closed);
    ASSERT_EQ(points.size(), kSides + 1);
    EXPECT_EQ(points[0], pieces[0][0]);
    EXPECT_EQ(points[1], pieces[0][1]);
    // The index distance between the first two points tells which way round the path runs.
    const auto step = std::find(corners.begin(), corners.end(), points[1]) -
                      std::find(corners.begin(), corners.end(), points[0]);
    const auto start = std::find(corners.begin(), corners.end(), points[0]) - corners.begin();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // With a step of -1 the sum can fall to start - kSides; adding twice kSides keeps it
        // positive before the unsigned remainder.
        const auto k = (start + static_cast<std::ptrdiff_t>(i) * step + kSides * 2) % kSides;
        // FAIL leaves the test at the first wrong point, so one slip does not print thousands of
        // failures.
        if (!(points[i] == corners[static_cast<std::size_t>(k)]))
            FAIL() << "point " << i << " is not the polygon's next corner";
    }
}

TEST(Chain, negative_tolerance) {
    // The tolerance is checked even when there are no pieces to join.
    EXPECT_EQ(errorOf([] { chain({}, -1); }), "The join tolerance must be 0 or more, not -1");
}

TEST(Chain, extent) {
    const struct {
        const char* name;
        Points points;
        Extent extent;
    } table[] = {
        {"triangle", {{1, 5}, {-2, 3}, {4, -1}}, {{-2, -1}, {4, 5}}},
        {"one_point", {{3, 3}}, {{3, 3}, {3, 3}}},
        {"empty", {}, {{0, 0}, {0, 0}}},
    };
    // The triangle's minimum (-2, -1) and maximum (4, 5) are none of its points, because each
    // coordinate is taken on its own. An empty path gives zeros.
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        const Extent e = extentOf(Path{t.points, false});
        EXPECT_EQ(e.min, t.extent.min);
        EXPECT_EQ(e.max, t.extent.max);
    }
}

} // namespace
} // namespace korvex
