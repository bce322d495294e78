// Planning a job: the panel placed on the machine, grown by its kerf, paired, led in and out,
// projected onto the tower planes, timed and checked against the block and the machine.
#pragma once

#include "geometry/pairing.h"
#include "job/job.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "model/vertex.h"
#include "profiles/profile_import.h"

#include <cstddef>
#include <string>

namespace korvex {

// One end face of the panel, in machine x and y at its position along the wire.
struct JobFace {
    double position = 0;
    ProfileSideReport report; // what was read from its file
    Profile part;             // the airfoil placed: the part's outline at this face
    Path wire;                // where the wire runs: the outline grown by half the kerf
    double speed = 0;         // the wire's mean speed across this face, drawing units per second
    double kerf = 0;          // the width the wire melts away at that speed
};

struct SpeedRange {
    double slowest = 0;
    double fastest = 0;
};

struct JobPlan {
    JobFace root;
    JobFace tip;
    // At the tower planes: the entry (its first step the starting point, with no time), the cut
    // round the profile from step cutFirst to step cutLast, and the exit back to the start.
    TVertexArray toolpath;
    std::size_t cutFirst = 0;
    std::size_t cutLast = 0;
    double chordG = 0; // the part's chord carried out to each tower plane
    double chordD = 0;
    double totalTime = 0; // seconds
    SpeedRange speedG;    // the wire ends' speeds at the towers over the steps that move
    SpeedRange speedD;
    MachineProfile machine;
    GcodeSummary machineCheck; // the toolpath against the machine, its acceleration included
    // The pairing's minimum step: the default, or longer where the machine's acceleration needs
    // longer steps at the towers' speeds.
    double minStep = 0;
};

// Reads the profiles and the machine and plans the cut. Throws Error for a job that cannot be
// cut: a value out of range (JobValueError), a profile or machine file at fault (named), profiles
// that do not pair, an entry that crosses the part, a wire that leaves the block, a step beyond
// the machine's travel or speed (naming the step and what it exceeds).
JobPlan planJob(const Job& job);

// The lines korvex-cli prints and the dialog shows: the chords at the towers, the kerfs, the
// steps, the total time, the towers' slowest and fastest speeds, the acceleration each axis
// needs and, when some steps are too short for the machine's, how many and how long it takes.
std::string jobSummaryText(const Job& job, const JobPlan& plan);

} // namespace korvex
