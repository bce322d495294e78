// Sheeting: the airfoil less a band along each surface as thick as that side's skin.
#include "geometry/sheeting.h"

#include "geometry/core_outline.h"
#include "geometry/pairing.h"
#include "model/error.h"
#include "model/number_text.h"

#include <cmath>
#include <exception>
#include <string>

namespace korvex {
namespace {

// Clipper draws the round ends and joins of each band as chords of their arcs, falling short of
// the true arc by at most this much (drawing units): two micrometres keep the core within its
// skin's thickness far more closely than foam can be cut, with a few hundred points on an arc
// of a skin's radius.
constexpr double kArcTolerance = 0.002;

// A piece of less area than this (square drawing units) is a sliver between two bands' chords,
// not a core.
constexpr double kLeastArea = 1e-4;

void checkThickness(const char* side, double value) {
    // Written so that NaN fails too.
    if (!(value >= 0))
        throw Error(std::string("The ") + side + " sheeting cannot be negative, not " +
                    numberText(value));
    if (!std::isfinite(value))
        throw Error(std::string("The ") + side + " sheeting must be finite, not " +
                    numberText(value));
}

// The airfoil's upper and lower surface (see sheetedCore) as open polylines meeting at the
// leading edge; a table's parted trailing edge belongs to neither.
void surfaces(const Profile& airfoil, ClipperLib::Path& upper, ClipperLib::Path& lower) {
    const Profile p = normalised(airfoil);
    const auto& pts = p.path.points;
    const std::size_t le = *p.leadingEdge;
    const std::size_t te = *p.trailingEdge;
    // Normalising starts a closed outline at its trailing edge; an open table keeps its ends,
    // and the wire closes it from its last point back to its first.
    const std::size_t n = pts.size();
    for (std::size_t i = te; i != le; i = (i + 1) % n)
        upper.push_back(clipper::toClipper(pts[i]));
    upper.push_back(clipper::toClipper(pts[le]));
    const std::size_t last = p.path.closed || te != 0 ? te : n - 1;
    for (std::size_t i = le; i != last; i = (i + 1) % n)
        lower.push_back(clipper::toClipper(pts[i]));
    lower.push_back(clipper::toClipper(pts[last]));
}

void addBand(ClipperLib::ClipperOffset& offset, const ClipperLib::Path& surface, double thickness,
             ClipperLib::Paths& bands) {
    if (thickness == 0)
        return;
    ClipperLib::Paths band;
    offset.Clear();
    offset.AddPath(surface, ClipperLib::jtRound, ClipperLib::etOpenRound);
    offset.Execute(band, thickness * clipper::kScale);
    bands.insert(bands.end(), band.begin(), band.end());
}

} // namespace

Profile sheetedCore(const Profile& airfoil, double top, double bottom) {
    checkThickness("top", top);
    checkThickness("bottom", bottom);
    const std::size_t n = airfoil.path.points.size();
    if (!airfoil.leadingEdge || !airfoil.trailingEdge || *airfoil.leadingEdge >= n ||
        *airfoil.trailingEdge >= n)
        throw Error("Only an airfoil with its leading and trailing edge known can be sheeted");
    const ChordLine chord = *chordLine(airfoil);
    if (top == 0 && bottom == 0)
        return airfoil;
    const core::ChordFrame frame = core::frameOf(chord);
    const ClipperLib::Path polygon = core::polygonOf(airfoil, top + bottom, "sheeted");

    ClipperLib::Path upper, lower;
    surfaces(airfoil, upper, lower);
    ClipperLib::Paths bands;
    try {
        ClipperLib::ClipperOffset offset;
        offset.ArcTolerance = kArcTolerance * clipper::kScale;
        addBand(offset, upper, top, bands);
        addBand(offset, lower, bottom, bands);
    } catch (const std::exception&) {
        throw Error("The airfoil could not be sheeted");
    }
    const ClipperLib::Paths rest = core::clipped(ClipperLib::ctDifference, {polygon}, bands);
    // Slivers may be left where a band's chords fall short of its arc beside the other band;
    // the core is the largest piece.
    const ClipperLib::Path* largest = nullptr;
    for (const ClipperLib::Path& piece : rest)
        if (!largest || std::abs(ClipperLib::Area(piece)) > std::abs(ClipperLib::Area(*largest)))
            largest = &piece;
    if (!largest ||
        std::abs(ClipperLib::Area(*largest)) < kLeastArea * clipper::kScale * clipper::kScale)
        throw Error("Sheeting of " + numberText(top) + " mm top and " + numberText(bottom) +
                    " mm bottom leaves no core");
    return core::finishedCore(*largest, frame, std::nullopt);
}

} // namespace korvex
