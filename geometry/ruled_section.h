// The section of a ruled solid: two outlines at two positions along the wire, point i of one
// joined to point i of the other by a straight line, as the wire sweeps between a part's faces.
#pragma once

#include "model/path.h"

#include <vector>

namespace korvex {

// The point at `position` on the straight line through a (at position pa) and b (at pb).
Point2 along(Point2 a, double pa, Point2 b, double pb, double position);

// The section at `position` of the solid ruled between `a` (at pa) and `b` (at pb), paired point
// by point (as many points in each).
std::vector<Point2> sectionAt(const std::vector<Point2>& a, double pa, const std::vector<Point2>& b,
                              double pb, double position);

} // namespace korvex
