// G-code for a machine profile: one G1 per step, timed exactly by inverse-time feed where the
// controller has it.
#pragma once

#include "machine/block_budget.h"
#include "machine/machine_profile.h"
#include "model/vertex.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace korvex {

class SafeFileWriter;

struct GcodeOptions {
    std::string source = {}; // named in the header comment (the cut file's name)
    bool strict = false;     // refuse steps faster than a tower may move, instead of slowing them
    // Refuse a step too short for the machine's acceleration, instead of counting it.
    bool strictAcceleration = false;
    // A program read from G-code keeps its own heat: whether it is on over each step, beside the
    // toolpath. The heat lines then go where it changes and the program's own dwells stand for
    // the preheat. Empty: the heat comes on after the approach, with the profile's preheat, and
    // stays on to the end.
    std::vector<bool> heat = {};
    // What else the header comment tells the operator, each line left out when empty: the side
    // of a job cut on each side ("left"), the speed and where it is measured ("3 mm/s at the
    // root face"), the material and its kerf, and the day it was written (YYYY-MM-DD, given by
    // the caller so that the same toolpath always makes the same program).
    std::string side = {};
    std::string speed = {};
    std::string material = {};
    std::string date = {};
};

// Steps that start from rest or stop at their end, held to the profile's acceleration: the first
// move and the first after a dwell, the last before a dwell and the last of all (stepMotions in
// machine/kept_times, where exact stop, G61, brings every move to rest). Over an axis's
// travel d in the step's time T, such a step needs 2d/T² there: starting from rest (or coming to
// rest) the least acceleration that covers d in T is a steady one over the whole step. Each axis
// is held to its own acceleration; where they are equal, the axis that moves most decides.
struct AccelerationCheck {
    std::size_t checked = 0;        // steps that start from rest or stop at their end
    std::size_t tooShort = 0;       // of them, steps that need more than an axis has
    std::size_t worstStep = 0;      // the step that needs the most times an axis's acceleration
    char worstAxis = 0;             // that axis's letter
    double worstNeed = 0;           // what the step needs there, machine units per second²
    double worstLimit = 0;          // the axis's acceleration
    std::array<double, 4> needed{}; // the most each axis needs over the program, in Axis order
    // Seconds the controller takes over the program's steps: each step too short takes
    // sqrt(2d/a) on its slowest axis instead of its time.
    double controllerTime = 0;
    Units units = Units::Millimetres; // of the accelerations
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
    AccelerationCheck acceleration;
    BlockBudget blocks; // the program's blocks against how many a second the controller reads
};

// "Step N: ", the start of every message about one step of a toolpath.
std::string stepPrefix(std::size_t step);

// The one-line summary korvex-cli prints and the window shows. A program whose every step keeps
// its time at the machine's acceleration adds nothing about it.
std::string gcodeSummaryText(const GcodeSummary& summary);

// What each axis needs against what it has, then, when some steps are too short, how many, the
// worst and the time the controller takes: the lines a job's summary ends with.
std::string accelerationLines(const GcodeSummary& summary, const MachineProfile& profile);

// An acceleration's number as the summaries and messages give it ("312.5"), and its unit.
std::string accelerationText(double value);
std::string accelerationUnit(Units units);

// The decimals a feed is written with: twelve significant digits, so that 60 / F gives back a
// move's time to better than 1e-11, and the digits times their power of ten stay below 2^40,
// where the fixed-point writer is fast.
int feedDecimals(double feed);

// A dwell's P word in the profile's unit: seconds as exact as a feed, or whole milliseconds.
std::string dwellText(const MachineProfile& profile, double seconds);

// The profile's heat-on line with its power written in: what the program and a heat test send.
std::string heatOnLine(const MachineProfile& profile);

// The header comment's words on the heat lines: "M3 S100 turns the wire's heat on, M5 off".
std::string heatLinesText(const MachineProfile& profile);

struct GcodeProgram {
    std::string text;
    GcodeSummary summary;
};

// The whole program. Throws Error naming the step for a T that is negative, not a number or
// infinite, a position outside the travel limits (with the axis and the value), with `strict` a
// step faster than a tower may move, and with `strictAcceleration` a step too short for an
// axis's acceleration (with the axis, what it needs and what it has), all found before anything
// is written; and for a line longer than the controller takes.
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

// The same into a writer the caller commits, so that several files are saved all or none.
GcodeSummary writeGcode(SafeFileWriter& file, const TVertexArray& toolpath,
                        const MachineProfile& profile, const GcodeOptions& options);

} // namespace korvex
