// Planning a calibration job: the strips' moves at the tower planes, timed as the machine keeps
// them and checked against it; and the summary that says what to measure.
#include "job/calibration_plan.h"

#include "files/cut_file.h"
#include "geometry/inside_outline.h"
#include "geometry/projection.h"
#include "job/job_keys.h"
#include "job/plan_budget.h"
#include "job/plan_stages.h"
#include "machine/kept_times.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvex {
namespace {

// The block stores a height and the area stores a top: bottom 20 and height 60 give an area from
// 20 to 80.
CalibrationArea areaOf(const JobBlock& b) {
    return {b.front, b.back, b.bottom, b.bottom + b.height};
}

// The corners run round the rectangle in order from the front bottom one. The closing edge back to
// it is left implicit.
std::vector<Point2> outlineOf(const CalibrationArea& a) {
    return {{a.front, a.bottom}, {a.back, a.bottom}, {a.back, a.top}, {a.front, a.top}};
}

std::string count(std::size_t n) {
    return integerText(static_cast<std::int64_t>(n));
}

// The fastest both towers move, drawing units per second: the profile's are per minute.
double fastestSpeed(const MachineProfile& m) {
    // The slower tower sets the limit, since both have to follow the wire. Limits of 600 and 900 a
    // minute at scale 2 give 600 / 2 / 60 = 5 a second.
    return std::min(m.maxSpeedG, m.maxSpeedD) / m.scale / 60;
}

// Runs before any move is made, so a speed that is too high is reported at its own entry in the
// list. A speed equal to the fastest passes.
void checkSpeeds(const CalibrationCut& cut, const MachineProfile& machine) {
    const double fastest = fastestSpeed(machine);
    const ListKey<CalibrationCut>& key = calibrationSpeeds();
    for (std::size_t i = 0; i < cut.speeds.size(); ++i)
        if (cut.speeds[i] > fastest)
            throw JobValueError(
                {.key = key.path(i), .keyOpens = true},
                "must be at most " + numberText(fastest) + " " + std::string(unitText(key.unit)) +
                    ", the fastest the machine's towers move, not " + numberText(cut.speeds[i]));
}

// Where the wire starts and ends at each face: above the lead-ins, or the entry points (a G
// face counts as the root).
struct Ends {
    Point2 g, d;
};

Ends endsOf(const JobSetup& s, const CalibrationCut& cut) {
    // Coming from above, both faces share one start, a lead-in's length before the block's front:
    // front 20 and lead-in 5 put it at x 15.
    if (s.entryFrom == EntryFrom::Above) {
        const Point2 above{s.block.front - cut.leadIn, s.safeHeight};
        return {above, above};
    }
    return {s.entryRoot, s.entryTip};
}

// The ways in and out run outside the block at both faces, and the preheat dwell at the start
// with them.
void checkWaysInAndOut(const Ends& ends, const std::vector<StripMove>& moves,
                       const CalibrationArea& area) {
    const std::vector<Point2> block = outlineOf(area);
    // The edge tolerance grows with the block, so a way that only touches a face is not refused
    // through rounding. A block 300 by 60 gets 3e-7.
    const double onEdge = 1e-9 * std::max({1.0, area.back - area.front, area.top - area.bottom});
    const Point2 firstIn = moves.front().to;
    // The final move is taken as the way out, and stepsOf replaces its target with each face's own
    // start. The wire therefore leaves from the target of the move before it, which needs at least
    // two moves in the list.
    const Point2 lastOut = moves[moves.size() - 2].to;
    for (const bool root : {true, false}) {
        const Point2 start = root ? ends.g : ends.d;
        for (const bool in : {true, false}) {
            const Point2 from = in ? start : lastOut, to = in ? firstIn : start;
            // The start is tested by itself because the wire dwells there. The line test then
            // covers the travel between the start and the strips.
            if (strictlyInside(start, block, onEdge) || crossesInside(from, to, block, onEdge))
                throw Error(std::string("The ") + (in ? "way in" : "way out") + " at the " +
                            (root ? "root" : "tip") +
                            " face runs through the block: " + pointText(from) + " to " +
                            pointText(to) + "; start the wire outside it, clear of the strips");
        }
    }
}

// These roles take the job's cut speed and stay outside every strip's step range. The other roles
// run at their strip's speed and count towards its time.
bool atJobSpeed(StripMoveRole role) {
    return role == StripMoveRole::Approach || role == StripMoveRole::Between ||
           role == StripMoveRole::Exit;
}

// The strips' moves as steps at the faces, each strip's recorded as it is added.
TVertexArray stepsOf(const Job& job, const std::vector<StripMove>& moves, const Ends& ends,
                     std::vector<StripPlan>& strips) {
    const CalibrationCut& cut = *job.calibration;
    const std::vector<StripLevels> levels = stripLevels(cut, areaOf(job.setup.block));
    // Levels and speeds are matched by index, one of each per strip. Strip numbers start at 1, but
    // moves refer to strips from 0.
    for (std::size_t k = 0; k < levels.size(); ++k)
        strips.push_back({.number = k + 1, .speed = cut.speeds[k], .levels = levels[k]});
    // Step 0 is the start itself and takes no time. Step i is then the travel from entry i - 1 to
    // entry i, which speedOf and timeStrips rely on.
    TVertexArray steps{{.T = 0, .XG = ends.g.x, .YG = ends.g.y, .XD = ends.d.x, .YD = ends.d.y}};
    std::size_t passes = 0;
    for (const StripMove& move : moves) {
        const bool exit = move.role == StripMoveRole::Exit;
        const Point2 g = exit ? ends.g : move.to, d = exit ? ends.d : move.to;
        // This reference is read only before the push_back below, which may move the array's
        // storage.
        const TVertex& last = steps.back();
        // Neither face faster than the speed where the ways in and out differ between them.
        const double length = std::max(std::hypot(g.x - last.XG, g.y - last.YG),
                                       std::hypot(d.x - last.XD, d.y - last.YD));
        // The longer of the two travels sets the time. If G moves 30 and D moves 60 at speed 2,
        // the step takes 30 s, with D at 2 and G at 1.
        const double speed = atJobSpeed(move.role) ? job.setup.speed : cut.speeds[move.strip];
        steps.push_back({.T = length / speed, .XG = g.x, .YG = g.y, .XD = d.x, .YD = d.y});
        if (atJobSpeed(move.role))
            continue;
        StripPlan& strip = strips[move.strip];
        const std::size_t step = steps.size() - 1;
        // Step 0 belongs to no strip, so a first of 0 can mean that no step has been recorded yet.
        if (strip.first == 0)
            strip.first = step;
        strip.last = step;
        // The pass counter runs on across strips, so its parity picks the slot: passes 0 and 1
        // fill the first strip, 2 and 3 the second. This holds only while each strip has exactly
        // two passes.
        if (move.role == StripMoveRole::Pass)
            strip.passes[passes++ % 2] = step;
    }
    return steps;
}

// The time stored in `to` is that of the travel ending there, so it must be above 0 when this is
// called.
double speedOf(const TVertex& from, const TVertex& to, bool g) {
    return (g ? std::hypot(to.XG - from.XG, to.YG - from.YG)
              : std::hypot(to.XD - from.XD, to.YD - from.YD)) /
           to.T;
}

// A pass is what the strip measures: the machine's slow-downs must stay in its lead-in.
void checkPassesAtSpeed(const JobPlan& plan, const TVertexArray& designed) {
    // Both paths must hold the same steps at the same indexes, as only the times are compared. The
    // small relative margin absorbs rounding. The faces move alike on a pass, so the G tower's
    // speed serves for the message: 300 mm kept at 120 s reads as 2.5 mm/s.
    for (const StripPlan& strip : plan.strips)
        for (const std::size_t step : strip.passes) {
            const TVertex& kept = plan.toolpath[step];
            if (kept.T > designed[step].T * (1 + 1e-9))
                throw Error(stepPrefix(step) + "Strip " + count(strip.number) +
                            "'s pass is slowed by the machine to " +
                            fixedText(speedOf(plan.toolpath[step - 1], kept, true), 3) +
                            " mm/s from " + numberText(strip.speed) +
                            ": lengthen \"calibration.lead_in\" for its acceleration");
        }
}

// Needs the kept times, so it runs after keepTimes. The speed ranges cover the strips' steps only,
// leaving out the ways in and out and the moves between strips.
void timeStrips(JobPlan& plan) {
    plan.totalTime = totalTime(plan.toolpath);
    bool first = true;
    for (StripPlan& strip : plan.strips) {
        strip.time = 0;
        for (std::size_t i = strip.first; i <= strip.last; ++i) {
            const TVertex& v = plan.toolpath[i];
            strip.time += v.T;
            // A step without time has no speed, and dividing by it would spoil the ranges.
            if (!(v.T > 0))
                continue;
            const double g = speedOf(plan.toolpath[i - 1], v, true);
            const double d = speedOf(plan.toolpath[i - 1], v, false);
            // The first measured speed seeds both ends of each range, so the value the plan began
            // with never enters the minimum.
            if (first) {
                plan.speedG = {g, g};
                plan.speedD = {d, d};
                first = false;
            }
            plan.speedG = {std::min(plan.speedG.slowest, g), std::max(plan.speedG.fastest, g)};
            plan.speedD = {std::min(plan.speedD.slowest, d), std::max(plan.speedD.fastest, d)};
        }
    }
}

} // namespace

// `job.calibration` must be set, as it is dereferenced unchecked. The order matters: the path is
// built at the block's faces, projected to the towers, slowed to what the machine keeps, and only
// then measured and checked.
JobPlan planCalibration(const Job& job, const MachineProfile& machine) {
    const CalibrationCut& cut = *job.calibration;
    checkSpeeds(cut, machine);
    const JobBlock& block = job.setup.block;
    const CalibrationArea area = areaOf(block);
    const Ends ends = endsOf(job.setup, cut);
    const std::vector<StripMove> moves = stripMoves(cut, area, ends.g);
    checkWaysInAndOut(ends, moves, area);
    JobPlan plan;
    plan.machine = machine;
    plan.toolpath = stepsOf(job, moves, ends, plan.strips);
    // The faces are the block's, identical but for the ways in and out, which the towers carry
    // out along the wire.
    projectToTowerPlanes(plan.toolpath, block.dFace, block.gFace, job.setup.gTower);
    // Copied after the projection and before keepTimes changes the times, so checkPassesAtSpeed
    // can compare the two.
    const TVertexArray designed = plan.toolpath;
    plan.slowDowns = keepTimes(plan.toolpath, machine);
    checkPassesAtSpeed(plan, designed);
    timeStrips(plan);
    GcodeOptions check;
    check.strict = true;
    // The check sees the slowed toolpath, the same one the plan returns.
    plan.machineCheck = checkGcode(plan.toolpath, machine, check);
    checkBlockRate(plan, job);
    return plan;
}

std::string calibrationSummaryText(const Job& job, const JobPlan& plan) {
    const CalibrationCut& cut = *job.calibration;
    const JobBlock& b = job.setup.block;
    const std::string length(unitText(KeyUnit::Length));
    const std::string speed(unitText(KeyUnit::Speed));
    std::string t;
    // The x range shown is longer than the block, because a pass overruns it by the same length at
    // front and back. The step numbers are indexes into the toolpath.
    for (const StripPlan& s : plan.strips)
        t += "Strip " + count(s.number) + ": " + numberText(s.speed) + " " + speed +
             ", passes at y " + numberText(s.levels.upper) + " and " + numberText(s.levels.lower) +
             " " + length + " from x " + numberText(b.front - passOverrun(cut)) + " to " +
             numberText(b.back + passOverrun(cut)) + " " + length + ", notch at y " +
             numberText(s.levels.notch) + " " + length + "\n  Steps: " + count(s.first) + " to " +
             count(s.last) + "  Time: " + fixedText(s.time, 1) + " s\n";
    t += "Steps: " + count(plan.toolpath.size()) + "  Total time: " + fixedText(plan.totalTime, 1) +
         " s\n";
    t += towerSpeedsText(plan) + "\n";
    std::string measuring = measuringText(cut);
    // Drops the last character of the measuring text, which must therefore not be empty.
    measuring.pop_back();
    return t + accelerationLines(plan.machineCheck, plan.machine) + "\n" + slowDownText(job, plan) +
           "\n" + measuring;
}

} // namespace korvex
