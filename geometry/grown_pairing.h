// Pairing two outlines grown by their kerf, whose corners the offset may have reshaped unlike
// each other, by carrying the pairing of the outlines they were grown from.
#pragma once

#include "geometry/pairing.h"

namespace korvex {

// The grown faces paired again. The offset reshapes corners on its own terms (a sharp trailing
// edge squared off on one face may be mitred on the other), so their corners need not match in
// number. Each key point of the parts' pairing `parts` (corners, leading and trailing edge) is
// carried to the point the offset made of it, both grown faces start at the image of the parts'
// start, and between those points every corner of either face is pinned to the point as far
// along the other face, so that corners still bound the pieces the pairing spaces evenly.
// `gWire` and `dWire` are kerfOffset's outputs of `parts.g` and `parts.d` at `gGrowth` and
// `dGrowth`.
PairedProfiles pairedGrown(const PairedProfiles& parts, const Path& gWire, double gGrowth,
                           const Path& dWire, double dGrowth, const PairingOptions& pairing);

} // namespace korvex
