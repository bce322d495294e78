// Chord trims: an outline cut straight across its chord line, as a core whose leading or
// trailing edge is cut back for a solid edge piece.
#pragma once

#include "geometry/chord.h"
#include "model/path.h"

namespace korvex {

// `outline` (closed, or an open table that the wire closes from its last point to its first)
// cut perpendicular to `chord` at `fromLeadingEdge` drawing units behind the chord's leading
// edge and `fromTrailingEdge` ahead of its trailing edge; 0 leaves that end uncut. The chord is
// the original airfoil's, so that the cuts lie where the airfoil puts them whatever was taken
// off the outline before.
//
// The result is closed, runs counter-clockwise and starts at its trailing edge: with a trailing
// edge cut, the cut's upper corner (up: to the left of the chord from leading to trailing edge).
// Its leading edge is, with a leading edge cut, a point inserted in the middle of the cut, and
// otherwise the point nearest the outline's own leading edge (the point farthest from the
// trailing edge when the outline has none). Both cuts 0 return the outline unchanged. Throws
// Error for a negative or non-finite cut, cuts that meet or cross, or an outline that does not
// stay one piece.
Profile trimmedAcrossChord(const Profile& outline, const ChordLine& chord, double fromLeadingEdge,
                           double fromTrailingEdge);

} // namespace korvex
