// Points and straight segments: the distances, interpolation and turns that flattening, pairing,
// the outline choice and job planning all measure with.
#pragma once

#include "model/path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvex {

inline double distance(Point2 a, Point2 b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

// The point a fraction t of the way from a to b.
inline Point2 lerp(Point2 a, Point2 b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Fraction along segment a-b of its point nearest p (0 for a segment of no length).
inline double fractionNearest(Point2 a, Point2 b, Point2 p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0)
        return 0;
    return std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
}

// The cosine of the turn from the incoming to the outgoing direction at b (1: straight on; NaN
// where a or c is b itself).
inline double turnCosine(Point2 a, Point2 b, Point2 c) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    return (ux * vx + uy * vy) / std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
}

inline double distanceToSegment(Point2 p, Point2 a, Point2 b) {
    return distance(p, lerp(a, b, fractionNearest(a, b, p)));
}

// The distance from p to the run of points, its last point also measured on its own (so a path
// of one point is that point); infinite for no points.
inline double distanceToPath(const std::vector<Point2>& pts, Point2 p) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < pts.size(); ++i)
        best =
            std::min(best, distanceToSegment(p, pts[i], i + 1 < pts.size() ? pts[i + 1] : pts[i]));
    return best;
}

} // namespace korvex
