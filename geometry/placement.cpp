// Placing a wing panel's root and tip airfoils in drawing units, ready to be paired.
#include "geometry/placement.h"

#include "geometry/chord.h"
#include "geometry/segment.h"
#include "model/arith.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace korvex {
namespace {

void checkChord(const char* name, double chord) {
    // NaN fails "above 0" too, so it gets the same message.
    if (!(chord > 0))
        throw Error(std::string("The ") + name + " must be above 0, not " + numberText(chord));
    if (!std::isfinite(chord))
        throw Error(std::string("The ") + name + " must be finite, not " + numberText(chord));
}

void checkFinite(const char* name, double value) {
    if (!std::isfinite(value))
        throw Error(std::string("The ") + name + " must be finite, not " + numberText(value));
}

void checkShape(const PanelShape& shape) {
    checkChord("root chord", shape.rootChord);
    checkChord("tip chord", shape.tipChord);
    checkFinite("sweep", shape.sweep);
    checkFinite("washout", shape.washoutDegrees);
    if (!(shape.pivot >= 0 && shape.pivot <= 1))
        throw Error("The pivot must be between 0 and 1, not " + numberText(shape.pivot));
    checkFinite("tip offset", shape.tipOffset);
}

// Scaled to the chord with its leading edge at `at`: an airfoil's own leading edge, moved in x
// and y. An outline that is no airfoil keeps the older rule: its point of least x moves to at.x,
// and y is only scaled, so its own y = 0 stays the reference.
Profile placedAt(const Profile& airfoil, double chord, Point2 at) {
    Profile out = scaledToChord(airfoil, chord);
    auto& pts = out.path.points;
    Point2 shift;
    if (const auto line = chordLine(out)) {
        shift = {fsub(at.x, line->leadingEdge.x), fsub(at.y, line->leadingEdge.y)};
    } else {
        const auto lo = std::min_element(
            pts.begin(), pts.end(), [](const Point2& a, const Point2& b) { return a.x < b.x; });
        shift = {fsub(at.x, lo->x), 0};
    }
    for (Point2& p : pts)
        p = {fadd(p.x, shift.x), fadd(p.y, shift.y)};
    return out;
}

} // namespace

Profile placedRoot(const Profile& airfoil, const PanelShape& shape) {
    checkShape(shape);
    return placedAt(airfoil, shape.rootChord, {0, 0});
}

Profile placedTip(const Profile& airfoil, const PanelShape& shape) {
    checkShape(shape);
    Profile out = placedAt(airfoil, shape.tipChord, {shape.sweep, 0});
    // The pivot lies on the chord line; an outline without one turns about a point on y = 0.
    Point2 pivot{fadd(shape.sweep, fmul(shape.pivot, shape.tipChord)), 0};
    if (const auto line = chordLine(out))
        pivot = lerp(line->leadingEdge, line->trailingEdge, shape.pivot);
    // With x running from the leading to the trailing edge, a counter-clockwise turn lowers the
    // points ahead of the pivot: nose-down is a positive angle.
    const double angle = shape.washoutDegrees * std::numbers::pi / 180;
    const double c = std::cos(angle), s = std::sin(angle);
    // Without washout there is nothing to turn, and turning by 0 about a pivot away from x = 0
    // could still round x in its last digit: an untwisted tip is the root's airfoil exactly.
    if (shape.washoutDegrees == 0) {
        for (Point2& p : out.path.points)
            p.y = fadd(p.y, shape.tipOffset);
        return out;
    }
    for (Point2& p : out.path.points) {
        const double dx = fsub(p.x, pivot.x), dy = fsub(p.y, pivot.y);
        p = {fadd(pivot.x, fsub(fmul(dx, c), fmul(dy, s))),
             fadd(fadd(pivot.y, fadd(fmul(dx, s), fmul(dy, c))), shape.tipOffset)};
    }
    return out;
}

} // namespace korvex
