// The modal state of a streamed program and where the wire stands before each of its lines: what
// resuming a stopped cut and a dry run read a program with.
#pragma once

#include "machine/gcode_modes.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace korvex {

// A position of the four wire-end axes in work coordinates, profile units, Axis order.
using AxisPosition = std::array<double, 4>;

enum class Motion { Rapid, Feed, Other }; // G0, G1, anything else (no move to follow)

// The modes and the position a program has set before one of its lines.
// Its units, distance and feed modes are every reader's (GcodeModes); the units are the
// profile's until the program sets them.
struct PathState : GcodeModes {
    Motion motion = Motion::Rapid; // grbl and Marlin start in G0
    bool heatOn = false;
    std::string heatOnText;      // the line that turned the heat on, while it is on
    std::string preheatText;     // the last dwell between that line and the next move, if any
    double preheatSeconds = 0;   // that dwell's
    AxisPosition at{};           // in the profile's units, whatever G20 / G21 say
    std::array<bool, 4> given{}; // each axis has been given absolutely

    bool known() const { return given[0] && given[1] && given[2] && given[3]; }
};

// How a line touches the heat.
enum class HeatWord { None, On, Off };

struct PathLine {
    PathState before;
    bool moves = false; // a G0 or G1 with axis words
    AxisPosition to{};  // where a move ends, profile units
    HeatWord heat = HeatWord::None;
    bool heatOnly = false;     // the line has nothing but its heat words (and a line number)
    bool feedModeWord = false; // the line writes G93 or G94
    bool feedWord = false;     // the line writes F
    // Why a resume cannot follow the line ("an arc"), empty when it can.
    std::string unfollowable;
};

// The state before each line of `program` and each move's end, one PathLine per ProgramLine.
// A line it cannot follow (an arc, G92, G10, G28/G30, G53, a work coordinate system, a probe, a
// canned cycle, a G or M code it does not know, a grbl system command) is marked and leaves the
// position unknown. Throws Error("Line N: ...") for a word that is not a number.
std::vector<PathLine> programPath(const std::vector<ProgramLine>& program,
                                  const MachineProfile& profile);

// "Line 57 (G2 X1 Y2 I3 J4)": a line as messages about it name it, its text cut at 40 characters.
std::string namedLine(const ProgramLine& line);

// "Line 57 (G2 X1 Y2 I3 J4): an arc; a resume cannot follow it": why a resume past `line` is
// refused, for a line marked unfollowable.
std::string unfollowableText(const ProgramLine& line, const PathLine& path);

} // namespace korvex
