// Chord trims: the outline's intersection with the band between two cuts across its chord.
#include "geometry/chord_trim.h"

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

void checkCut(const char* edge, double value) {
    // Written so that NaN fails too.
    if (!(value >= 0))
        throw Error(std::string("The ") + edge + " trim cannot be negative, not " +
                    numberText(value));
    if (!std::isfinite(value))
        throw Error(std::string("The ") + edge + " trim must be finite, not " + numberText(value));
}

// How far beyond the outline (drawing units) the band reaches where it must not cut: past its
// farthest point from the leading edge, in every direction.
double reachBeyond(const Profile& outline, const core::ChordFrame& frame) {
    double reach = frame.length;
    for (const Point2& p : outline.path.points)
        reach = std::max(reach, std::hypot(p.x - frame.origin.x, p.y - frame.origin.y));
    return 2 * reach + 1;
}

// The middle of the straight cut `along` the chord at that distance: halfway between the
// outline's lowest and highest point on it; none when the outline does not reach the cut.
std::optional<Point2> middleOfCut(const std::vector<Point2>& points, const core::ChordFrame& frame,
                                  double along) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Point2& p : points) {
        if (std::abs(core::alongOf(frame, p) - along) > core::kTie)
            continue;
        low = std::min(low, core::upOf(frame, p));
        high = std::max(high, core::upOf(frame, p));
    }
    if (!(low <= high))
        return std::nullopt;
    return core::pointAt(frame, along, (low + high) / 2);
}

} // namespace

Profile trimmedAcrossChord(const Profile& outline, const ChordLine& chord, double fromLeadingEdge,
                           double fromTrailingEdge) {
    checkCut("leading edge", fromLeadingEdge);
    checkCut("trailing edge", fromTrailingEdge);
    const core::ChordFrame frame = core::frameOf(chord);
    if (fromLeadingEdge + fromTrailingEdge >= frame.length)
        throw Error("The leading edge trim of " + numberText(fromLeadingEdge) +
                    " mm and the trailing edge trim of " + numberText(fromTrailingEdge) +
                    " mm meet on a chord of " + numberText(frame.length) + " mm");
    if (fromLeadingEdge == 0 && fromTrailingEdge == 0)
        return outline;
    const double reach = reachBeyond(outline, frame);
    const ClipperLib::Path polygon = core::polygonOf(outline, reach, "trimmed");

    const double from = fromLeadingEdge > 0 ? fromLeadingEdge : -reach;
    const double to = fromTrailingEdge > 0 ? frame.length - fromTrailingEdge : frame.length + reach;
    const ClipperLib::Path band{clipper::toClipper(core::pointAt(frame, from, -reach)),
                                clipper::toClipper(core::pointAt(frame, to, -reach)),
                                clipper::toClipper(core::pointAt(frame, to, reach)),
                                clipper::toClipper(core::pointAt(frame, from, reach))};
    const ClipperLib::Paths pieces = core::clipped(ClipperLib::ctIntersection, {polygon}, {band});
    if (pieces.empty())
        throw Error("The trims leave nothing of the outline");
    if (pieces.size() > 1)
        throw Error("The trims cut the outline into several pieces");

    std::optional<Point2> leadingEdge;
    if (fromLeadingEdge > 0)
        leadingEdge = middleOfCut(clipper::fromClipper(pieces.front()), frame, fromLeadingEdge);
    // A cut that misses the outline leaves its leading edge where it was.
    if (!leadingEdge && outline.leadingEdge && *outline.leadingEdge < outline.path.points.size())
        leadingEdge = outline.path.points[*outline.leadingEdge];
    return core::finishedCore(pieces.front(), frame, leadingEdge);
}

} // namespace korvex
