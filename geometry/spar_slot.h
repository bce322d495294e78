// Spar slots: a rectangular slot cut into a core from one surface, for a spar glued in later.
#pragma once

#include "geometry/chord.h"
#include "model/path.h"

namespace korvex {

// Which surface a slot opens on: upper is to the left of the chord from leading to trailing
// edge (the side of larger y for an airfoil drawn with its leading edge on the left).
enum class Surface { Upper, Lower };

// `outline` (closed, or an open table closed from its last point to its first) with a
// rectangular slot cut in from `surface`: its walls perpendicular to `chord`, `width` drawing
// units apart and centred `at` drawing units along the chord from its leading edge; its floor
// parallel to the chord, `depth` below the outline's surface where the slot's centre crosses it
// (measured perpendicular to the chord). The wire runs down one wall, along the floor and up the
// other as part of the outline. The chord is the original airfoil's, so slots stay where the
// airfoil puts them after sheeting and trims.
//
// The result is closed, runs counter-clockwise and starts at its trailing edge (the point
// farthest along the chord, the upper of a cut's two corners); its leading edge is the point
// nearest the outline's own (the point farthest from the trailing edge when it has none).
// Throws Error for a width or depth not above 0, a position not finite, a slot not within the
// outline along the chord, a floor that does not lie inside the outline (the slot would reach
// the other side), or a result that is not one piece.
Profile withSparSlot(const Profile& outline, const ChordLine& chord, Surface surface, double at,
                     double width, double depth);

} // namespace korvex
