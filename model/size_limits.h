// The sizes and speeds the program computes with: outside them lengths, arc-length fractions and
// times stop being finite and distinct, so every reader refuses them before any geometry runs.
#pragma once

#include "model/number_text.h"

#include <cmath>
#include <string>

namespace korvex {

// The largest coordinate, chord, span or position, in millimetres (or a file's own units before
// they are applied): a kilometre, far beyond any foam cutter. Within it a squared length stays
// near 1e12 and the arc length summed over the millions of points a profile may hold below 1e13,
// where a double still resolves a hundredth of a millimetre: every step along a profile moves
// its arc-length fraction, and no sum overflows.
inline constexpr double kLargestLength = 1e6;

// The smallest outline a wire cuts, in millimetres across: a micrometre, far below any kerf.
// Below it lengths underflow toward nothing and every step would take no time.
inline constexpr double kSmallestSize = 1e-3;

// Cutting speeds, millimetres per second: a micrometre a second (a metre then takes eleven
// days) to a kilometre a second. Every time a length within kLargestLength takes at such a
// speed is finite, and above the smallest a controller writes.
inline constexpr double kSlowestSpeed = 1e-3;
inline constexpr double kFastestSpeed = 1e6;

// Written so that NaN fails.
inline bool withinLargestLength(double value) {
    return std::abs(value) <= kLargestLength;
}

// "1E16 is beyond the largest coordinate, ±1000000": what a reader says after the place.
inline std::string beyondLargestLengthText(double value) {
    return numberText(value) + " is beyond the largest coordinate, ±" + numberText(kLargestLength);
}

} // namespace korvex
