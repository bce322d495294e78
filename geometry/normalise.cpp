// Normalising a profile: counter-clockwise, starting at its trailing edge or chosen start point.
#include "geometry/pairing.h"

#include <algorithm>
#include <cassert>

namespace korvex {

namespace {

// Twice the signed area of the polygon through the points (closed or not): positive when they
// run counter-clockwise.
double signedArea2(const std::vector<Point2>& pts) {
    if (pts.empty())
        return 0;
    double sum = pts.back().x * pts.front().y - pts.front().x * pts.back().y;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        sum += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
    return sum;
}

// The point nearest `start`, or the rightmost (the lowest of several).
std::size_t startIndex(const std::vector<Point2>& ring, std::optional<Point2> start) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const Point2& p = ring[i];
        const Point2& b = ring[best];
        if (start) {
            const double dp =
                (p.x - start->x) * (p.x - start->x) + (p.y - start->y) * (p.y - start->y);
            const double db =
                (b.x - start->x) * (b.x - start->x) + (b.y - start->y) * (b.y - start->y);
            if (dp < db)
                best = i;
        } else if (p.x > b.x || (p.x == b.x && p.y < b.y)) {
            best = i;
        }
    }
    return best;
}

std::size_t reversedIndex(std::size_t i, std::size_t n) {
    return n - 1 - i;
}

Profile normalisedOpen(const Profile& profile) {
    Profile out = profile;
    auto& pts = out.path.points;
    if (signedArea2(pts) >= 0)
        return out;
    std::reverse(pts.begin(), pts.end());
    const std::size_t n = pts.size();
    // An open airfoil's two ends are both its trailing edge: it still starts there.
    if (out.trailingEdge)
        out.trailingEdge = *out.trailingEdge == 0 || *out.trailingEdge == n - 1
                               ? 0
                               : reversedIndex(*out.trailingEdge, n);
    if (out.leadingEdge)
        out.leadingEdge = reversedIndex(*out.leadingEdge, n);
    return out;
}

Profile normalisedClosed(const Profile& profile, std::optional<Point2> start) {
    // The ring without the repeated closing point, so that indices wrap; room for that point
    // again, so that closing it copies nothing.
    std::vector<Point2> ring;
    ring.reserve(profile.path.points.size());
    ring.assign(profile.path.points.begin(), profile.path.points.end() - 1);
    const std::size_t n = ring.size();
    auto te = profile.trailingEdge;
    auto le = profile.leadingEdge;
    auto wrap = [n](std::size_t i) { return i == n ? 0 : i; };
    if (te)
        te = wrap(*te);
    if (le)
        le = wrap(*le);
    if (signedArea2(ring) < 0) {
        // Reversed about index 0, so that the first point stays first.
        std::reverse(ring.begin() + 1, ring.end());
        auto flip = [n](std::size_t i) { return i == 0 ? 0 : n - i; };
        if (te)
            te = flip(*te);
        if (le)
            le = flip(*le);
    }
    const std::size_t first = te ? *te : startIndex(ring, start);
    std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(first), ring.end());
    Profile out;
    out.path.closed = true;
    out.path.points = std::move(ring);
    out.path.points.push_back(out.path.points.front());
    if (te)
        out.trailingEdge = 0;
    if (le)
        out.leadingEdge = (*le + n - first) % n;
    return out;
}

} // namespace

Profile normalised(const Profile& profile, std::optional<Point2> start) {
    const auto& pts = profile.path.points;
    if (profile.path.closed && pts.size() >= 2) {
        assert(pts.front() == pts.back() && "a closed path repeats its first point at its end");
        return normalisedClosed(profile, start);
    }
    return normalisedOpen(profile);
}

} // namespace korvex
