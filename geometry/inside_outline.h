// Whether points and straight moves lie inside a closed outline: the checks that keep the wire
// out of a part on its way in, out and between parts.
#pragma once

#include "model/path.h"

#include <vector>

namespace korvex {

// Strictly inside the outline: inside by the even-odd rule and not within `onEdge` of an edge.
// The outline is taken as closed whether or not it repeats its start.
bool strictlyInside(Point2 p, const std::vector<Point2>& outline, double onEdge);

// Whether the straight move from a to b runs through the inside of the outline. Touching the
// outline, or running along it, is not running through.
bool crossesInside(Point2 a, Point2 b, const std::vector<Point2>& outline, double onEdge);

} // namespace korvex
