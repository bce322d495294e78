// The toolpath: one step record per move of the wire, in cutting order.
#pragma once

#include "model/large_allocator.h"

#include <vector>

namespace korvex {

// One step: the duration of the move that ends here, then both wire ends' positions.
struct TVertex {
    double T = 0;  // seconds
    double XG = 0; // left tower, drawing units
    double YG = 0;
    double XD = 0; // right tower, drawing units
    double YD = 0;
};

// The shortest move a step makes at either tower or either face, drawing units: a step shorter
// at all four is rounding noise that no written program shows (its positions are the same to
// the decimals it writes) and that a G-code writer can only turn into a dwell.
inline constexpr double kShortestMove = 1e-4;

// Zero-based; new steps are all zeros. Indexes are 32-bit in the window's handlers.
using TVertexArray = std::vector<TVertex, LargeAllocator<TVertex>>;

} // namespace korvex
