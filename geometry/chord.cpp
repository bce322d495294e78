// An airfoil's chord: its leading and trailing edge found, and profiles scaled to a chord length.
#include "geometry/chord.h"

#include "geometry/chain.h"
#include "geometry/segment.h"
#include "model/arith.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvex {

namespace {

// Edge points are stored in a profile as indices into its path, and the chord is derived from them
// on demand. The trailing edge point comes first: the leading edge is searched for as the point
// farthest from it, and the sharpness test measures its angle there. An outline passing that test
// can be marked as an airfoil, which gives it a chord line. Scaling uses that line when both edges
// are marked and falls back to the width in x otherwise.
Point2 midpoint(Point2 a, Point2 b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The first point, walking from `from` by `step` (+1 or -1), at least `reach` from `origin`.
std::optional<Point2> firstBeyond(const std::vector<Point2>& pts, std::size_t from, int step,
                                  Point2 origin, double reach) {
    for (std::size_t i = from; i<pts.size(); i = step> 0 ? i + 1 : i - 1) {
        if (distance(pts[i], origin) >= reach)
            return pts[i];
        if (i == 0 && step < 0)
            break;
    }
    return std::nullopt;
}

} // namespace

Point2 trailingEdgePoint(const Path& path) {
    const auto& pts = path.points;
    return path.closed ? pts.front() : midpoint(pts.front(), pts.back());
}

std::size_t farthestFromTrailingEdge(const Path& path) {
    const Point2 te = trailingEdgePoint(path);
    std::size_t best = 0;
    // Starting below any distance lets index 0 win even at distance 0; the strict comparison below
    // then keeps the earliest of equal points.
    double bestDistance = -1;
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        const double d = distance(path.points[i], te);
        if (d > bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

Profile withLeadingEdge(Profile profile) {
    profile.leadingEdge = farthestFromTrailingEdge(profile.path);
    return profile;
}

bool startsAtSharpEdge(const Path& path) {
    const auto& pts = path.points;
    if (pts.size() < 3)
        return false;
    const Extent e = extentOf(path);
    // One percent of the bounding box's diagonal: an outline 300 by 400 has diagonal 500 and reach
    // 5.
    const double reach = 0.01 * std::hypot(e.max.x - e.min.x, e.max.y - e.min.y);
    // Also false for NaN. A positive reach keeps both vectors below longer than zero, so the
    // cosine's division is defined.
    if (!(reach > 0))
        return false;
    const Point2 te = trailingEdgePoint(path);
    // An open path's ends are the edge's two corners: they must lie close together.
    if (!path.closed && distance(pts.front(), pts.back()) > 2 * reach)
        return false;
    const auto ahead = firstBeyond(pts, 0, 1, te, reach);
    // On a closed path the last point repeats the first, at distance 0, so this walk passes over
    // it.
    const auto behind = firstBeyond(pts, pts.size() - 1, -1, te, reach);
    if (!ahead || !behind)
        return false;
    const double ux = ahead->x - te.x, uy = ahead->y - te.y;
    const double vx = behind->x - te.x, vy = behind->y - te.y;
    const double cosine = (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    // Cosine falls as the angle grows, so greater means sharper. The limit is 0.5: directions (-1,
    // 0.1) and (-1, -0.1) give about 0.98 and pass, a square corner gives 0 and does not.
    return cosine > std::cos(kSharpEdgeDegrees * std::numbers::pi / 180);
}

std::optional<Profile> asAirfoil(const Profile& profile) {
    if (profile.trailingEdge && profile.leadingEdge)
        return profile;
    // A profile with just one of the two edges marked is refused, not completed.
    if (profile.trailingEdge || profile.leadingEdge || !startsAtSharpEdge(profile.path))
        return std::nullopt;
    Profile airfoil = profile;
    airfoil.trailingEdge = 0;
    airfoil.leadingEdge = farthestFromTrailingEdge(profile.path);
    return airfoil;
}

std::optional<ChordLine> chordLine(const Profile& profile) {
    if (!profile.trailingEdge || !profile.leadingEdge || profile.path.points.empty())
        return std::nullopt;
    const auto& pts = profile.path.points;
    // A table's trailing edge is its first point, or the middle of both ends when they part.
    const bool parted = *profile.trailingEdge == 0 && !profile.path.closed;
    return ChordLine{pts[*profile.leadingEdge],
                     parted ? trailingEdgePoint(profile.path) : pts[*profile.trailingEdge]};
}

Profile scaledToChord(const Profile& profile, double chord) {
    const auto& pts = profile.path.points;
    if (pts.empty())
        throw Error("The airfoil has no points");
    Profile out = profile;
    if (const auto line = chordLine(profile)) {
        const double length = distance(line->leadingEdge, line->trailingEdge);
        if (!(length > 0))
            throw Error("The airfoil has no chord: its leading and trailing edge coincide");
        const double factor = fdiv(chord, length);
        // The leading edge is the fixed point. With it at (10, 0), the trailing edge at (110, 0)
        // and chord 50, the factor is 0.5 and (60, 8) moves to (35, 4).
        const Point2 le = line->leadingEdge;
        for (Point2& p : out.path.points)
            p = {fadd(le.x, fmul(fsub(p.x, le.x), factor)),
                 fadd(le.y, fmul(fsub(p.y, le.y), factor))};
        return out;
    }
    const auto [lo, hi] = std::minmax_element(
        pts.begin(), pts.end(), [](const Point2& a, const Point2& b) { return a.x < b.x; });
    if (!(hi->x > lo->x))
        throw Error("The airfoil has no chord: all its points have x = " + numberText(lo->x));
    const double factor = fdiv(chord, fsub(hi->x, lo->x));
    // Scaling about the origin moves an offset outline too: x from 2 to 6 at chord 10 becomes 5 to
    // 15.
    for (Point2& p : out.path.points)
        p = {fmul(p.x, factor), fmul(p.y, factor)};
    return out;
}

} // namespace korvex
