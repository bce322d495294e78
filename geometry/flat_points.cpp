// Thinning a polyline by the sector method: the directions from a kept point that pass within a
// tolerance of every point since.
#include "geometry/flat_points.h"

#include "geometry/segment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvex {
namespace {

// The angle of `v` measured from `reference`, in (-pi, pi].
double angleFrom(double reference, Point2 v) {
    return std::remainder(std::atan2(v.y, v.x) - reference, 2 * std::numbers::pi);
}

} // namespace

std::vector<Point2> withoutFlatPoints(const std::vector<Point2>& points, double tolerance) {
    if (points.size() < 3 || !(tolerance > 0))
        return points;
    std::vector<Point2> kept{points.front()};
    std::size_t i = 1;
    while (i + 1 < points.size()) {
        // A run from the last kept point: points[i - 1] is the farthest point that may end it.
        const Point2 from = kept.back();
        double reference = NAN, lo = -INFINITY, hi = INFINITY, farthest = 0;
        std::size_t j = i;
        for (; j < points.size(); ++j) {
            const Point2 v{points[j].x - from.x, points[j].y - from.y};
            const double d = std::hypot(v.x, v.y);
            if (d <= tolerance)
                continue; // within the tolerance of the start, whatever the direction
            if (std::isnan(reference))
                reference = std::atan2(v.y, v.x);
            const double a = angleFrom(reference, v);
            if (a < lo || a > hi || d < farthest)
                break;
            const double half = std::asin(tolerance / d);
            lo = std::max(lo, a - half);
            hi = std::min(hi, a + half);
            farthest = std::max(farthest, d);
        }
        if (j == points.size())
            break; // the last point ends the run
        // points[j] leaves the sector: the point before it is kept, and the next run starts
        // there (from j itself when nothing was passed).
        const std::size_t end = std::max(j, i + 1) - 1;
        kept.push_back(points[end]);
        i = end + 1;
    }
    kept.push_back(points.back());
    return kept;
}

} // namespace korvex
