// Curves to points: every curve flattened so that no point of it lies farther than the
// tolerance from its chords.
#pragma once

#include "model/curves.h"

#include <vector>

namespace korvex {

// The points along `curve`, first and last exactly at its ends (a closed curve: the same point
// twice), the largest distance between the curve and the chords between consecutive points at
// most `tolerance` (drawing units, > 0), and no more points than that needs within a factor
// of about two. Straight edges keep their end points only.
std::vector<Point2> flatten(const Curve& curve, double tolerance);

} // namespace korvex
