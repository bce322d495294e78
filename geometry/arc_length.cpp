// Arc length along a polyline, and points found by it.
#include "geometry/arc_length.h"

#include "geometry/segment.h"

#include <algorithm>

namespace korvex {

// A running sum that starts at 0, with one entry per point: segments of 3 and 4 give 0, 3, 7.
std::vector<double> arcLengths(const std::vector<Point2>& pts) {
    std::vector<double> arc(pts.size());
    for (std::size_t i = 1; i < pts.size(); ++i)
        arc[i] = arc[i - 1] + distance(pts[i - 1], pts[i]);
    return arc;
}

Point2 pointAtArc(const std::vector<Point2>& pts, const std::vector<double>& arc, double at) {
    // Entries equal to `at` are skipped, so the segment found begins at or before it: with arcs 0,
    // 3, 7, at = 5 gives i = 2 and fraction 2/4.
    const auto next = std::upper_bound(arc.begin(), arc.end(), at);
    if (next == arc.begin())
        return pts.front();
    if (next == arc.end())
        return pts.back();
    const std::size_t i = static_cast<std::size_t>(next - arc.begin());
    const double length = arc[i] - arc[i - 1];
    return lerp(pts[i - 1], pts[i], length > 0 ? (at - arc[i - 1]) / length : 0);
}

Point2 ArcWalker::at(double f) {
    if (f <= 0)
        return pts_[first_];
    if (f >= 1)
        return pts_[last_];
    const double target = arc_[first_] + f * length();
    // seg_ only moves forward, and stops at last_ - 1 so that seg_ + 1 stays within the stretch.
    while (seg_ + 1 < last_ && arc_[seg_ + 1] <= target)
        ++seg_;
    const double len = arc_[seg_ + 1] - arc_[seg_];
    return lerp(pts_[seg_], pts_[seg_ + 1],
                len > 0 ? std::min((target - arc_[seg_]) / len, 1.0) : 0);
}

} // namespace korvex
