// Placing a wing panel's root and tip airfoils in drawing units, ready to be paired.
#pragma once

#include "model/path.h"

namespace korvex {

// A straight wing panel between its root (G tower side) and its tip (D tower side), in drawing
// units and degrees.
struct PanelShape {
    double rootChord = 0;
    double tipChord = 0;
    double sweep = 0;          // how far the tip's leading edge lies along +x of the root's
    double washoutDegrees = 0; // the tip's twist, positive nose-down (leading edge down)
    double pivot = 0.25;       // the twist's centre as a fraction of the tip chord from its LE
    double tipOffset = 0;      // the tip's shift along +y (dihedral)

    bool operator==(const PanelShape&) const = default;
};

// Both throw Error naming the first value of the shape that is out of range (chords above 0,
// pivot within 0..1, everything finite), so that neither end is placed from a panel that cannot
// be cut; and when the airfoil has no chord (no points, or all at one x).

// The airfoil scaled about its leading edge to the root chord (its chord line, leading to trailing
// edge, that long) with the leading edge at (0, 0), whether it came from a table or a drawing. An
// outline that is no airfoil is scaled so that its extent in x is the chord, its point of least x
// at x = 0 and its y only scaled.
Profile placedRoot(const Profile& airfoil, const PanelShape& shape);

// The airfoil scaled to the tip chord with its leading edge at (sweep, 0), turned nose-down by the
// washout about the pivot on its chord line (pivot * tipChord from the leading edge), then shifted
// by tipOffset along y. An outline that is no airfoil turns about (sweep + pivot * tipChord, 0).
// Feature indices and closedness are kept.
Profile placedTip(const Profile& airfoil, const PanelShape& shape);

} // namespace korvex
