// The kerf offset on Clipper's integer polygon offsetting.
#include "geometry/kerf_offset.h"

#include "geometry/clipper_paths.h"
#include "geometry/flat_points.h"
#include "model/error.h"
#include "model/vertex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>

namespace korvex {
namespace {

using clipper::kScale;

// A mitre limit of 4 (times the distance) keeps every corner sharp down to an angle of about
// 29 degrees; sharper points, such as an airfoil's trailing edge, are squared off instead, so the
// wire is not sent far out into the foam on a thin spike.
constexpr double kMiterLimit = 4.0;

// How far a point may lie from the line through the points kept around it and still be left
// out before offsetting, drawing units. A densely drawn side, straight or gently curved, gives
// the offset a small loop at every vertex its rounding makes concave, and resolving thousands of
// loops side by side in one scanbeam takes time quadratic in the points; a bend of a
// hundred-thousandth of a unit is far below anything a wire cuts or a program writes.
constexpr double kFlatTolerance = 1e-5;

ClipperLib::Paths offsetScaled(const ClipperLib::Path& path, double distance) {
    ClipperLib::ClipperOffset offset(kMiterLimit);
    ClipperLib::Paths solution;
    // Clipper reports its failures with its own exception; the core speaks only through Error.
    try {
        offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        offset.Execute(solution, distance * kScale);
    } catch (const std::exception&) {
        throw Error("The profile could not be offset");
    }
    return solution;
}

double squaredDistance(const Point2& a, const Point2& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The polygon's points without those that follow the last one kept by less than kShortestMove.
// Clipper rounds where offset edges meet to its integer grid, and at a concave vertex or where
// edges nearly meet it may give two points one or two grid units apart: a step of a millionth of
// a millimetre whose direction is only rounding, which pairing would take for a corner.
std::vector<Point2> withoutNearRepeats(const ClipperLib::Path& scaled) {
    std::vector<Point2> points = clipper::fromClipper(scaled);
    std::vector<Point2> kept;
    kept.reserve(points.size());
    for (const Point2& p : points)
        if (kept.empty() || squaredDistance(p, kept.back()) >= kShortestMove * kShortestMove)
            kept.push_back(p);
    while (kept.size() > 3 &&
           squaredDistance(kept.back(), kept.front()) < kShortestMove * kShortestMove)
        kept.pop_back();
    return kept;
}

// Counter-clockwise from the point nearest `start`, closed by repeating that point.
Path closedFrom(const ClipperLib::Path& scaled, const Point2& start) {
    std::vector<Point2> points = withoutNearRepeats(scaled);
    // Clipper's positive area is counter-clockwise with y pointing up, as in the drawing.
    if (ClipperLib::Area(scaled) < 0)
        std::reverse(points.begin(), points.end());
    const auto nearest =
        std::min_element(points.begin(), points.end(), [&](const Point2& a, const Point2& b) {
            return squaredDistance(a, start) < squaredDistance(b, start);
        });
    std::rotate(points.begin(), nearest, points.end());
    points.push_back(points.front());
    return Path{std::move(points), true};
}

} // namespace

Path kerfOffset(const Path& closedProfile, double distance) {
    if (!closedProfile.closed)
        throw Error("Only a closed outline can be offset");
    // Written so that NaN fails too.
    if (!(distance >= 0))
        throw Error("The kerf offset cannot be negative");
    if (distance == 0)
        return closedProfile;
    if (!clipper::fits(closedProfile.points, distance))
        throw Error("The profile is too large to offset");
    const ClipperLib::Paths solution = offsetScaled(
        clipper::toClipper(withoutFlatPoints(closedProfile.points, kFlatTolerance)), distance);
    if (solution.empty())
        throw Error("The offset leaves no outline");
    // More than one path is either separate outlines or an outline with a hole where the kerf
    // closed a narrow gap; neither is one cut.
    if (solution.size() > 1)
        throw Error("The offset splits the outline into several pieces");
    return closedFrom(solution.front(), closedProfile.points.front());
}

std::size_t offsetImage(const Path& outline, std::size_t vertex, const Path& grown,
                        double distance) {
    std::vector<Point2> ring = outline.points;
    if (ring.size() > 1 && ring.front() == ring.back())
        ring.pop_back();
    std::vector<Point2> out = grown.points;
    if (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    if (out.empty() || ring.size() < 3 || vertex >= outline.points.size())
        return 0;
    const std::size_t n = ring.size();
    const std::size_t at = vertex % n;
    const Point2 p = ring[at];
    // The nearest distinct neighbours: repeated points have no direction.
    std::size_t before = (at + n - 1) % n, after = (at + 1) % n;
    while (before != at && ring[before] == p)
        before = (before + n - 1) % n;
    while (after != at && ring[after] == p)
        after = (after + 1) % n;
    const auto normal = [](Point2 a, Point2 b) {
        // Outward, on the right of the direction of travel of a counter-clockwise outline.
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        return length > 0 ? Point2{dy / length, -dx / length} : Point2{0, 0};
    };
    const Point2 n1 = normal(ring[before], p);
    const Point2 n2 = normal(p, ring[after]);
    Point2 bisector{n1.x + n2.x, n1.y + n2.y};
    const double cosine = n1.x * n2.x + n1.y * n2.y;
    double reach = 1 + cosine > 1e-12 ? 1 / std::sqrt((1 + cosine) / 2) : kMiterLimit;
    reach = std::min(reach, kMiterLimit);
    const double length = std::hypot(bisector.x, bisector.y);
    bisector = length > 1e-12 ? Point2{bisector.x / length, bisector.y / length} : n1;
    const Point2 corner{p.x + bisector.x * reach * distance, p.y + bisector.y * reach * distance};

    std::vector<double> d(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        d[i] = std::sqrt(squaredDistance(out[i], corner));
    const double nearest = *std::min_element(d.begin(), d.end());
    // Clipper rounds to a millionth of a unit, so the two points of a squared-off corner lie at
    // the same distance only within that.
    const double tie = nearest + 1e-4 * std::max(distance, 1e-3);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (d[i] <= tie && !(d[(i + 1) % out.size()] <= tie))
            return i;
    return static_cast<std::size_t>(std::min_element(d.begin(), d.end()) - d.begin());
}

} // namespace korvex
