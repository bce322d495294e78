// Planning a job, from the profile files to a checked toolpath at the tower planes.
#include "job/job_plan.h"

#include "geometry/arc_length.h"
#include "geometry/chain.h"
#include "geometry/chord.h"
#include "geometry/kerf_offset.h"
#include "geometry/placement.h"
#include "geometry/projection.h"
#include "geometry/segment.h"
#include "machine/gcode_writer.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

namespace korvex {
namespace {

double cross(Point2 a, Point2 b) {
    return a.x * b.y - a.y * b.x;
}

Point2 minus(Point2 a, Point2 b) {
    return {a.x - b.x, a.y - b.y};
}

std::string pointText(Point2 p) {
    std::string text(1, '(');
    text += fixedText(p.x, 3);
    text += ", ";
    text += fixedText(p.y, 3);
    text += ')';
    return text;
}

// The outline's edges, the closing one included whether or not the path repeats its start.
template <class F> void forEachEdge(const std::vector<Point2>& pts, F f) {
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        f(pts[i], pts[i + 1]);
    if (pts.size() > 2 && !(pts.front() == pts.back()))
        f(pts.back(), pts.front());
}

// Strictly inside the outline: inside by the even-odd rule and not on an edge.
bool strictlyInside(Point2 p, const std::vector<Point2>& outline, double onEdge) {
    bool inside = false;
    bool touching = false;
    forEachEdge(outline, [&](Point2 a, Point2 b) {
        if (distanceToSegment(p, a, b) <= onEdge)
            touching = true;
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x))
            inside = !inside;
    });
    return inside && !touching;
}

// Whether the straight move from a to b runs through the inside of the outline: it is cut at
// every point where it meets an edge, and each piece between is inside or outside throughout,
// so its midpoint tells. Touching the outline, or running along it, is not cutting through.
bool crossesInside(Point2 a, Point2 b, const std::vector<Point2>& outline, double onEdge) {
    const Point2 r = minus(b, a);
    const double length = std::hypot(r.x, r.y);
    if (length == 0)
        return strictlyInside(a, outline, onEdge);
    std::vector<double> cuts{0, 1};
    forEachEdge(outline, [&](Point2 p, Point2 q) {
        const Point2 s = minus(q, p);
        const double denominator = cross(r, s);
        const Point2 ap = minus(p, a);
        if (std::abs(denominator) <= 1e-12 * length * std::hypot(s.x, s.y)) {
            // Parallel: where the edge's ends lie along the move bounds any overlap.
            for (const Point2 end : {p, q})
                cuts.push_back(std::clamp(
                    ((end.x - a.x) * r.x + (end.y - a.y) * r.y) / (length * length), 0.0, 1.0));
            return;
        }
        const double t = cross(ap, s) / denominator;
        const double u = cross(ap, r) / denominator;
        if (t >= 0 && t <= 1 && u >= -1e-9 && u <= 1 + 1e-9)
            cuts.push_back(t);
    });
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if ((cuts[i + 1] - cuts[i]) * length <= onEdge)
            continue;
        const double m = (cuts[i] + cuts[i + 1]) / 2;
        if (strictlyInside({a.x + m * r.x, a.y + m * r.y}, outline, onEdge))
            return true;
    }
    return false;
}

// The part at one face: its file read, the airfoil scaled, twisted and shifted for its end of
// the panel, then set where the panel lies on the machine.
JobFace placedFace(const JobProfile& source, const Job& job, bool isRoot) {
    ProfileImportOptions options;
    options.tolerance = job.tolerance;
    options.cornerDegrees = job.cornerDegrees;
    options.layer = source.layer;
    options.units = source.units;
    const ProfileRead read = readProfile(source.file, 0, options, source.near);
    JobFace face;
    face.report = read.report;
    face.position = isRoot ? job.rootFace : tipFace(job);
    face.part = isRoot ? placedRoot(read.profile, job.shape) : placedTip(read.profile, job.shape);
    for (Point2& p : face.part.path.points)
        p = {p.x + job.position.x, p.y + job.position.y};
    return face;
}

// The leading and trailing edge of a part: an airfoil's own, else its leftmost and rightmost
// points.
std::pair<Point2, Point2> chordEnds(const Profile& part) {
    if (const auto line = chordLine(part))
        return {line->leadingEdge, line->trailingEdge};
    const auto& pts = part.path.points;
    const auto [lo, hi] = std::minmax_element(
        pts.begin(), pts.end(), [](const Point2& a, const Point2& b) { return a.x < b.x; });
    return {*lo, *hi};
}

// The point at `position` on the straight line through a (at position pa) and b (at pb).
Point2 along(Point2 a, double pa, Point2 b, double pb, double position) {
    return lerp(a, b, (position - pa) / (pb - pa));
}

// The path the wire follows at a face: the part grown outward by half its kerf, a closed ring
// (the wire closes an open trailing edge itself).
Path grownByKerf(const Profile& part, double kerf) {
    Path closed = part.path;
    if (!closed.points.empty() && !(closed.points.front() == closed.points.back()))
        closed.points.push_back(closed.points.front());
    closed.closed = true;
    return kerfOffset(closed, kerf / 2);
}

// `ring` (closed, its start repeated at its end) started at its point `start` instead.
std::vector<Point2> startedAt(const std::vector<Point2>& ring, std::size_t start) {
    std::vector<Point2> out(ring.begin(), ring.end() - 1);
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    out.push_back(out.front());
    return out;
}

// The grown faces paired again. The offset reshapes corners on its own terms (a sharp trailing
// edge squared off on one face may be mitred on the other), so their corners need not match in
// number. Each key point of the parts' pairing (corners, leading and trailing edge) is carried
// to the point the offset made of it, both grown faces start at the image of the parts' start,
// and between those points every corner of either face is pinned to the point as far along the
// other face, so that corners still bound the pieces the pairing spaces evenly.
PairedProfiles pairedGrown(const PairedProfiles& parts, const Path& gWire, double gGrowth,
                           const Path& dWire, double dGrowth, const PairingOptions& pairing) {
    const Path gParts{parts.g, true};
    const Path dParts{parts.d, true};
    std::vector<std::size_t> gAt, dAt;
    for (const std::size_t key : parts.keys) {
        gAt.push_back(offsetImage(gParts, key, gWire, gGrowth));
        dAt.push_back(offsetImage(dParts, key, dWire, dGrowth));
    }
    const std::size_t gCount = gWire.points.size() - 1, dCount = dWire.points.size() - 1;
    const Profile g{{startedAt(gWire.points, gAt[0]), true}, {}, {}};
    const Profile d{{startedAt(dWire.points, dAt[0]), true}, {}, {}};
    const auto& gp = g.path.points;
    const auto& dp = d.path.points;

    // The key points in step on both faces. Where two come out as one point on either face, or
    // out of order, the later one is left out on both.
    std::vector<std::size_t> gKeys{0}, dKeys{0};
    for (std::size_t k = 1; k < gAt.size(); ++k) {
        const std::size_t gi = (gAt[k] + gCount - gAt[0]) % gCount;
        const std::size_t di = (dAt[k] + dCount - dAt[0]) % dCount;
        if (gi > gKeys.back() && di > dKeys.back()) {
            gKeys.push_back(gi);
            dKeys.push_back(di);
        }
    }
    gKeys.push_back(gCount);
    dKeys.push_back(dCount);

    const std::vector<double> gArc = arcLengths(gp), dArc = arcLengths(dp);
    const double cornerCosine = std::cos(pairing.cornerDegrees * std::numbers::pi / 180);
    PairingOptions options{pairing.minStep, 180, {}}; // every corner comes as a pin
    for (std::size_t k = 0; k + 1 < gKeys.size(); ++k) {
        const std::size_t ga = gKeys[k], gb = gKeys[k + 1], da = dKeys[k], db = dKeys[k + 1];
        if (k > 0)
            options.pins.push_back({gp[ga], dp[da]});
        const double gLength = gArc[gb] - gArc[ga], dLength = dArc[db] - dArc[da];
        for (std::size_t j = ga + 1; j < gb; ++j) {
            if (turnCosine(gp[j - 1], gp[j], gp[j + 1]) < cornerCosine && gLength > 0)
                options.pins.push_back(
                    {gp[j],
                     pointAtArc(dp, dArc, dArc[da] + (gArc[j] - gArc[ga]) / gLength * dLength)});
        }
        for (std::size_t j = da + 1; j < db; ++j) {
            if (turnCosine(dp[j - 1], dp[j], dp[j + 1]) < cornerCosine && dLength > 0)
                options.pins.push_back(
                    {pointAtArc(gp, gArc, gArc[ga] + (dArc[j] - dArc[da]) / dLength * gLength),
                     dp[j]});
        }
    }
    return pairProfiles(g, d, options);
}

double totalTime(const TVertexArray& toolpath) {
    double sum = 0;
    for (const TVertex& v : toolpath)
        sum += v.T;
    return sum;
}

// The wire's x and y at `position`, from a step whose G and D points lie in the faces at gAt
// and dAt, checked against the block's cross-section grown by `allowance`.
void checkInBlock(const TVertex& v, std::size_t step, double gAt, double dAt, const JobBlock& block,
                  double allowance) {
    for (const auto& [faceName, position] :
         {std::pair{"D", block.dFace}, std::pair{"G", block.gFace}}) {
        const Point2 p = along({v.XD, v.YD}, dAt, {v.XG, v.YG}, gAt, position);
        const std::string where =
            stepPrefix(step) + "the wire leaves the block at its " + faceName + " face: ";
        const double top = block.bottom + block.height;
        if (p.x < block.front - allowance)
            throw Error(where + "x " + fixedText(p.x, 3) + " lies before its front at " +
                        numberText(block.front));
        if (p.x > block.back + allowance)
            throw Error(where + "x " + fixedText(p.x, 3) + " lies beyond its back at " +
                        numberText(block.back));
        if (p.y < block.bottom - allowance)
            throw Error(where + "y " + fixedText(p.y, 3) + " lies below its bottom at " +
                        numberText(block.bottom));
        if (p.y > top + allowance)
            throw Error(where + "y " + fixedText(p.y, 3) + " lies above its top at " +
                        numberText(top));
    }
}

void addSpeed(SpeedRange& range, bool& first, double speed) {
    if (first) {
        range = {speed, speed};
        first = false;
        return;
    }
    range.slowest = std::min(range.slowest, speed);
    range.fastest = std::max(range.fastest, speed);
}

// Everything after reading and placing: pairing with `minStep`, kerf, entry, projection, checks.
void cut(const Job& job, JobPlan& plan, double minStep) {
    plan.minStep = minStep;
    const bool rootIsG = job.rootTower == Tower::G;
    JobFace& g = rootIsG ? plan.root : plan.tip;
    JobFace& d = rootIsG ? plan.tip : plan.root;
    const StepTiming timing = job.speedAt == SpeedFace::Faster              ? StepTiming::Faster
                              : (job.speedAt == SpeedFace::Root) == rootIsG ? StepTiming::G
                                                                            : StepTiming::D;
    const PairingOptions pairing{minStep, job.cornerDegrees, {}};

    // Each face's kerf follows from its own speed, which the pairing and the timing decide: a
    // tapered panel's longer root is cut faster than its tip in the same time.
    PairedProfiles paired = pairProfiles(g.part, d.part, pairing);
    const double time = totalTime(timedToolpath(paired, job.speed, timing));
    if (!(time > 0))
        throw Error("The profiles have no length to cut");
    g.speed = arcLengths(paired.g).back() / time;
    d.speed = arcLengths(paired.d).back() / time;
    for (JobFace* face : {&g, &d}) {
        face->kerf = job.kerfA + job.kerfB / face->speed;
        if (!std::isfinite(face->kerf))
            throw Error("The kerf at the " + std::string(face == &plan.root ? "root" : "tip") +
                        " face cannot be worked out");
    }
    if (g.kerf > 0 && d.kerf > 0) {
        g.wire = grownByKerf(g.part, g.kerf);
        d.wire = grownByKerf(d.part, d.kerf);
        paired = pairedGrown(paired, g.wire, g.kerf / 2, d.wire, d.kerf / 2, pairing);
    } else {
        g.wire = g.part.path;
        d.wire = d.part.path;
    }

    // In at the start of the cut, out again the same way.
    const auto entryAt = [&](const JobFace& face, Point2 start) {
        return job.entryFrom == EntryFrom::Above ? Point2{start.x, job.safeHeight}
               : &face == &plan.root             ? job.entryRoot
                                                 : job.entryTip;
    };
    const Point2 gEntry = entryAt(g, paired.g.front());
    const Point2 dEntry = entryAt(d, paired.d.front());
    // The entry is the toolpath's step 1, the exit its last.
    const std::size_t exitStep = paired.g.size() + 1;
    for (const JobFace* face : {&plan.root, &plan.tip}) {
        const Point2 entry = face == &g ? gEntry : dEntry;
        const auto& cut = face == &g ? paired.g : paired.d;
        const Extent e = extentOf(face->part.path);
        const double onEdge = 1e-9 * std::max({1.0, e.max.x - e.min.x, e.max.y - e.min.y});
        for (const auto& [from, to, what, step] :
             {std::tuple{entry, cut.front(), "entry", std::size_t{1}},
              std::tuple{cut.back(), entry, "exit", exitStep}}) {
            if (crossesInside(from, to, face->part.path.points, onEdge))
                throw Error(stepPrefix(step) + "the " + what + " at the " +
                            (face == &plan.root ? "root" : "tip") +
                            " face cuts through the part: " + pointText(from) + " to " +
                            pointText(to));
        }
    }
    PairedProfiles led;
    led.pieces = paired.pieces;
    led.g.reserve(paired.g.size() + 2);
    led.d.reserve(paired.d.size() + 2);
    led.g.push_back(gEntry);
    led.d.push_back(dEntry);
    led.g.insert(led.g.end(), paired.g.begin(), paired.g.end());
    led.d.insert(led.d.end(), paired.d.begin(), paired.d.end());
    led.g.push_back(gEntry);
    led.d.push_back(dEntry);
    plan.toolpath = timedToolpath(led, job.speed, timing);
    plan.cutFirst = 1;
    plan.cutLast = plan.toolpath.size() - 2;

    // The wire runs half a kerf outside the part, so a part that touches the block lets it out
    // by that much.
    const double allowance = std::max(g.kerf, d.kerf) / 2 + 1e-9;
    for (std::size_t i = plan.cutFirst; i <= plan.cutLast; ++i)
        checkInBlock(plan.toolpath[i], i, g.position, d.position, job.block, allowance);

    projectToTowerPlanes(plan.toolpath, d.position, g.position, job.gTower);
    GcodeOptions check;
    check.strict = true;
    plan.machineCheck = checkGcode(plan.toolpath, plan.machine, check);

    // Plain pairs: clang 14 cannot capture structured bindings.
    const std::pair<Point2, Point2> gChord = chordEnds(g.part);
    const std::pair<Point2, Point2> dChord = chordEnds(d.part);
    const auto chordAt = [&](double position) {
        return distance(along(dChord.first, d.position, gChord.first, g.position, position),
                        along(dChord.second, d.position, gChord.second, g.position, position));
    };
    plan.chordG = chordAt(job.gTower);
    plan.chordD = chordAt(0);
    plan.totalTime = totalTime(plan.toolpath);
    bool firstG = true, firstD = true;
    for (std::size_t i = 1; i < plan.toolpath.size(); ++i) {
        const TVertex& a = plan.toolpath[i - 1];
        const TVertex& b = plan.toolpath[i];
        if (!(b.T > 0))
            continue;
        addSpeed(plan.speedG, firstG, std::hypot(b.XG - a.XG, b.YG - a.YG) / b.T);
        addSpeed(plan.speedD, firstD, std::hypot(b.XD - a.XD, b.YD - a.YD) / b.T);
    }
}

// The step the machine's acceleration asks for at the towers' top speeds, 2 v^2 / a. Pairing
// measures steps at the faces, whose travel the towers repeat nearly unchanged when the panel
// spans most of the wire; the check after planning reports whatever still comes out short.
double stepForAcceleration(const JobPlan& plan) {
    return std::max(shortestKeptMove(plan.machine, Axis::XG, Axis::YG, plan.speedG.fastest),
                    shortestKeptMove(plan.machine, Axis::XD, Axis::YD, plan.speedD.fastest));
}

} // namespace

JobPlan planJob(const Job& job) {
    checkJob(job);
    JobPlan placed;
    placed.machine = namedMachineProfile(job.machine);
    placed.root = placedFace(job.root, job, true);
    placed.tip = placedFace(job.tip, job, false);
    // Short steps are the ones a controller cannot keep in time: once planned, the towers'
    // speeds tell how long a step must be, and vertices closer than that are paired anew.
    JobPlan plan = placed;
    cut(job, plan, kDefaultMinStep);
    const double needed = stepForAcceleration(plan);
    if (needed > plan.minStep) {
        plan = placed;
        cut(job, plan, needed);
    }
    return plan;
}

std::string jobSummaryText(const Job& job, const JobPlan& plan) {
    const auto face = [](const char* name, const JobProfile& p, const JobFace& f, double chord) {
        std::string text = std::string(name) + ": " + p.file + " (" + profileSourceText(f.report) +
                           "), chord " + numberText(chord) + " at position " +
                           numberText(f.position);
        if (!f.report.airfoil)
            text += std::string("; ") + kNotAnAirfoil + ": its leftmost point at x, its y as drawn";
        if (!f.report.unitWarning.empty())
            text += "\n" + std::string(name) + ": " + f.report.unitWarning;
        return text;
    };
    const auto speeds = [](const SpeedRange& r) {
        return fixedText(r.slowest, 2) + " to " + fixedText(r.fastest, 2);
    };
    std::string t = face("Root", job.root, plan.root, job.shape.rootChord) + "\n" +
                    face("Tip", job.tip, plan.tip, job.shape.tipChord) + "\n";
    t += "Chords at the towers: G " + fixedText(plan.chordG, 2) + ", D " +
         fixedText(plan.chordD, 2) + "\n";
    t += "Kerf: root " + fixedText(plan.root.kerf, 3) + " at " + fixedText(plan.root.speed, 2) +
         " units/s, tip " + fixedText(plan.tip.kerf, 3) + " at " + fixedText(plan.tip.speed, 2) +
         " units/s";
    if (!job.material.empty())
        t += " (" + job.material + ")";
    t += "\nSteps: " + integerText(static_cast<std::int64_t>(plan.toolpath.size())) +
         "  Total time: " + fixedText(plan.totalTime, 1) +
         " s  Minimum step: " + fixedText(plan.minStep, 3) + "\n";
    t += "Tower speeds: G " + speeds(plan.speedG) + " units/s, D " + speeds(plan.speedD) +
         " units/s\n";
    return t + accelerationLines(plan.machineCheck, plan.machine);
}

} // namespace korvex
