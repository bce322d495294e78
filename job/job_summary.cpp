// The summary of a planned job: what korvex-cli prints and the job dialog shows.
#include "job/job_plan.h"

#include "job/calibration_plan.h"
#include "job/job_keys.h"
#include "model/number_text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvex {

namespace {

// A length or a speed with the unit the job's keys give it: "273.37 mm", "3 mm/s".
std::string lengthText(const std::string& number) {
    return number + " " + std::string(unitText(KeyUnit::Length));
}

// The caller formats the number, so it chooses the decimals, and a whole list can share one unit:
// "3, 4" becomes "3, 4 mm/s".
std::string speedText(const std::string& number) {
    return number + " " + std::string(unitText(KeyUnit::Speed));
}

// A cut along the chord as the summary gives it: "6 mm", "5%".
std::string cutText(const ChordLength& cut) {
    // A percentage brings its own sign from chordLengthText, so only an absolute cut is given the
    // length unit.
    return cut.percent ? chordLengthText(cut) : lengthText(chordLengthText(cut));
}

// "  Core: sheeting 1.5 top, 1 bottom; leading edge cut 6, trailing edge cut 5%; 2 spar
// slots", or nothing for a panel cut whole.
std::string coreText(const PanelPart& panel) {
    std::vector<std::string> items;
    // Sheeting on one side alone still prints both values, the bare side as zero.
    if (panel.sheetingTop > 0 || panel.sheetingBottom > 0)
        items.push_back("sheeting " + lengthText(numberText(panel.sheetingTop)) + " top, " +
                        lengthText(numberText(panel.sheetingBottom)) + " bottom");
    // The two edge cuts are joined by a comma into one item, since semicolons separate the items
    // of the finished line.
    std::string cuts;
    if (panel.leCut.value > 0)
        cuts = "leading edge cut " + cutText(panel.leCut);
    if (panel.teCut.value > 0)
        cuts +=
            (cuts.empty() ? "" : ", ") + std::string("trailing edge cut ") + cutText(panel.teCut);
    if (!cuts.empty())
        items.push_back(cuts);
    if (!panel.slots.empty())
        items.push_back(integerText(static_cast<std::int64_t>(panel.slots.size())) +
                        (panel.slots.size() == 1 ? " spar slot" : " spar slots"));
    // The first item finds the text empty and brings the "Core" heading; later ones bring a
    // semicolon. The line break is added only when there was an item, so the caller can append the
    // result without testing it.
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "  Core: " : "; ") + item;
    return text.empty() ? text : text + "\n";
}

} // namespace

namespace {

// Where the job's speed is measured, as the header names it: a job of shapes alone has G and D
// faces, whose G face counts as the root.
std::string speedFaceText(const Job& job) {
    // A single panel among the parts is enough to switch the wording to root and tip.
    const bool shapes = std::all_of(job.parts.begin(), job.parts.end(), [](const JobPart& part) {
        return std::holds_alternative<ShapePart>(part.kind);
    });
    switch (job.setup.speedAt) {
    case SpeedFace::Root:
        return shapes ? "the G face" : "the root face";
    case SpeedFace::Tip:
        return shapes ? "the D face" : "the tip face";
    case SpeedFace::Faster:
        break;
    }
    return "whichever face moves farther";
}

std::string kerfText(const Job& job) {
    const JobSetup& s = job.setup;
    // Without the speed term the kerf is the same at every speed, so it is given as a plain length
    // and the division by speed below is not reached.
    if (s.kerfB == 0)
        return lengthText(numberText(s.kerfA));
    const std::string model = numberText(s.kerfA) + " + " + numberText(s.kerfB) + " / speed";
    // A calibration's strips each have their own speed, so its kerf is the model alone.
    if (job.calibration)
        return model;
    // The model is followed by its value at the job's speed: kerfA 0.5, kerfB 1 and speed 3 give
    // "0.5 + 1 / speed: 0.833 mm at 3 mm/s". The speed must not be zero here.
    return model + ": " + lengthText(fixedText(s.kerfA + s.kerfB / s.speed, 3)) + " at " +
           speedText(numberText(s.speed));
}

} // namespace

// Sets only the speed, material and side of `options` and leaves its other fields as they were. It
// works from the job alone, without a plan, so the kerf named is the one in the job's setup, not a
// library fit.
void describeJob(GcodeOptions& options, const Job& job, Side side) {
    if (job.calibration) {
        std::string speeds;
        for (const double speed : job.calibration->speeds)
            speeds += (speeds.empty() ? "" : ", ") + numberText(speed);
        options.speed = "strip by strip, " + speedText(speeds);
    } else {
        options.speed = speedText(numberText(job.setup.speed)) + " at " + speedFaceText(job);
    }
    options.material =
        (job.setup.material.empty() ? std::string("not named") : job.setup.material) + ", kerf " +
        kerfText(job);
    // The whole job leaves the side empty.
    options.side = side == Side::Left ? "left" : side == Side::Right ? "right" : "";
}

std::string towerSpeedsText(const JobPlan& plan) {
    const auto speeds = [](const SpeedRange& r) {
        return fixedText(r.slowest, 2) + " to " + speedText(fixedText(r.fastest, 2));
    };
    return "Tower speeds: G " + speeds(plan.speedG) + ", D " + speeds(plan.speedD);
}

// Builds the text from top to bottom: a block per part in plan order, then the totals and the
// machine's lines, then the material's. `job` must be the one `plan` was made from, because each
// part looks up its source by index.
std::string jobSummaryText(const Job& job, const JobPlan& plan, UnitAdvice advice) {
    // A calibration plan has strips and no parts, so it leaves before the part loop, which would
    // print nothing for it.
    if (job.calibration)
        return calibrationSummaryText(job, plan);
    // Describes one face from two sources: `p` is the profile as the job names it, `f` the face as
    // read and placed. An empty `size` marks a shape's face, which also suppresses the note on
    // profiles that are not airfoils.
    const auto face = [advice](const char* name, const JobProfile& p, const JobFace& f,
                               const std::string& size) {
        std::string text = "  " + std::string(name) + ": " + p.file + " (" +
                           profileSourceText(f.report) + ")" + size + " at position " +
                           lengthText(numberText(f.position));
        // A shape stands as drawn; only a panel is placed by its airfoil's chord.
        if (!f.report.airfoil && !size.empty())
            text += std::string("; ") + kNotAnAirfoil + ": its leftmost point at x, its y as drawn";
        if (!f.report.unitWarning.empty())
            text += "\n  " + std::string(name) + ": " + unitWarningText(f.report, advice);
        return text + "\n";
    };
    std::string t;
    for (const PartPlan& part : plan.parts) {
        // A plan's part may be one half of a panel, so its place in the plan need not match its
        // place in the job; part.index gives the latter.
        const JobPart& source = job.parts[part.index];
        t += part.title + ": " + (part.isPanel ? "panel" : "shape") + "\n";
        if (const auto* panel = std::get_if<PanelPart>(&source.kind)) {
            // root() and tip() pick the G or D face by rootIsG, so each file stays beside its own
            // face whichever tower the root is toward.
            t += face("Root", panel->root, part.root(),
                      ", chord " + lengthText(numberText(panel->shape.rootChord)));
            t += face("Tip", tipProfile(*panel), part.tip(),
                      ", chord " + lengthText(numberText(panel->shape.tipChord)));
            t += coreText(*panel);
        } else {
            const auto& shape = std::get<ShapePart>(source.kind);
            t += face("G face", shape.g, part.g, "");
            t += face("D face", shape.d, part.d, "");
        }
        t += std::string(part.isPanel ? "  Chords" : "  Widths") + " at the towers: G " +
             lengthText(fixedText(part.chordG, 2)) + ", D " +
             lengthText(fixedText(part.chordD, 2)) + "\n";
        // A shape's G face counts as its root, which is why root() can stand under the "G" label
        // and tip() under "D".
        t += "  Kerf: " + std::string(part.isPanel ? "root " : "G ") +
             lengthText(fixedText(part.root().kerf, 3)) + " at " +
             speedText(fixedText(part.root().speed, 2)) + ", " + (part.isPanel ? "tip " : "D ") +
             lengthText(fixedText(part.tip().kerf, 3)) + " at " +
             speedText(fixedText(part.tip().speed, 2));
        // A starting material is marked wherever it is named: its sizes are nobody's measure.
        if (!job.setup.material.empty())
            t += " (" + job.setup.material +
                 (plan.material && !plan.material->calibrated ? ", uncalibrated" : "") + ")";
        // Entry and exit are both steps of the part, hence the added one: entry 10 and exit 50
        // make 41 steps.
        t += "\n  Steps: " + integerText(static_cast<std::int64_t>(part.exit - part.entry + 1)) +
             "  Time: " + fixedText(part.time, 1) + " s\n";
    }
    // This counts the whole toolpath, with step 0 and the travels between parts, so it need not
    // equal the sum of the parts' steps.
    t += "Steps: " + integerText(static_cast<std::int64_t>(plan.toolpath.size())) +
         "  Total time: " + fixedText(plan.totalTime, 1) +
         " s  Minimum step: " + lengthText(fixedText(plan.minStep, 3)) + "\n";
    if (plan.joinedSteps > 0)
        t += "Steps joined within " + lengthText(numberText(job.setup.tolerance)) +
             " for the controller's acceleration and its " +
             numberText(plan.machine.blocksPerSecond) +
             " blocks a second: " + integerText(static_cast<std::int64_t>(plan.joinedSteps)) + "\n";
    t += towerSpeedsText(plan) + "\n";
    t += accelerationLines(plan.machineCheck, plan.machine) + "\n" + slowDownText(job, plan);
    const std::string material = materialText(job, plan);
    // The line break goes in front of the material's text, so an empty one leaves no blank line at
    // the end.
    return material.empty() ? t : t + "\n" + material;
}

} // namespace korvex
