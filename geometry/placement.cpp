// Placing a wing panel's root and tip airfoils in drawing units, ready to be paired.
#include "geometry/placement.h"

#include "files/airfoil_file.h"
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

// Scaled to the chord with the leading edge at x = leadingEdgeX. The chord check comes first:
// scaling an airfoil of no chord would divide by zero.
Profile placedAt(const Profile& airfoil, double chord, double leadingEdgeX) {
    const auto& pts = airfoil.path.points;
    if (pts.empty())
        throw Error("The airfoil has no points");
    const auto [lo, hi] = std::minmax_element(
        pts.begin(), pts.end(), [](const Point2& a, const Point2& b) { return a.x < b.x; });
    if (!(hi->x > lo->x))
        throw Error("The airfoil has no chord: all its points have x = " + numberText(lo->x));
    Profile out = scaledToChord(airfoil, chord);
    const double shift = fsub(leadingEdgeX, fmul(lo->x, fdiv(chord, fsub(hi->x, lo->x))));
    for (Point2& p : out.path.points)
        p.x = fadd(p.x, shift);
    return out;
}

} // namespace

Profile placedRoot(const Profile& airfoil, const PanelShape& shape) {
    checkShape(shape);
    return placedAt(airfoil, shape.rootChord, 0);
}

Profile placedTip(const Profile& airfoil, const PanelShape& shape) {
    checkShape(shape);
    Profile out = placedAt(airfoil, shape.tipChord, shape.sweep);
    const double pivotX = fadd(shape.sweep, fmul(shape.pivot, shape.tipChord));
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
        const double dx = fsub(p.x, pivotX);
        p = {fadd(pivotX, fsub(fmul(dx, c), fmul(p.y, s))),
             fadd(fadd(fmul(dx, s), fmul(p.y, c)), shape.tipOffset)};
    }
    return out;
}

} // namespace korvex
