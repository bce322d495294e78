// The report of a read program against its machine.
#include "machine/program_report.h"

#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvex {

namespace {

std::string count(std::size_t n) {
    return integerText(static_cast<std::int64_t>(n));
}

// Whether the segment from (ax, ay) to (bx, by) passes strictly inside the box: the part of it
// within the box's open interior is not empty (Liang and Barsky's clipping).
bool passesInside(double ax, double ay, double bx, double by, const Block& k) {
    // The share of the segment, 0 at its start and 1 at its end, that is still inside every side
    // clipped so far. It begins as the whole segment and only narrows.
    double lo = 0, hi = 1;
    // For p below 0 the segment heads inward across this side and t is where it enters; above 0, t
    // is where it leaves. From (-5, 2) to (15, 2) against x 0..10, y 0..5, the x sides give lo =
    // 5/20 = 0.25 and hi = 15/20 = 0.75. The y sides have p = 0 and only ask whether the line lies
    // between them, so the answer is yes.
    const auto clip = [&](double p, double q) {
        // p * t < q for points inside this side.
        if (p == 0)
            return q > 0;
        const double t = q / p;
        if (p < 0)
            lo = std::max(lo, t);
        else
            hi = std::min(hi, t);
        // The strict test leaves out a mere touch: a segment that meets only a corner ends with lo
        // equal to hi. One that slides along a side is refused above, where p and q are both 0.
        return lo < hi;
    };
    // A tower that stands still while the other moves gives p = 0 four times, so the answer is
    // then whether its point lies strictly inside.
    return clip(-(bx - ax), ax - k.x0) && clip(bx - ax, k.x1 - ax) && clip(-(by - ay), ay - k.y0) &&
           clip(by - ay, k.y1 - ay);
}

// Whether the wire, moving from `a` to `b`, passes inside the block at either face.
bool wireInBlock(const TVertex& a, const TVertex& b, const Block& k) {
    // With no tower distance the faces cannot be placed along the wire, so each tower's own path
    // is tested against the box.
    if (!(k.gTower > 0))
        return passesInside(a.XG, a.YG, b.XG, b.YG, k) || passesInside(a.XD, a.YD, b.XD, b.YD, k);
    // Both towers cover the same share of a step at the same time, so a point of the wire at a
    // fixed face runs straight between its two interpolated ends. With gTower 1000 and a face at
    // 400, f is 0.4, and XD 0 with XG 100 puts the wire at x = 40 there.
    for (const double face : {k.dFace, k.gFace}) {
        const double f = face / k.gTower; // 0 at the D tower, 1 at the G tower
        const auto at = [f](double d, double g) { return d + (g - d) * f; };
        if (passesInside(at(a.XD, a.XG), at(a.YD, a.YG), at(b.XD, b.XG), at(b.YD, b.YG), k))
            return true;
    }
    return false;
}

std::string unitsText(Units u) {
    return u == Units::Inches ? "in" : "mm";
}

// The caller must pass a step with b.T above 0, since the time is a divisor. Lengths are scaled
// from drawing units to machine units first: 5 mm in 0.5 s is 60 * 5 / 0.5 = 600 mm/min. Index 0
// is the G tower and 1 the D tower, the order reportText prints.
void towerSpeeds(ProgramReport& r, const TVertex& a, const TVertex& b, double scale,
                 const MachineProfile& p, std::size_t step, std::size_t line) {
    const double lg = std::hypot(b.XG - a.XG, b.YG - a.YG) * scale;
    const double ld = std::hypot(b.XD - a.XD, b.YD - a.YD) * scale;
    const std::array<double, 2> v{60 * lg / b.T, 60 * ld / b.T};
    for (std::size_t t = 0; t < 2; ++t) {
        r.slowest[t] = std::min(r.slowest[t], v[t]);
        r.fastest[t] = std::max(r.fastest[t], v[t]);
    }
    const std::array<double, 2> top{p.maxSpeedG, p.maxSpeedD};
    // The small relative margin keeps a move at exactly the top speed from being reported through
    // rounding.
    for (std::size_t t = 0; t < 2; ++t)
        if (v[t] > top[t] * (1 + 1e-9)) {
            r.tooFast.push_back({step, line,
                                 std::string(t == 0 ? "the G" : "the D") + " tower moves at " +
                                     fixedText(v[t], 1) + " " + unitsText(p.units) +
                                     "/min, faster than its top speed of " + numberText(top[t])});
            // One finding a step is enough: when both towers are too fast, the G tower is the one
            // named.
            return;
        }
}

void extents(ProgramReport& r, const ReadProgram& program, const MachineProfile& p) {
    const TVertexArray& tp = program.toolpath;
    // Starting from reversed infinities lets the first vertex set both ends. An empty toolpath
    // leaves them so, and neither travel test below then fires.
    for (std::size_t k = 0; k < 4; ++k)
        r.extent[k] = {std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()};
    // Step 0 is counted with the rest, so each range also takes in the place where the wire is
    // assumed to start.
    for (const TVertex& v : tp) {
        // This order must match the profile's axes and travel, which are read with the same index
        // below, and the axis names in reportText.
        const std::array<double, 4> at{v.XG, v.YG, v.XD, v.YD};
        for (std::size_t k = 0; k < 4; ++k) {
            r.extent[k].min = std::min(r.extent[k].min, at[k] * p.scale);
            r.extent[k].max = std::max(r.extent[k].max, at[k] * p.scale);
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const AxisRange& e = r.extent[k];
        const AxisRange& t = p.travel[k];
        // A position exactly on a travel limit is still within it.
        if (e.min < t.min || e.max > t.max)
            r.outsideTravel.push_back(std::string(1, p.axes[k]) + " from " + numberText(e.min) +
                                      " to " + numberText(e.max) + ", outside its travel " +
                                      numberText(t.min) + " to " + numberText(t.max));
    }
}

// The machine's own checks of the toolpath (acceleration, the blocks a second), its travel
// reported here rather than refused.
GcodeSummary machineChecks(const ReadProgram& program, const MachineProfile& profile) {
    // A copy is opened up, so the caller's profile keeps its real travel, the one extents reports
    // against.
    MachineProfile open = profile;
    const double inf = std::numeric_limits<double>::infinity();
    open.travel.fill({-inf, inf});
    open.park.clear();
    return checkGcode(program.toolpath, open, {});
}

} // namespace

// Each step is judged against the vertex before it, so the walk starts at 1 and step 0 serves only
// as a starting point. The vectors beside the toolpath are read by the same index and must be as
// long as it is.
ProgramReport reportProgram(const ReadProgram& program, const MachineProfile& profile,
                            std::optional<Block> block) {
    ProgramReport r;
    r.units = profile.units;
    for (const ProgramNote& n : program.passedBy)
        r.passedBy.push_back({.line = n.line, .what = n.why});
    r.slowest.fill(std::numeric_limits<double>::infinity());
    const TVertexArray& tp = program.toolpath;
    for (std::size_t i = 1; i < tp.size(); ++i) {
        const TVertex &a = tp[i - 1], &b = tp[i];
        const bool moves = a.XG != b.XG || a.YG != b.YG || a.XD != b.XD || a.YD != b.YD;
        // Times are added before dwells are split off, so a wait counts in the total and, with the
        // heat on, in the heat time.
        r.totalTime += b.T;
        if (program.heatOn[i])
            r.heatOnTime += b.T;
        if (!moves) {
            // Adds 1 for a wait that takes time; a step with neither motion nor time is counted
            // neither as a move nor as a dwell.
            r.dwells += b.T > 0;
            continue;
        }
        ++r.moves;
        if (!program.rapid[i])
            r.cuttingTime += b.T;
        // A move from where the wire happens to stand has no known path to judge.
        if (!program.startKnown[i])
            continue;
        if (b.T > 0)
            towerSpeeds(r, a, b, profile.scale, profile, i, program.lineOf[i]);
        if (block && !program.heatOn[i] && wireInBlock(a, b, *block))
            r.heatOffInBlock.push_back(
                {i, program.lineOf[i], "a move with the heat off in the block"});
    }
    // A tower with no judged move still holds the starting infinity, which is shown as 0.
    for (std::size_t t = 0; t < 2; ++t)
        if (!std::isfinite(r.slowest[t]))
            r.slowest[t] = 0;
    extents(r, program, profile);
    if (tp.size() > 1) {
        r.machine = machineChecks(program, profile);
        const auto lineOf = [&](std::size_t step) {
            return step < program.lineOf.size() ? program.lineOf[step] : 0;
        };
        if (r.machine.acceleration.tooShort > 0)
            r.tooShortLine = lineOf(r.machine.acceleration.worstStep);
        r.blockFirstLine = lineOf(r.machine.blocks.worst.first);
        r.blockLastLine = lineOf(r.machine.blocks.worst.last);
    }
    return r;
}

namespace {

constexpr std::size_t kListed = 10; // findings listed of each kind; the rest are counted

// With 13 findings the heading says 13, ten lines follow, and the last says "and 3 more". An empty
// kind adds nothing to the report.
void findings(std::string& t, const std::string& title, const std::vector<ProgramFinding>& f) {
    if (f.empty())
        return;
    t += title + ": " + count(f.size()) + "\n";
    for (std::size_t n = 0; n < std::min(f.size(), kListed); ++n)
        t += "  Line " + count(f[n].line) + ": " + f[n].what + "\n";
    if (f.size() > kListed)
        t += "  and " + count(f.size() - kListed) + " more\n";
}

std::string seconds(double s) {
    return fixedText(s, 1) + " s";
}

} // namespace

std::string reportText(const ProgramReport& r) {
    const std::string speed = std::string(unitsText(r.units)) + "/min";
    std::string t = "Moves: " + count(r.moves) + "  Dwells: " + count(r.dwells) + "\n";
    t += "Total time: " + seconds(r.totalTime) + "  Cutting time: " + seconds(r.cuttingTime) +
         "  Heat on: " + seconds(r.heatOnTime) + "\n";
    const char* towers[] = {"G", "D"};
    for (std::size_t k = 0; k < 2; ++k)
        t += std::string(towers[k]) + " tower speed: " + fixedText(r.slowest[k], 1) + " to " +
             fixedText(r.fastest[k], 1) + " " + speed + "\n";
    t += "Travel:";
    // The report does not keep the profile, so these names are fixed, while the outside-travel
    // lines already carry the machine's own axis letters.
    static constexpr const char* kAxis[] = {"xg", "yg", "xd", "yd"};
    for (std::size_t k = 0; k < 4; ++k)
        t += std::string(k == 0 ? " " : ", ") + kAxis[k] + " " + numberText(r.extent[k].min) +
             " to " + numberText(r.extent[k].max);
    t += " " + std::string(unitsText(r.units)) + "\n";
    for (const std::string& o : r.outsideTravel)
        t += "Outside the travel: " + o + "\n";
    findings(t, "Heat off in the block", r.heatOffInBlock);
    findings(t, "Faster than a tower may move", r.tooFast);
    const AccelerationCheck& a = r.machine.acceleration;
    if (a.tooShort > 0)
        t += "Too short for the acceleration: " + count(a.tooShort) + " (most: line " +
             count(r.tooShortLine) + ", " + std::string(1, a.worstAxis) + " needs " +
             accelerationText(a.worstNeed) + " " + accelerationUnit(r.units) + ", has " +
             numberText(a.worstLimit) + ")\n";
    const BlockBudget& b = r.machine.blocks;
    if (b.worst.blocks > 0) {
        // Shown to one decimal: 7 blocks in 0.03 s is 233.33 a second, printed as 233.3. A stretch
        // with no time shows 0 rather than a division by zero.
        const double rate = b.worst.seconds > 0 ? b.worst.blocks / b.worst.seconds : 0;
        t += "Busiest blocks: lines " + count(r.blockFirstLine) + " to " + count(r.blockLastLine) +
             ": " + count(b.worst.blocks) + (b.worst.blocks == 1 ? " block in " : " blocks in ") +
             fixedText(b.worst.seconds, 3) + " s, " + numberText(std::round(rate * 10) / 10) +
             " a second against the controller's " + numberText(b.perSecond) +
             (b.over ? ": the controller falls behind\n" : "\n");
    }
    findings(t, "Passed by, moving nothing", r.passedBy);
    return t;
}

} // namespace korvex
