// The kerf offset: a closed outline grown outward by half the width the hot wire melts away.
#pragma once

#include "model/path.h"

#include <cstddef>

namespace korvex {

// Offsets `closedProfile` outward (away from its inside, whichever way it runs) by `distance`
// drawing units, keeping corners sharp up to a mitre limit. The result is closed, runs
// counter-clockwise and starts at its point nearest the input's first point. A distance of 0
// returns the path unchanged. Throws Error for an open path, a negative distance, a profile too
// large to offset, or an offset that is not exactly one outline.
Path kerfOffset(const Path& closedProfile, double distance);

// Where kerfOffset(outline, distance) put the outline's point `vertex`: the index into `grown`'s
// points of the point nearest the corner the two edges at the vertex make once moved out by the
// distance (no farther out than the mitre limit), so that a corner maps to the corner the offset
// made of it rather than to a point beside it. A squared-off corner has two such points; the
// later one along the outline is taken, so that two outlines of one shape choose alike. The
// outline runs counter-clockwise and is taken as closed.
std::size_t offsetImage(const Path& outline, std::size_t vertex, const Path& grown,
                        double distance);

} // namespace korvex
