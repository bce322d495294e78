// Planning a job, from the profile files to a checked toolpath at the tower planes: the stages
// in their order, run again with longer steps where the machine's acceleration needs them.
#include "job/job_plan.h"

#include "job/calibration_plan.h"
#include "job/plan_budget.h"
#include "job/plan_checks.h"
#include "job/plan_stages.h"
#include "materials/material_library.h"

#include <algorithm>

namespace korvex {
namespace {

// The step the machine's acceleration asks for at the towers' top speeds, 2 v^2 / a. Pairing
// measures steps at the faces, whose travel the towers repeat nearly unchanged when the part
// spans most of the wire; the check after planning reports whatever still comes out short.
double stepForAcceleration(const JobPlan& plan) {
    return std::max(shortestKeptMove(plan.machine, Axis::XG, Axis::YG, plan.speedG.fastest),
                    shortestKeptMove(plan.machine, Axis::XD, Axis::YD, plan.speedD.fastest));
}

// Every stage after placing, with `minStep` for the pairing; the checks are the caller's, run
// on the plan it keeps.
JobPlan planned(const Job& job, const std::vector<PartPlan>& placed, const MachineProfile& machine,
                const std::optional<Material>& material, double minStep) {
    JobPlan plan;
    plan.machine = machine;
    plan.material = material;
    plan.minStep = minStep;
    plan.parts = placed;
    std::vector<TVertexArray> projected;
    for (PartPlan& part : plan.parts) {
        forPart(part, [&] {
            shapeCore(part, job);
            pairFaces(part, job, minStep);
            growByKerf(part, job, minStep);
            projected.push_back(joinedForController(projectPart(part, leadInOut(part, job), job),
                                                    part, machine, job, plan.joinedSteps));
        });
    }
    plan.toolpath = linkParts(plan.parts, projected, machine);
    // The pairing's step follows the speeds the job asks for; the machine's own slow-downs
    // then only lengthen the times of the steps it pairs.
    timePlan(plan, job);
    plan.accelerationStep = stepForAcceleration(plan);
    const TVertexArray designed = plan.toolpath;
    plan.slowDowns = keepTimes(plan.toolpath, machine);
    timePlan(plan, job);
    plan.kerfGuards = kerfGuards(job, plan, designed);
    return plan;
}

} // namespace

JobPlan planJob(const Job& job) {
    checkJob(job);
    const MachineProfile machine = namedMachineProfile(job.setup.machine);
    if (job.calibration)
        return planCalibration(job, machine);
    const std::optional<Material> material =
        job.setup.material.empty() ? std::nullopt : findMaterial(job.setup.material);
    const std::vector<PartPlan> placed = placeParts(job);
    // Short steps are the ones a controller cannot keep in time: once planned, the towers'
    // speeds tell how long a step must be, and vertices closer than that are paired anew.
    JobPlan plan = planned(job, placed, machine, material, kDefaultMinStep);
    const double needed = plan.accelerationStep;
    if (needed > plan.minStep)
        plan = planned(job, placed, machine, material, needed);
    // A job is judged on the plan it writes, not on a first pairing it does not keep.
    plan.machineCheck = checkPlan(plan, job);
    checkBlockRate(plan, job);
    return plan;
}

bool blockHoldsOneSide(const Job& job) {
    const JobSetup& s = job.setup;
    return std::any_of(job.parts.begin(), job.parts.end(), [&](const JobPart& part) {
        const auto* panel = std::get_if<PanelPart>(&part.kind);
        if (!panel || panel->side != Side::Both)
            return false;
        PanelPart right = *panel;
        right.rootFace = s.gTower - panel->rootFace;
        return !outsideBlockText(right.rootFace, s.block).empty() ||
               !outsideBlockText(tipFace(right, rootTowerOf(Side::Right)), s.block).empty();
    });
}

Job sideOfJob(const Job& job, Side side) {
    Job out = job;
    for (JobPart& part : out.parts)
        if (auto* panel = std::get_if<PanelPart>(&part.kind); panel && panel->side == Side::Both)
            panel->side = Side::Left;
    if (side != Side::Right)
        return out;
    const double gTower = job.setup.gTower;
    JobBlock& b = out.setup.block;
    b = {.dFace = gTower - b.gFace,
         .gFace = gTower - b.dFace,
         .front = b.front,
         .back = b.back,
         .bottom = b.bottom,
         .height = b.height};
    for (JobPart& part : out.parts)
        part = mirroredPart(part, gTower);
    return out;
}

} // namespace korvex
