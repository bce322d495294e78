// Sheeting: an airfoil made smaller by the skin (balsa, glass) that will be laid on its core.
#pragma once

#include "model/path.h"

namespace korvex {

// The core of `airfoil` (a profile with its trailing and leading edge known, closed or a table
// whose trailing edge ends part) under a skin `top` drawing units thick on its upper surface and
// `bottom` on its lower: every point of the core lies at least that far inside the airfoil from
// its side's surface, and the core's outline runs at that distance wherever the other side's
// skin does not come closer. Where the airfoil is thinner than top + bottom there is no core, so
// it ends short of a thin trailing edge.
//
// The upper surface is the run from the trailing to the leading edge that the outline takes
// when run counter-clockwise: the side to the left of the chord line from leading to trailing
// edge, the side of larger y for an airfoil with its leading edge on the left.
//
// The core is closed (its first point repeated at its end), runs counter-clockwise and starts at
// its trailing edge, the point farthest along the chord towards the trailing edge (the upper
// corner where it ends in a blunt edge); trailingEdge is 0 and leadingEdge the point farthest
// from it. top = bottom = 0 returns the airfoil unchanged. Throws Error for a thickness that is
// negative or not finite, for a profile without its edges, and when no core is left.
Profile sheetedCore(const Profile& airfoil, double top, double bottom);

} // namespace korvex
