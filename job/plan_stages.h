// The named stages of planning a job, in the order planJob runs them; each takes what the ones
// before made, so each can be tested on its own. The checks follow them (job/plan_checks.h).
#pragma once

#include "job/job_plan.h"

#include <string>
#include <vector>

namespace korvex {

// Place: every part's faces read and set on the machine, a panel cut `both` as its left half and
// then its right. Panels are scaled, swept and twisted (geometry/placement) and shifted to their
// leading edge's position; shapes keep their own coordinates plus the offset. `part` and `outline`
// are both the placed outline.
std::vector<PartPlan> placeParts(const Job& job);

// Shape: a panel's core at each face, the airfoil shrunk by its sheeting, trimmed at its edges
// and slotted for its spars, in that order. Shapes are cut as drawn.
void shapeCore(PartPlan& part, const Job& job);

// Pair: the parts at both faces paired step by step, into `part.paired`.
void pairFaces(PartPlan& part, const Job& job, double minStep);

// Grow: each face's speed (its length over the part's time at the job's speed), its kerf at that
// speed, the wire path grown by half of it, and the grown faces paired into `part.wire`.
void growByKerf(PartPlan& part, const Job& job, double minStep);

// Lead in and out: the part's steps at its faces, from its entry point round the wire path and
// back out to it; refused when the way in or out runs through the part.
PairedProfiles leadInOut(const PartPlan& part, const Job& job);

// Project: the led part's steps carried out to the tower planes and timed at the job's speed.
TVertexArray projectPart(const PartPlan& part, const PairedProfiles& led, const Job& job);

// Link: the parts' toolpaths one after the other, each part's exit joined to the next one's
// entry by a travel at the machine's travel feed; records each part's steps.
TVertexArray linkParts(std::vector<PartPlan>& parts, const std::vector<TVertexArray>& projected,
                       const MachineProfile& machine);

// Time: the total time, each part's time and chords at the towers, the towers' speeds.
void timePlan(JobPlan& plan, const Job& job);

// A point as the messages of the stages and the checks write it: "(12.500, -3.000)".
std::string pointText(Point2 p);

// Runs one of a part's stages: its failures name the part, and a file they name is one the part
// reads; a value out of range names its key already.
template <class F> auto forPart(const PartPlan& part, F stage) {
    try {
        return stage();
    } catch (const JobValueError&) {
        throw;
    } catch (Error& e) {
        e.changePlace([](Place& p) { p.fileOfPart = !p.file.empty(); });
        e.withPlace({.partTitle = part.title});
        throw;
    }
}

} // namespace korvex
