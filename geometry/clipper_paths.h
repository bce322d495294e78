// Drawing paths to and from Clipper's integer polygons: the one scale and conversion every
// polygon operation of geometry/ uses (an internal header: it includes Clipper's).
#pragma once

#include "model/path.h"

#include <polyclipping/clipper.hpp>

#include <vector>

namespace korvex::clipper {

// Clipper works in integers. A millionth of a drawing unit (a nanometre when drawing in
// millimetres) is far finer than any wire or machine can follow, so rounding to it loses
// nothing, while the coordinates still fit comfortably in Clipper's 64-bit range.
inline constexpr double kScale = 1e6;

// Scaled coordinates are kept below 2^52 so that every integer Clipper makes is exactly a double
// and arithmetic on them in doubles does not round them; that allows about 4.5e9 drawing units,
// and Clipper's own limit (2^62) is far beyond it.
inline constexpr double kMaxScaled = 4503599627370496.0; // 2^52

// Whether every point, grown by `margin` drawing units, stays within kMaxScaled once scaled
// (false for points that are not finite).
bool fits(const std::vector<Point2>& points, double margin);

ClipperLib::IntPoint toClipper(Point2 p);
Point2 fromClipper(const ClipperLib::IntPoint& p);

// The points as a polygon: a repeated closing point is dropped, since Clipper closes polygons
// itself and the repeat would be an edge of length 0.
ClipperLib::Path toClipper(const std::vector<Point2>& points);
inline ClipperLib::Path toClipper(const Path& path) {
    return toClipper(path.points);
}

// The polygon's points in drawing units, in Clipper's order, not closed.
std::vector<Point2> fromClipper(const ClipperLib::Path& path);

} // namespace korvex::clipper
