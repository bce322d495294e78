// A job's program held to its controller's block rate: steps joined within the job's tolerance,
// and a job refused whose steps still come faster than the controller reads them.
#pragma once

#include "job/job_plan.h"

#include <cstddef>

namespace korvex {

// A part's projected toolpath with its short steps joined within the job's tolerance where the
// machine's controller would fall behind (geometry/step_joining); `joined` counts the steps
// dropped. A part whose steps the controller keeps up with comes back as it was.
TVertexArray joinedForController(const TVertexArray& projected, const MachineProfile& machine,
                                 const Job& job, std::size_t& joined);

// Throws Error naming the worst run of steps, and what to change, when the plan's program still
// comes faster than the controller reads it.
void checkBlockRate(const JobPlan& plan, const Job& job);

} // namespace korvex
