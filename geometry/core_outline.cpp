// The chord's frame, outlines as Clipper polygons, and Clipper's results turned into cores.
#include "geometry/core_outline.h"

#include "geometry/segment.h"
#include "model/error.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace korvex::core {

ChordFrame frameOf(const ChordLine& chord) {
    const double dx = chord.trailingEdge.x - chord.leadingEdge.x;
    const double dy = chord.trailingEdge.y - chord.leadingEdge.y;
    const double length = std::hypot(dx, dy);
    // The negated comparison also catches NaN. Without this check the division below would give a
    // direction of NaN or zero.
    if (!(length > 0) || !std::isfinite(length))
        throw Error("The chord line has no length");
    const Point2 along{dx / length, dy / length};
    // For a chord from (0, 0) to (3, 4) the length is 5, `along` is (0.6, 0.8) and `up` is (-0.8,
    // 0.6).
    return {chord.leadingEdge, along, {-along.y, along.x}, length};
}

double alongOf(const ChordFrame& frame, Point2 p) {
    // A dot product with a unit vector, so the result is in drawing units; it is negative ahead of
    // the leading edge.
    return (p.x - frame.origin.x) * frame.along.x + (p.y - frame.origin.y) * frame.along.y;
}

double upOf(const ChordFrame& frame, Point2 p) {
    return (p.x - frame.origin.x) * frame.up.x + (p.y - frame.origin.y) * frame.up.y;
}

Point2 pointAt(const ChordFrame& frame, double along, double up) {
    // Undoes alongOf and upOf, which works because the two axes are perpendicular unit vectors.
    return {frame.origin.x + along * frame.along.x + up * frame.up.x,
            frame.origin.y + along * frame.along.y + up * frame.up.y};
}

ClipperLib::Path polygonOf(const Profile& outline, double margin, const std::string& what) {
    const auto& pts = outline.path.points;
    // Checked before the conversion, with a margin that lets the caller place its own clip polygon
    // around the outline within the same range.
    if (!clipper::fits(pts, margin))
        throw Error("The outline is too large to be " + what);
    ClipperLib::Path polygon = clipper::toClipper(pts);
    // Counted after toClipper has dropped a repeated closing point, so a closed path of three
    // stored points is refused.
    if (polygon.size() < 3)
        throw Error("An outline of fewer than three points cannot be " + what);
    return polygon;
}

ClipperLib::Paths clipped(ClipperLib::ClipType type, const ClipperLib::Paths& subject,
                          const ClipperLib::Paths& clip) {
    ClipperLib::Clipper c;
    ClipperLib::Paths solution;
    // Clipper reports its failures with its own exception; the core speaks only through Error.
    try {
        c.AddPaths(subject, ClipperLib::ptSubject, true);
        c.AddPaths(clip, ClipperLib::ptClip, true);
        // Non-zero filling takes a winding of either sign as inside, so neither subject nor clip
        // needs a particular orientation.
        c.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } catch (const std::exception&) {
        throw Error("The outline could not be cut");
    }
    return solution;
}

namespace {

// Each point is compared with the last one kept, not with its predecessor, so a run of tiny steps
// cannot slip through one by one.
std::vector<Point2> withoutNearNeighbours(const std::vector<Point2>& in) {
    std::vector<Point2> out;
    out.reserve(in.size());
    for (const Point2& p : in)
        if (out.empty() || distance(out.back(), p) >= kSamePoint)
            out.push_back(p);
    // The ring is not closed yet, so its last and first points are neighbours too; the first one
    // stays.
    while (out.size() > 1 && distance(out.back(), out.front()) < kSamePoint)
        out.pop_back();
    return out;
}

// Two passes, because the tie is measured from the final maximum. With corners at along 99.9995,
// up 2 and along 100, up -2, the limit is 99.999, both qualify and the first wins by its height.
// Equal heights keep the earlier point.
std::size_t trailingEdgeIndex(const std::vector<Point2>& ring, const ChordFrame& frame) {
    double farthest = -std::numeric_limits<double>::infinity();
    for (const Point2& p : ring)
        farthest = std::max(farthest, alongOf(frame, p));
    std::size_t best = 0;
    double bestUp = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (alongOf(frame, ring[i]) < farthest - kTie)
            continue;
        const double up = upOf(frame, ring[i]);
        if (up > bestUp) {
            bestUp = up;
            best = i;
        }
    }
    return best;
}

// The index of the closed path's point nearest `target`, inserting the nearest point of an edge
// when no vertex lies within kSamePoint of it.
std::size_t nearestOnOutline(std::vector<Point2>& closedPoints, Point2 target) {
    // Expects the first point repeated at the end, so that the pairs i, i + 1 include the closing
    // edge. Of equally near edges the first wins.
    std::size_t bestEdge = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < closedPoints.size(); ++i) {
        const double d = distanceToSegment(target, closedPoints[i], closedPoints[i + 1]);
        if (d < best) {
            best = d;
            bestEdge = i;
        }
    }
    const Point2 a = closedPoints[bestEdge], b = closedPoints[bestEdge + 1];
    const Point2 at = lerp(a, b, fractionNearest(a, b, target));
    if (distance(at, a) < kSamePoint)
        return bestEdge;
    // The last stored point is the first one again, so its index becomes 0: with five stored
    // points, edge 3 ends at index 4, which is returned as 0.
    if (distance(at, b) < kSamePoint)
        return bestEdge + 1 == closedPoints.size() - 1 ? 0 : bestEdge + 1;
    // Inserting behind the edge's start never moves index 0, so the trailing edge stays where
    // finishedCore put it.
    closedPoints.insert(closedPoints.begin() + static_cast<std::ptrdiff_t>(bestEdge) + 1, at);
    return bestEdge + 1;
}

} // namespace

Profile finishedCore(const ClipperLib::Path& ring, const ChordFrame& frame,
                     std::optional<Point2> leadingEdgeAt) {
    std::vector<Point2> points = clipper::fromClipper(ring);
    // Clipper's positive area is counter-clockwise with y pointing up, as in the drawing.
    if (ClipperLib::Area(ring) < 0)
        std::reverse(points.begin(), points.end());
    // Merging comes before the count, since it can leave a sliver with fewer than three points.
    points = withoutNearNeighbours(points);
    if (points.size() < 3)
        throw Error("The shaped outline has no area");
    const std::size_t te = trailingEdgeIndex(points, frame);
    // The ring is rotated while still open; closing it first would leave the repeated point
    // somewhere in the middle. Both steps precede the search for the leading edge, whose index
    // refers to the final order.
    std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(te), points.end());
    points.push_back(points.front());
    Profile out;
    out.path.closed = true;
    out.trailingEdge = 0;
    if (leadingEdgeAt) {
        // May insert into `points`, so it has to run before they are moved into the result.
        out.leadingEdge = nearestOnOutline(points, *leadingEdgeAt);
        out.path.points = std::move(points);
    } else {
        out.path.points = std::move(points);
        // Here the order is the other way round: the search reads the finished path, so the points
        // must already be in it.
        out.leadingEdge = farthestFromTrailingEdge(out.path);
    }
    return out;
}

} // namespace korvex::core
