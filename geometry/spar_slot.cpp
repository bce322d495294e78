// Spar slots: the outline less a rectangle from beyond its surface down to the slot's floor.
#include "geometry/spar_slot.h"

#include "geometry/core_outline.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace korvex {
namespace {

void checkSize(const char* name, double value) {
    // Written so that NaN fails too.
    if (!(value > 0) || !std::isfinite(value))
        throw Error(std::string("The spar slot's ") + name + " must be above 0, not " +
                    numberText(value));
}

struct Span {
    double from = std::numeric_limits<double>::infinity();
    double to = -std::numeric_limits<double>::infinity();
};

// The outline's edges as pairs of neighbours in the chord's frame, the closing edge included.
template <class F> void forEachEdge(const std::vector<Point2>& ring, F&& f) {
    for (std::size_t i = 0; i < ring.size(); ++i)
        f(ring[i], ring[(i + 1) % ring.size()]);
}

// Where the line across the chord `along` from its leading edge meets the outline: the lowest
// and highest `up` of its crossings (empty when it misses the outline).
Span crossingsAt(const std::vector<Point2>& ring, double along) {
    Span span;
    forEachEdge(ring, [&](Point2 a, Point2 b) {
        if ((a.x - along) * (b.x - along) > 0 || a.x == b.x)
            return;
        const double up = a.y + (b.y - a.y) * (along - a.x) / (b.x - a.x);
        span.from = std::min(span.from, up);
        span.to = std::max(span.to, up);
    });
    return span;
}

// Whether the floor, `up` across the chord from `from` to `to` along it, meets the outline.
bool floorMeetsOutline(const std::vector<Point2>& ring, double up, double from, double to) {
    bool meets = false;
    forEachEdge(ring, [&](Point2 a, Point2 b) {
        if ((a.y - up) * (b.y - up) > 0)
            return;
        const double along = a.y == b.y ? std::clamp(from, std::min(a.x, b.x), std::max(a.x, b.x))
                                        : a.x + (b.x - a.x) * (up - a.y) / (b.y - a.y);
        if (along >= from && along <= to)
            meets = true;
    });
    return meets;
}

} // namespace

Profile withSparSlot(const Profile& outline, const ChordLine& chord, Surface surface, double at,
                     double width, double depth) {
    checkSize("width", width);
    checkSize("depth", depth);
    if (!std::isfinite(at))
        throw Error("The spar slot's position must be finite, not " + numberText(at));
    const core::ChordFrame frame = core::frameOf(chord);
    const ClipperLib::Path polygon = core::polygonOf(outline, 0, "slotted");

    // The outline in the chord's frame: x along it, y up across it.
    std::vector<Point2> ring;
    for (const ClipperLib::IntPoint& p : polygon) {
        const Point2 q = clipper::fromClipper(p);
        ring.push_back({core::alongOf(frame, q), core::upOf(frame, q)});
    }
    const double from = at - width / 2, to = at + width / 2;
    const auto [least, most] =
        std::minmax_element(ring.begin(), ring.end(), [](Point2 a, Point2 b) { return a.x < b.x; });
    const Span centre = crossingsAt(ring, at);
    if (!(from > least->x && to < most->x) || !(centre.from <= centre.to))
        throw Error("The spar slot from " + numberText(from) + " to " + numberText(to) +
                    " mm along the chord is not within the outline");

    const bool upper = surface == Surface::Upper;
    const double floor = upper ? centre.to - depth : centre.from + depth;
    const ClipperLib::IntPoint floorStart = clipper::toClipper(core::pointAt(frame, from, floor));
    const ClipperLib::IntPoint floorEnd = clipper::toClipper(core::pointAt(frame, to, floor));
    if (floorMeetsOutline(ring, floor, from, to) ||
        ClipperLib::PointInPolygon(floorStart, polygon) != 1 ||
        ClipperLib::PointInPolygon(floorEnd, polygon) != 1)
        throw Error("The spar slot of " + numberText(depth) +
                    " mm depth reaches the other side of the outline");

    // From the floor to well beyond the surface, so that the wire enters the slot from outside.
    const double beyond = (upper ? 1 : -1) * (centre.to - centre.from + depth + 1);
    const double open = (upper ? centre.to : centre.from) + beyond;
    const ClipperLib::Path slot{floorStart, floorEnd,
                                clipper::toClipper(core::pointAt(frame, to, open)),
                                clipper::toClipper(core::pointAt(frame, from, open))};
    const ClipperLib::Paths pieces = core::clipped(ClipperLib::ctDifference, {polygon}, {slot});
    if (pieces.size() != 1)
        throw Error("The spar slot cuts the outline into several pieces");

    std::optional<Point2> leadingEdge;
    if (outline.leadingEdge && *outline.leadingEdge < outline.path.points.size())
        leadingEdge = outline.path.points[*outline.leadingEdge];
    return core::finishedCore(pieces.front(), frame, leadingEdge);
}

} // namespace korvex
