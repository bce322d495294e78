// Point-in-outline and crossing tests by the even-odd rule.
#include "geometry/inside_outline.h"

#include "geometry/segment.h"

#include <algorithm>
#include <cmath>

namespace korvex {
namespace {

double cross(Point2 a, Point2 b) {
    return a.x * b.y - a.y * b.x;
}

Point2 minus(Point2 a, Point2 b) {
    return {a.x - b.x, a.y - b.y};
}

// The outline's edges, the closing one included whether or not the path repeats its start.
template <class F> void forEachEdge(const std::vector<Point2>& pts, F f) {
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        f(pts[i], pts[i + 1]);
    if (pts.size() > 2 && !(pts.front() == pts.back()))
        f(pts.back(), pts.front());
}

} // namespace

// Strictly inside the outline: inside by the even-odd rule and not on an edge.
bool strictlyInside(Point2 p, const std::vector<Point2>& outline, double onEdge) {
    bool inside = false;
    bool touching = false;
    forEachEdge(outline, [&](Point2 a, Point2 b) {
        if (distanceToSegment(p, a, b) <= onEdge)
            touching = true;
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x))
            inside = !inside;
    });
    return inside && !touching;
}

// Whether the straight move from a to b runs through the inside of the outline: it is cut at
// every point where it meets an edge, and each piece between is inside or outside throughout,
// so its midpoint tells. Touching the outline, or running along it, is not cutting through.
bool crossesInside(Point2 a, Point2 b, const std::vector<Point2>& outline, double onEdge) {
    const Point2 r = minus(b, a);
    const double length = std::hypot(r.x, r.y);
    if (length == 0)
        return strictlyInside(a, outline, onEdge);
    std::vector<double> cuts{0, 1};
    forEachEdge(outline, [&](Point2 p, Point2 q) {
        const Point2 s = minus(q, p);
        const double denominator = cross(r, s);
        const Point2 ap = minus(p, a);
        if (std::abs(denominator) <= 1e-12 * length * std::hypot(s.x, s.y)) {
            // Parallel: where the edge's ends lie along the move bounds any overlap.
            for (const Point2 end : {p, q})
                cuts.push_back(std::clamp(
                    ((end.x - a.x) * r.x + (end.y - a.y) * r.y) / (length * length), 0.0, 1.0));
            return;
        }
        const double t = cross(ap, s) / denominator;
        const double u = cross(ap, r) / denominator;
        if (t >= 0 && t <= 1 && u >= -1e-9 && u <= 1 + 1e-9)
            cuts.push_back(t);
    });
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if ((cuts[i + 1] - cuts[i]) * length <= onEdge)
            continue;
        const double m = (cuts[i] + cuts[i + 1]) / 2;
        if (strictlyInside({a.x + m * r.x, a.y + m * r.y}, outline, onEdge))
            return true;
    }
    return false;
}

} // namespace korvex
