// Joining a job's steps for its controller's block rate, and the refusal where that is not enough.
#include "job/plan_budget.h"

#include "geometry/step_joining.h"
#include "model/error.h"
#include "model/number_text.h"

namespace korvex {

TVertexArray joinedForController(const TVertexArray& projected, const MachineProfile& machine,
                                 const Job& job, std::size_t& joined) {
    JoinedToolpath j = joinedSteps(
        projected, {.tolerance = job.setup.tolerance, .blocksPerSecond = machine.blocksPerSecond});
    joined += j.joined;
    return std::move(j.toolpath);
}

void checkBlockRate(const JobPlan& plan, const Job& job) {
    const BlockBudget& blocks = plan.machineCheck.blocks;
    if (!blocks.over)
        return;
    throw Error(blockStretchText(blocks, true) + ", with steps joined within a tolerance of " +
                numberText(job.setup.tolerance) + ": cut slower or allow a larger tolerance");
}

} // namespace korvex
