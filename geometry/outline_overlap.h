// Outline overlap: how much two closed outlines share, to tell whether two parts overlap.
#pragma once

#include "model/path.h"

#include <vector>

namespace korvex {

// The area (square drawing units) inside both closed outlines, each taken as closed whether or
// not it repeats its first point, either way round; 0 for outlines that only touch or are
// apart, or for one of fewer than three points. Throws Error for an outline beyond the range of
// the polygon arithmetic (points not finite, or farther than about 4.5e9 units out).
double overlapArea(const std::vector<Point2>& a, const std::vector<Point2>& b);

} // namespace korvex
