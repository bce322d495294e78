// Airfoil coordinate files (.dat): Selig and Lednicer.
#pragma once

#include "files/line_reader.h"
#include "model/path.h"

#include <string>

namespace korvex {

enum class AirfoilFormat { Selig, Lednicer };

struct Airfoil {
    std::string name; // the first line, trimmed
    AirfoilFormat format = AirfoilFormat::Selig;
    // In Selig order whatever the file's format: from the trailing edge over the upper side to
    // the leading edge and back along the lower side, in chord units as the file gives them.
    // trailingEdge is 0; the leading edge is left for geometry/chord's withLeadingEdge to find.
    // A trailing edge whose two points coincide makes a closed path.
    Profile profile;
};

// Selig: a name line, then "x y" lines. Lednicer: a name line, a line with the two point
// counts (as reals, e.g. "17. 17."), then the upper side and the lower side, each from the
// leading edge, blank lines between. Detected from the second line. Anything else throws Error
// naming the line that does not fit (its number and text), as does a line of coordinates past
// the millionth.
Airfoil readAirfoil(const std::string& path);
Airfoil readAirfoil(LineReader& lines);

} // namespace korvex
