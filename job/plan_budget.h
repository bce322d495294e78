// A job's program held to what its machine keeps: steps joined within the job's tolerance where
// they are shorter than its acceleration keeps at speed or come faster than its controller reads
// them, and a job refused whose steps still come faster than that.
#pragma once

#include "job/job_plan.h"

#include <cstddef>

namespace korvex {

// How many steps a second the controller's acceleration keeps at the part's speed: a step of
// length L blends at full speed v when L >= v² / a (LinuxCNC's parabolic blends run at half the
// acceleration), that is, one of time T when T >= v / a.
double keptStepRate(const PartPlan& part, const MachineProfile& machine);

// A part's projected toolpath with its short steps joined within the job's tolerance: each step
// shorter in time than the acceleration keeps (keptStepRate) up to that time, then wherever the
// machine's controller would still fall behind its block rate (geometry/step_joining). `joined`
// counts the steps dropped. A part whose steps the controller keeps comes back as it was.
TVertexArray joinedForController(const TVertexArray& projected, const PartPlan& part,
                                 const MachineProfile& machine, const Job& job,
                                 std::size_t& joined);

// Throws Error naming the worst run of steps, and what to change, when the plan's program still
// comes faster than the controller reads it.
void checkBlockRate(const JobPlan& plan, const Job& job);

} // namespace korvex
