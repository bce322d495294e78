// Loose pieces joined end to end into paths.
#pragma once

#include "model/path.h"

#include <vector>

namespace korvex {

// Joins pieces whose ends lie within `joinTolerance` of each other, reversing pieces as needed,
// into as few paths as the ends allow. A path whose two ends meet is closed: its last point is
// set exactly to its first. Pieces of one point or none are dropped. Each path keeps the
// direction of the first piece it was started from; paths come in the order of their first
// pieces.
std::vector<Path> chain(const std::vector<std::vector<Point2>>& pieces, double joinTolerance);

Extent extentOf(const Path& path);

} // namespace korvex
