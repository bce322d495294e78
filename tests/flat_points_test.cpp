// Thinning a densely drawn polyline: straight and gently curved runs give up their points, bends
// larger than the tolerance and turns back keep theirs.
#include "geometry/flat_points.h"
#include "geometry/segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace korvex {
namespace {

using Points = std::vector<Point2>;

// n points along the line from a to b, each off it by `wobble` to alternate sides.
Points wobblyLine(Point2 a, Point2 b, int n, double wobble) {
    const double length = distance(a, b);
    const Point2 across{(a.y - b.y) / length, (b.x - a.x) / length};
    Points out;
    for (int i = 0; i <= n; ++i) {
        const double off = i == 0 || i == n ? 0 : (i % 2 ? wobble : -wobble);
        const Point2 p = lerp(a, b, static_cast<double>(i) / n);
        out.push_back({p.x + across.x * off, p.y + across.y * off});
    }
    return out;
}

Points arc(double radius, double degrees, int n) {
    Points out;
    for (int i = 0; i <= n; ++i) {
        const double a = degrees * std::numbers::pi / 180 * i / n;
        out.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return out;
}

TEST(WithoutFlatPoints, keeps_every_point_within_the_tolerance_of_what_it_keeps) {
    const double tolerance = 1e-5;
    Points hairpin = wobblyLine({0, 0}, {10, 0}, 1000, 0);
    const Points back = wobblyLine({10, 0}, {5, 1e-6}, 500, 0);
    hairpin.insert(hairpin.end(), back.begin() + 1, back.end());
    struct Case {
        const char* name;
        Points points;
        std::size_t mostKept; // at most this many points are kept
    };
    const Case cases[] = {
        {"straight_with_wobble_below_it", wobblyLine({0, 0}, {30, 40}, 10'000, 4e-6), 2},
        {"gentle_arc", arc(20, 90, 20'000), 2'000},
        {"wobble_above_it", wobblyLine({0, 0}, {1, 0}, 100, 1e-3), 101},
        {"out_and_back", hairpin, 3},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Points kept = withoutFlatPoints(c.points, tolerance);
        EXPECT_LE(kept.size(), c.mostKept);
        ASSERT_GE(kept.size(), 2u);
        EXPECT_EQ(kept.front(), c.points.front());
        EXPECT_EQ(kept.back(), c.points.back());
        // The kept points are points of the polyline, in its order.
        auto at = c.points.begin();
        for (const Point2 p : kept) {
            at = std::find(at, c.points.end(), p);
            ASSERT_NE(at, c.points.end());
        }
        double farthest = 0;
        for (const Point2 p : c.points)
            farthest = std::max(farthest, distanceToPath(kept, p));
        EXPECT_LE(farthest, tolerance * (1 + 1e-9));
    }
}

} // namespace
} // namespace korvex
