// Planning a job: each part placed on the machine, shaped, grown by its kerf, paired, led in and
// out, the parts linked in order, projected onto the tower planes, checked and timed.
#pragma once

#include "geometry/pairing.h"
#include "job/job.h"
#include "machine/gcode_writer.h"
#include "machine/kept_times.h"
#include "machine/machine_profile.h"
#include "materials/material.h"
#include "model/vertex.h"
#include "profiles/profile_import.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// One end face of a part, in machine x and y at its position along the wire.
struct JobFace {
    double position = 0;
    ProfileSideReport report; // what was read from its file
    Profile outline;          // the airfoil or outline placed, as designed
    Profile part;             // what is cut at this face: the outline, or a panel's core
    Path wire;                // where the wire runs: the part grown by half the kerf
    double speed = 0;         // the wire's mean speed across this face, drawing units per second
    double kerf = 0;          // the width the wire melts away at that speed
};

struct SpeedRange {
    double slowest = 0;
    double fastest = 0;
};

// One part as it is cut: a panel's half, or a shape.
struct PartPlan {
    std::size_t index = 0; // into Job::parts
    std::string title;     // "Part 2 \"inner\" (right)", as messages and the summary name it
    bool isPanel = true;
    Side half = Side::Left; // a panel's: Left or Right
    bool rootIsG = true;    // which face is the root (a shape's G face counts as its root)
    JobFace g;              // the face toward the G tower
    JobFace d;
    PairedProfiles paired; // the parts at both faces, paired: the solid the part is
    PairedProfiles wire;   // the grown faces, paired: what the wire follows
    // Steps of the job's toolpath: the entry (at the part's entry point), the cut round the part
    // from cutFirst to cutLast, and the exit back to the entry point.
    std::size_t entry = 0;
    std::size_t cutFirst = 0;
    std::size_t cutLast = 0;
    std::size_t exit = 0;
    double chordG = 0; // the part's chord carried out to each tower plane
    double chordD = 0;
    double time = 0;   // seconds, entry to exit
    SpeedRange speedG; // the wire ends' speeds at the towers over its cutting steps
    SpeedRange speedD;

    const JobFace& root() const { return rootIsG ? g : d; }
    const JobFace& tip() const { return rootIsG ? d : g; }
};

// One strip of a calibration job as it is cut.
struct StripPlan {
    std::size_t number = 0; // from 1, the top strip first
    double speed = 0;       // of its passes at both faces, drawing units per second
    StripLevels levels;
    std::size_t first = 0; // its steps: the lead-in to its upper pass to its notch's way out
    std::size_t last = 0;
    std::array<std::size_t, 2> passes{}; // the two steps through the block, upper then lower
    double time = 0;                     // seconds, first to last
};

struct JobPlan {
    std::vector<PartPlan> parts;
    std::vector<StripPlan> strips; // a calibration job's, which has no parts
    // At the tower planes: each part's entry, cut and exit, the travel from each part's exit to
    // the next part's entry between them. Step 0 is the first entry point, with no time.
    TVertexArray toolpath;
    double totalTime = 0; // seconds
    SpeedRange speedG;    // over every part's steps that move, the travels between left out
    SpeedRange speedD;
    MachineProfile machine;
    GcodeSummary machineCheck; // the toolpath against the machine, its acceleration included
    SlowDowns slowDowns;       // what the machine's own slow-downs added to the steps' times
    // The pairing's minimum step: the default, or longer where the machine's acceleration needs
    // longer steps at the towers' speeds.
    double minStep = 0;
    // Steps dropped where short ones were joined, within the job's tolerance, for what the
    // machine's acceleration keeps at speed and for its controller's block rate.
    std::size_t joinedSteps = 0;
    double accelerationStep = 0; // the step the acceleration asks for at the designed speeds
    // The library's material of the job's name (materials/material_library.h), where it has one.
    std::optional<Material> material;
    // What the material's measurements say of the plan (kerfGuards), one sentence each.
    std::vector<std::string> kerfGuards;
};

// A calibration job is planned as its strips (job/calibration_plan.h) instead of parts.
// A kerf this much wider than the job plans for cuts 0.1 mm deeper into the part at each side:
// about the scatter of the measured kerf itself and of a caliper on foam, so less stays hidden
// in what the fit cannot tell, and more shows as a step in the surface.
inline constexpr double kMostKerfWidening = 0.2; // mm

// The guards of a plan whose material has a fit with a speed range: each part's face whose
// speeds over its cut's moves, as designed, reach outside the speeds the material was measured
// at; and each part's dwells in the foam (a + b / v grows without bound as the wire stands)
// and the machine's slow-downs that widen a face's kerf, by the job's b, more than
// kMostKerfWidening. `designed` is the toolpath as timed before the machine's slow-downs.
std::vector<std::string> kerfGuards(const Job& job, const JobPlan& plan,
                                    const TVertexArray& designed);

// Reads the profiles and the machine and plans the cut. Throws Error for a job that cannot be
// cut, naming the part: a value out of range (JobValueError), a profile or machine file at fault
// (named), profiles that do not pair, a core that cannot be shaped, an entry, exit or travel that
// crosses a part, a wire that leaves the block or runs through another part, parts that overlap,
// a step beyond the machine's travel or speed (naming the step and what it exceeds), steps that
// come faster than the controller reads them even when joined within the job's tolerance.
JobPlan planJob(const Job& job);

// A job and the plan made from it.
struct PlannedJob {
    Job job;
    JobPlan plan;
};

// The job for one side of the wing: every panel cut `both` made `Left`; for `Right`, the whole
// job mirrored about the middle between the towers (block, panels and shapes), so that its
// program is the left one with the towers exchanged.
Job sideOfJob(const Job& job, Side side);

// Whether the job's block holds one side of the wing at a time: the right half of a panel cut
// `both` has a face outside it, as the left half's block leaves no room for its mirror image.
// Such a job cannot be planned whole; each side's job (sideOfJob) is its own program.
bool blockHoldsOneSide(const Job& job);

// The lines korvex-cli prints and the dialog shows: one block per part (its files, placement,
// chords at the towers, kerfs, steps and time), then the job's steps, total time, the towers'
// slowest and fastest speeds, the acceleration each axis needs and, when some steps are too
// short for the machine's, how many and how long it takes.
std::string jobSummaryText(const Job& job, const JobPlan& plan,
                           UnitAdvice advice = chooseUnitInForm);

// The header comment's words on a job's program (GcodeOptions): the speed and the face it is
// measured at (a calibration's speeds strip by strip), the material and its kerf at that speed, and
// for one side's program of a wing cut on both sides (`side` Left or Right; Both for the whole job)
// that side.
void describeJob(GcodeOptions& options, const Job& job, Side side = Side::Both);

// "Tower speeds: G 1.98 to 3.34 mm/s, D 0.8 to 2.66 mm/s": the wire ends' slowest and fastest
// speeds at the two towers, as a job's and a calibration's summaries give them.
std::string towerSpeedsText(const JobPlan& plan);

// The summary's line on the library's material: the kerf it gives and the speeds it was
// measured at, or the job's kerf where that differs (the one used); then the kerf guards. Empty
// where the library lacks the material, and for a starting material used as it is (each part's
// kerf line marks it uncalibrated).
std::string materialText(const Job& job, const JobPlan& plan);

// "Machine slow-downs: N steps, +S s (P %); the largest at step K (its part, or a travel), F
// times as long, its kerf W wider at the root, W at the tip": what slowing where the machine
// slows adds to the designed time, and how much wider the kerf model a + b / v predicts where
// the wire slows most; "Machine slow-downs: none" when nothing slows.
std::string slowDownText(const Job& job, const JobPlan& plan);

} // namespace korvex
