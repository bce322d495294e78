// Going on with a stopped cut from one of its lines, and the dry run: the lines to stream.
#pragma once

#include "machine/machine_profile.h"
#include "machine/program_lines.h"
#include "machine/program_path.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// How far the wire may stand off the program's path and still be taken to stand on it: 1 mm, or
// 0.04 in for an inch profile.
double defaultResumeTolerance(const MachineProfile& profile);

// The distance between two wire positions: the larger of the two towers' distances.
double wireDistance(const AxisPosition& a, const AxisPosition& b);

// Where on a move from `from` to `to` the wire at `at` is nearest: the share of the move (0 at
// its start, 1 at its end), and the wire distance there, each tower's end at the same share.
struct NearestOnMove {
    double share = 0;
    double distance = 0;
};
NearestOnMove nearestOnMove(const AxisPosition& from, const AxisPosition& to,
                            const AxisPosition& at);

struct ResumePlan {
    std::vector<ProgramLine> lines; // everything to stream; added lines carry number 0
    std::size_t restFrom = 0;       // the index in `lines` where the program's own line N starts
    std::size_t stoodOn = 0;        // the file line of the move the wire stands on
    std::vector<std::string> steps; // what it will do, in plain words, one line each
};

// The lines that go on with `program` from its file line `fromLine`, the wire standing at
// `wireAt` (work position, profile units, Axis order): the program's state rebuilt at that line
// (units, absolute mode, the way back's feed mode, the heat on with its preheat dwell), the way
// back from where the wire stands along the program's own moves in reverse to the start of the
// line, each at the time the program took over that stretch, the modes the line expects, then
// the program from that line on.
//
// The wire stands on the move nearest it within `tolerance` (defaultResumeTolerance when none);
// where the path passes within 0.05 mm (0.002 in) of that distance more than once, on the
// earliest: going back over foam already cut is harmless, skipping a stretch leaves it uncut.
//
// Throws Error when `fromLine` is not a line the program sends, a line before it is one the path
// cannot follow, it is in the approach (before the first move with the heat on) or after the
// heat is turned off, the wire's position is not known or lies off the path, or the line lies
// ahead of the wire (past the move it stands on, or past the next when it is not at its end).
ResumePlan resumePlan(const std::vector<ProgramLine>& program, const MachineProfile& profile,
                      std::size_t fromLine, std::optional<AxisPosition> wireAt,
                      std::optional<double> tolerance = std::nullopt);

// The file line of the move the wire stands on, by the same rule; none when its position is not
// known or lies off the path.
std::optional<std::size_t> standingLine(const std::vector<ProgramLine>& program,
                                        const MachineProfile& profile,
                                        std::optional<AxisPosition> wireAt,
                                        std::optional<double> tolerance = std::nullopt);

// The same for a program's path already read (programPath): the index of the line in it.
std::optional<std::size_t> standingIndex(const std::vector<PathLine>& path,
                                         const MachineProfile& profile, const AxisPosition& wireAt,
                                         std::optional<double> tolerance = std::nullopt);

// The program with its heat lines left out (dwells stay, so travel keeps its timing). Throws
// Error("Line N (TEXT): ...") for a line that turns the heat on beside other words.
std::vector<ProgramLine> dryRunLines(const std::vector<ProgramLine>& program,
                                     const MachineProfile& profile);

} // namespace korvex
