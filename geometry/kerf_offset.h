// The kerf offset: a closed outline grown outward by half the width the hot wire melts away.
#pragma once

#include "geometry/path.h"

namespace korvex {

// Offsets `closedProfile` outward (away from its inside, whichever way it runs) by `distance`
// drawing units, keeping corners sharp up to a mitre limit. The result is closed, runs
// counter-clockwise and starts at its point nearest the input's first point. A distance of 0
// returns the path unchanged. Throws Error for an open path, a negative distance, a profile too
// large to offset, or an offset that is not exactly one outline.
Path kerfOffset(const Path& closedProfile, double distance);

} // namespace korvex
