// Drawing paths to and from Clipper's integer polygons.
#include "geometry/clipper_paths.h"

#include <algorithm>
#include <cmath>

namespace korvex::clipper {

// An empty list fits. The margin is added to the absolute value, so it widens the range on both
// sides of zero. Call this before toClipper: llround has no defined result for a value beyond its
// integer range.
bool fits(const std::vector<Point2>& points, double margin) {
    return std::all_of(points.begin(), points.end(), [&](const Point2& p) {
        return (std::abs(p.x) + margin) * kScale < kMaxScaled &&
               (std::abs(p.y) + margin) * kScale < kMaxScaled;
    });
}

ClipperLib::IntPoint toClipper(Point2 p) {
    // Rounds to the nearest step instead of cutting off towards zero: 1.2345678 becomes 1234568,
    // not 1234567.
    return {static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
            static_cast<ClipperLib::cInt>(std::llround(p.y * kScale))};
}

Point2 fromClipper(const ClipperLib::IntPoint& p) {
    return {static_cast<double>(p.X) / kScale, static_cast<double>(p.Y) / kScale};
}

ClipperLib::Path toClipper(const std::vector<Point2>& points) {
    std::size_t n = points.size();
    // Only an exact repeat counts as closing, and a single point is kept.
    if (n > 1 && points.front() == points.back())
        --n;
    ClipperLib::Path out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(toClipper(points[i]));
    return out;
}

std::vector<Point2> fromClipper(const ClipperLib::Path& path) {
    std::vector<Point2> out;
    out.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path)
        out.push_back(fromClipper(p));
    return out;
}

} // namespace korvex::clipper
