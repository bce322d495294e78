// G-code for a machine profile: one G1 per step, timed exactly by inverse-time feed where the
// controller has it.
#pragma once

#include "machine/machine_profile.h"
#include "model/vertex.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvex {

struct GcodeOptions {
    std::string source;  // named in the header comment (the cut file's name)
    bool strict = false; // refuse steps faster than a tower may move, instead of slowing them
};

// What the export did to the toolpath's timing, for the operator.
struct GcodeSummary {
    std::size_t steps = 0;         // steps of the toolpath
    std::size_t moves = 0;         // steps written: a G1, or a G4 for a step that only waits
    double totalTime = 0;          // seconds of cutting, after retiming and slowing
    std::size_t leftOut = 0;       // steps with T = 0 and no movement
    std::size_t retimed = 0;       // steps with T = 0 and movement, timed at the top speed
    std::size_t slowed = 0;        // steps slowed to a tower's top speed
    std::size_t worstStep = 0;     // the most slowed step (index into the toolpath)
    double worstFactor = 1;        // how many times longer that step now takes
    std::size_t feedPerMinute = 0; // inverse-time steps written in G94 to escape a rate floor
};

// "Step N: ", the start of every message about one step of a toolpath.
std::string stepPrefix(std::size_t step);

// The one-line summary korvex-cli prints and the window shows.
std::string gcodeSummaryText(const GcodeSummary& summary);

struct GcodeProgram {
    std::string text;
    GcodeSummary summary;
};

// The whole program. Throws Error naming the step for a T that is negative, not a number or
// infinite, a position outside the travel limits (with the axis and the value), and, with
// `strict`, a step faster than a tower may move, all found before anything is written; and for
// a line longer than the controller takes.
GcodeProgram gcodeProgram(const TVertexArray& toolpath, const MachineProfile& profile,
                          const GcodeOptions& options);

// The first pass alone: every error of the toolpath against the profile, and the summary, with
// nothing written. Callers that name files in messages use it to tell a toolpath that cannot
// be cut from an output that cannot be written.
GcodeSummary checkGcode(const TVertexArray& toolpath, const MachineProfile& profile,
                        const GcodeOptions& options);

// Writes the same program straight into the file through the safe writer: on any error no file
// is left and an existing one is untouched.
GcodeSummary writeGcode(const std::string& path, const TVertexArray& toolpath,
                        const MachineProfile& profile, const GcodeOptions& options);

} // namespace korvex
