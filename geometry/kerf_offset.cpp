// The kerf offset on Clipper's integer polygon offsetting.
#include "geometry/kerf_offset.h"

#include "model/error.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>

namespace korvex {
namespace {

// Clipper works in integers. A millionth of a drawing unit (a nanometre when drawing in
// millimetres) is far finer than any wire or machine can follow, so rounding to it loses
// nothing, while the coordinates still fit comfortably in Clipper's 64-bit range.
constexpr double kScale = 1e6;

// Scaled coordinates are kept below 2^52 so that every integer Clipper makes is exactly a double
// and the offset's own arithmetic in doubles does not round them; that allows about 4.5e9
// drawing units, and Clipper's own limit (2^62) is far beyond it.
constexpr double kMaxScaled = 4503599627370496.0; // 2^52

// A mitre limit of 4 (times the distance) keeps every corner sharp down to an angle of about
// 29 degrees; sharper points, such as an airfoil's trailing edge, are squared off instead, so the
// wire is not sent far out into the foam on a thin spike.
constexpr double kMiterLimit = 4.0;

bool fits(const Path& path, double distance) {
    return std::all_of(path.points.begin(), path.points.end(), [&](const Point2& p) {
        return (std::abs(p.x) + distance) * kScale < kMaxScaled &&
               (std::abs(p.y) + distance) * kScale < kMaxScaled;
    });
}

ClipperLib::Path toClipper(const Path& path) {
    std::vector<Point2> points = path.points;
    // Clipper closes polygons itself; the repeated closing point would be an edge of length 0.
    if (points.size() > 1 && points.front() == points.back())
        points.pop_back();
    ClipperLib::Path out;
    out.reserve(points.size());
    for (const Point2& p : points)
        out.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                         static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
    return out;
}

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

// Counter-clockwise from the point nearest `start`, closed by repeating that point.
Path closedFrom(const ClipperLib::Path& scaled, const Point2& start) {
    std::vector<Point2> points;
    points.reserve(scaled.size() + 1);
    for (const ClipperLib::IntPoint& p : scaled)
        points.push_back({static_cast<double>(p.X) / kScale, static_cast<double>(p.Y) / kScale});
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
    if (!fits(closedProfile, distance))
        throw Error("The profile is too large to offset");
    const ClipperLib::Paths solution = offsetScaled(toClipper(closedProfile), distance);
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
