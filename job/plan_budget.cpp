// Joining a job's steps for its machine's acceleration and its controller's block rate, and the
// refusal where that is not enough.
#include "job/plan_budget.h"

#include "geometry/step_joining.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvex {

double keptStepRate(const PartPlan& part, const MachineProfile& machine) {
    const double share = machine.blending == Blending::XyzOnly ? 0.5 : 1;
    const double least =
        *std::min_element(machine.acceleration.begin(), machine.acceleration.end());
    // The faces' speeds stand for the towers', which a part spanning most of the wire repeats.
    const double speed = std::max(part.g.speed, part.d.speed);
    const double rate = share * least / machine.scale / speed / 2;
    return std::isfinite(rate) && rate > 0 ? rate : std::numeric_limits<double>::infinity();
}

TVertexArray joinedForController(const TVertexArray& projected, const PartPlan& part,
                                 const MachineProfile& machine, const Job& job,
                                 std::size_t& joined) {
    TVertexArray out = projected;
    const double kept = keptStepRate(part, machine);
    if (std::isfinite(kept)) {
        JoinedToolpath j = joinedSteps(
            out, {.tolerance = job.setup.tolerance, .blocksPerSecond = kept, .everyStep = true});
        joined += j.joined;
        out = std::move(j.toolpath);
    }
    JoinedToolpath j = joinedSteps(
        out, {.tolerance = job.setup.tolerance, .blocksPerSecond = machine.blocksPerSecond});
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
