// Point-in-outline and crossing tests by the even-odd rule.
#include "geometry/inside_outline.h"

#include "geometry/segment.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
// so its midpoint tells. Touching the outline, or running along it, is not cutting through: a
// piece along an edge is on the outline without asking, which keeps a move along a densely
// drawn straight side linear in the outline's points rather than quadratic.
bool crossesInside(Point2 a, Point2 b, const std::vector<Point2>& outline, double onEdge) {
    const Point2 r = minus(b, a);
    const double length = std::hypot(r.x, r.y);
    if (length == 0)
        return strictlyInside(a, outline, onEdge);
    const auto along = [&](Point2 p) {
        return std::clamp(((p.x - a.x) * r.x + (p.y - a.y) * r.y) / (length * length), 0.0, 1.0);
    };
    std::vector<double> cuts{0, 1};
    std::vector<std::pair<double, double>> onOutline; // stretches of the move along an edge
    forEachEdge(outline, [&](Point2 p, Point2 q) {
        const Point2 s = minus(q, p);
        const double denominator = cross(r, s);
        const Point2 ap = minus(p, a);
        if (std::abs(denominator) <= 1e-12 * length * std::hypot(s.x, s.y)) {
            // Parallel: an edge off the move's line neither cuts nor touches it; one on it
            // bounds the stretch they share.
            if (std::abs(cross(ap, r)) > onEdge * length &&
                std::abs(cross(minus(q, a), r)) > onEdge * length)
                return;
            const auto [lo, hi] = std::minmax(along(p), along(q));
            cuts.push_back(lo);
            cuts.push_back(hi);
            if (hi > lo)
                onOutline.emplace_back(lo, hi);
            return;
        }
        const double t = cross(ap, s) / denominator;
        const double u = cross(ap, r) / denominator;
        if (t >= 0 && t <= 1 && u >= -1e-9 && u <= 1 + 1e-9)
            cuts.push_back(t);
    });
    std::sort(cuts.begin(), cuts.end());
    std::sort(onOutline.begin(), onOutline.end());
    auto shared = onOutline.begin();
    double sharedTo = -1; // the end of the stretches along edges that start before the piece
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if ((cuts[i + 1] - cuts[i]) * length <= onEdge)
            continue;
        const double m = (cuts[i] + cuts[i + 1]) / 2;
        for (; shared != onOutline.end() && shared->first <= m; ++shared)
            sharedTo = std::max(sharedTo, shared->second);
        if (sharedTo >= m)
            continue;
        if (strictlyInside({a.x + m * r.x, a.y + m * r.y}, outline, onEdge))
            return true;
    }
    return false;
}

} // namespace korvex
