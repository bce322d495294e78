// What a read program will do on a machine: its times, its towers' speeds and travel, and the
// steps the machine cannot keep, each named by its program line.
#pragma once

#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "machine/program_reader.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// The foam block as a box in drawing units: x from..to, y bottom..top, on both faces. With the
// towers' distance (a job's), the faces lie along the wire from the D tower (at 0) at dFace and
// gFace, and the wire is judged where it crosses them; without, at the towers themselves.
struct Block {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    double dFace = 0, gFace = 0, gTower = 0;
};

// One finding about one step, named by its program line.
struct ProgramFinding {
    std::size_t step = 0;
    std::size_t line = 0;
    std::string what;
};

struct ProgramReport {
    std::size_t moves = 0;                      // steps that move (arcs count a step a chord)
    std::size_t dwells = 0;                     // steps that only wait
    double totalTime = 0;                       // seconds, every step
    double cuttingTime = 0;                     // seconds of feed moves (not G0)
    double heatOnTime = 0;                      // seconds with the heat on
    std::array<double, 2> slowest{}, fastest{}; // each tower's speed over its moving steps,
                                                // machine units per minute
    std::array<AxisRange, 4> extent{};          // machine units, Axis order
    std::vector<std::string> outsideTravel;     // "U from -3 to 500, travel 0 to 480"
    std::vector<ProgramFinding> heatOffInBlock; // heat-off moves where the wire is in the block
    std::vector<ProgramFinding> tooFast;        // faster than a tower's top speed
    std::vector<ProgramFinding> passedBy;       // codes that move nothing, what each is
    GcodeSummary machine;           // the machine's checks of the toolpath: acceleration and blocks
    std::size_t tooShortLine = 0;   // the program line of the worst step too short, if any
    std::size_t blockFirstLine = 0; // the lines of the busiest stretch of blocks
    std::size_t blockLastLine = 0;
    Units units = Units::Millimetres;
};

// Judges `program` against `profile`; with a block, every move with the heat off whose wire
// end passes inside it (on either face) is a finding.
ProgramReport reportProgram(const ReadProgram& program, const MachineProfile& profile,
                            std::optional<Block> block);

// The report as korvex-cli prints it and the window shows it, one finding a line.
std::string reportText(const ProgramReport& report);

} // namespace korvex
