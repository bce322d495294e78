// Leaving out the points of a densely drawn polyline that bend it by less than a tolerance.
#pragma once

#include "model/path.h"

#include <vector>

namespace korvex {

// The polyline through `points` with every point left out that lies within `tolerance` of the
// straight line the kept points on either side of it make: its first and last point stay, and
// each point left out lies within `tolerance` of the polyline kept. Linear in the points: each
// run from a kept point narrows the directions that still pass within the tolerance of every
// point it has passed (the sector method), and ends where the next point leaves them, or turns
// back toward the run's start.
std::vector<Point2> withoutFlatPoints(const std::vector<Point2>& points, double tolerance);

} // namespace korvex
