// Any G-code program read into a toolpath: each move a step timed as the controller takes it.
#pragma once

#include "machine/machine_profile.h"
#include "model/vertex.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// A code the reader passed by because it moves nothing: a tool change, coolant that is not the
// heat, a pause, the program's end.
struct ProgramNote {
    std::size_t line = 0; // in the file, from 1
    std::string text;     // the line as sent, without comments
    std::string why;      // "a tool change (M6)"
    friend bool operator==(const ProgramNote&, const ProgramNote&) = default;
};

// How far a flattened arc's chords may leave the arc, machine units: below any foam cut's kerf
// and far below a tower's repeatability.
inline constexpr double kArcTolerance = 0.01;

// The program as a toolpath. Step 0 is where the wire is taken to stand before the program: the
// origin, as the controller's timing takes it. Every move after it is a step (an arc one step a
// chord), every dwell a step that does not move; the index vectors run beside the toolpath.
struct ReadProgram {
    TVertexArray toolpath; // drawing units: machine units / profile.scale; seconds per step
    std::vector<std::size_t> lineOf; // the file line of each step (0 for step 0)
    std::vector<bool> heatOn;        // per step: the heat is on while it runs
    std::vector<bool> rapid;         // per step: a G0
    // Per step: where it starts is known, every axis it moves having been given absolutely
    // before it. A move before that starts wherever the wire happens to stand.
    std::vector<bool> startKnown;
    std::vector<ProgramNote> passedBy;
    std::string source; // names the program in messages
};

// Reads `text` for a machine of `profile` (its axis letters, units, feed rule, dwell unit and
// heat codes). Throws Error beginning "SOURCE: Line N (TEXT): " for a word or code it cannot
// run (a probe, a canned cycle, machine coordinates, an unknown G or M code, a move with no
// feed, a wrong Marlin checksum, an arc whose centre does not fit), or the line's own refusals.
ReadProgram readProgram(std::string_view text, std::string_view source,
                        const MachineProfile& profile);

// The same for a file read with the one line reader; its errors name the file, and one over
// the size limit is refused with kProgramTooLarge.
ReadProgram readProgramFile(const std::string& path, const MachineProfile& profile);

} // namespace korvex
