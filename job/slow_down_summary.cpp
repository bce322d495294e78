// The summary's line on the machine's own slow-downs: what they add and where the largest is.
#include "job/job_plan.h"

#include "job/job_keys.h"
#include "model/number_text.h"

#include <cstdint>

namespace korvex {

namespace {

// The part whose entry, cut or exit holds the step, or none for a travel between parts.
const PartPlan* partOfStep(const JobPlan& plan, std::size_t step) {
    for (const PartPlan& part : plan.parts)
        if (step >= part.entry && step <= part.exit)
            return &part;
    return nullptr;
}

// A calibration job's strip that holds the step, or none for a move between strips.
const StripPlan* stripOfStep(const JobPlan& plan, std::size_t step) {
    for (const StripPlan& strip : plan.strips)
        if (step >= strip.first && step <= strip.last)
            return &strip;
    return nullptr;
}

// How much wider a + b / v grows at a face whose speed falls by `factor`: b (f - 1) / v.
double widerKerf(const Job& job, const JobFace& face, double factor) {
    return face.speed > 0 ? job.setup.kerfB * (factor - 1) / face.speed : 0;
}

} // namespace

std::string slowDownText(const Job& job, const JobPlan& plan) {
    const SlowDowns& s = plan.slowDowns;
    if (s.slowed == 0)
        return "Machine slow-downs: none";
    const double designed = plan.totalTime - s.added;
    std::string t = "Machine slow-downs: " + integerText(static_cast<std::int64_t>(s.slowed)) +
                    (s.slowed == 1 ? " step" : " steps") + ", +" + fixedText(s.added, 1) + " s (" +
                    fixedText(designed > 0 ? 100 * s.added / designed : 0, 1) +
                    " %); the largest at step " +
                    integerText(static_cast<std::int64_t>(s.worstStep));
    const PartPlan* part = partOfStep(plan, s.worstStep);
    const StripPlan* strip = stripOfStep(plan, s.worstStep);
    t += part    ? " (" + part->title + ")"
         : strip ? " (Strip " + integerText(static_cast<std::int64_t>(strip->number)) + ")"
                 : std::string(" (a travel)");
    t += ", " + fixedText(s.worstFactor, 2) + " times as long";
    if (part && job.setup.kerfB > 0) {
        const bool panel = part->isPanel;
        const std::string mm = " " + std::string(unitText(KeyUnit::Length));
        t += ", its kerf " + fixedText(widerKerf(job, part->root(), s.worstFactor), 3) + mm +
             (panel ? " wider at the root, " : " wider at G, ") +
             fixedText(widerKerf(job, part->tip(), s.worstFactor), 3) + mm +
             (panel ? " at the tip" : " at D");
    }
    return t;
}

} // namespace korvex
