// Strokes drawn over another outline: left out, so that only separate outlines remain to choose
// from.
#pragma once

#include "model/path.h"

#include <cstddef>
#include <vector>

namespace korvex {

// Piece p lies on outline o when p's extent lies within o's grown by `tolerance` and every
// point of p is within `tolerance` of o (its segments, and its last point on its own). Leaves
// out each path that lies on another, except that of two lying on each other the first is
// kept, and one lying only on paths already left out stays: a stroke over an outline is part
// of it, an outline drawn twice counts once. The rest keep their order. Returns how many were
// left out. Every path holds a point at least and `tolerance` is finite. The work grows with the
// paths' points and how crowded the drawing is around them, not with the square of the count.
std::size_t withoutStrokesOnOthers(std::vector<Path>& paths, double tolerance);

} // namespace korvex
