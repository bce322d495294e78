// Planning a job, from the profile files to a checked toolpath at the tower planes.
#include "job/job_plan.h"

#include "geometry/chain.h"
#include "geometry/kerf_offset.h"
#include "geometry/placement.h"
#include "geometry/projection.h"
#include "machine/gcode_writer.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace korvex {
namespace {

double distance(Point2 a, Point2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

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

std::string stepText(std::size_t step) {
    return "Step " + integerText(static_cast<std::int64_t>(step)) + ": ";
}

// The outline's edges, the closing one included whether or not the path repeats its start.
template <class F> void forEachEdge(const std::vector<Point2>& pts, F f) {
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        f(pts[i], pts[i + 1]);
    if (pts.size() > 2 && !(pts.front() == pts.back()))
        f(pts.back(), pts.front());
}

double distanceToSegment(Point2 p, Point2 a, Point2 b) {
    const Point2 ab = minus(b, a);
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    const double t =
        len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0) : 0;
    return distance(p, {a.x + t * ab.x, a.y + t * ab.y});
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
    const auto& pts = part.path.points;
    const auto [lo, hi] = std::minmax_element(
        pts.begin(), pts.end(), [](const Point2& a, const Point2& b) { return a.x < b.x; });
    return {part.leadingEdge ? pts[*part.leadingEdge] : *lo,
            part.trailingEdge ? pts[*part.trailingEdge] : *hi};
}

// The point at `position` on the straight line through a (at position pa) and b (at pb).
Point2 along(Point2 a, double pa, Point2 b, double pb, double position) {
    const double f = (position - pa) / (pb - pa);
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
}

// The path the wire follows at a face: the part grown outward by half its kerf. The wire closes
// an open trailing edge itself, so the outline is closed first. The grown outline starts at its
// point nearest the part's start (the trailing edge); its leading edge is the point nearest the
// part's.
Profile grownByKerf(const Profile& part, double kerf) {
    if (kerf == 0)
        return part;
    Path closed = part.path;
    if (!closed.points.empty() && !(closed.points.front() == closed.points.back()))
        closed.points.push_back(closed.points.front());
    closed.closed = true;
    Profile grown;
    grown.path = kerfOffset(closed, kerf / 2);
    if (part.trailingEdge)
        grown.trailingEdge = 0;
    if (part.leadingEdge) {
        const Point2 le = part.path.points[*part.leadingEdge];
        const auto& pts = grown.path.points;
        grown.leadingEdge =
            static_cast<std::size_t>(std::min_element(pts.begin(), pts.end() - 1,
                                                      [&](const Point2& a, const Point2& b) {
                                                          return distance(a, le) < distance(b, le);
                                                      }) -
                                     pts.begin());
    }
    return grown;
}

double pathLength(const std::vector<Point2>& pts) {
    double sum = 0;
    for (std::size_t i = 1; i < pts.size(); ++i)
        sum += distance(pts[i - 1], pts[i]);
    return sum;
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
            stepText(step) + "the wire leaves the block at its " + faceName + " face: ";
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

MachineProfile jobMachine(const std::string& machine) {
    try {
        return machineProfile(machine);
    } catch (const UnknownMachineError&) {
        throw; // its message lists the machines there are
    } catch (const Error& e) {
        // A text error already starts with the file's path; a file error does not.
        if (e.message().starts_with(machine + ":"))
            throw;
        throw Error(machine + ": " + e.message());
    }
}

} // namespace

JobPlan planJob(const Job& job) {
    checkJob(job);
    JobPlan plan;
    plan.machine = jobMachine(job.machine);
    plan.root = placedFace(job.root, job, true);
    plan.tip = placedFace(job.tip, job, false);

    const bool rootIsG = job.rootTower == Tower::G;
    JobFace& g = rootIsG ? plan.root : plan.tip;
    JobFace& d = rootIsG ? plan.tip : plan.root;
    const StepTiming timing = job.speedAt == SpeedFace::Faster              ? StepTiming::Faster
                              : (job.speedAt == SpeedFace::Root) == rootIsG ? StepTiming::G
                                                                            : StepTiming::D;
    const PairingOptions pairing{job.tolerance, job.cornerDegrees, {}};

    // Each face's kerf follows from its own speed, which the pairing and the timing decide: a
    // tapered panel's longer root is cut faster than its tip in the same time.
    PairedProfiles paired = pairProfiles(g.part, d.part, pairing);
    const double time = totalTime(timedToolpath(paired, job.speed, timing));
    if (!(time > 0))
        throw Error("The profiles have no length to cut");
    g.speed = pathLength(paired.g) / time;
    d.speed = pathLength(paired.d) / time;
    for (JobFace* face : {&g, &d}) {
        face->kerf = job.kerfA + job.kerfB / face->speed;
        if (!std::isfinite(face->kerf))
            throw Error("The kerf at the " + std::string(face == &plan.root ? "root" : "tip") +
                        " face cannot be worked out");
    }
    const Profile gWire = grownByKerf(g.part, g.kerf);
    const Profile dWire = grownByKerf(d.part, d.kerf);
    g.wire = gWire.path;
    d.wire = dWire.path;
    if (g.kerf > 0 || d.kerf > 0)
        paired = pairProfiles(gWire, dWire, pairing);

    // In at the start of the cut, out again the same way.
    const auto entryAt = [&](const JobFace& face, Point2 start) {
        return job.entryFrom == EntryFrom::Above ? Point2{start.x, job.safeHeight}
               : &face == &plan.root             ? job.entryRoot
                                                 : job.entryTip;
    };
    const Point2 gEntry = entryAt(g, paired.g.front());
    const Point2 dEntry = entryAt(d, paired.d.front());
    for (const JobFace* face : {&plan.root, &plan.tip}) {
        const Point2 entry = face == &g ? gEntry : dEntry;
        const auto& cut = face == &g ? paired.g : paired.d;
        const Extent e = extentOf(face->part.path);
        const double onEdge = 1e-9 * std::max({1.0, e.max.x - e.min.x, e.max.y - e.min.y});
        for (const auto& [from, to, what] :
             {std::tuple{entry, cut.front(), "entry"}, std::tuple{cut.back(), entry, "exit"}}) {
            if (crossesInside(from, to, face->part.path.points, onEdge))
                throw Error(std::string("The ") + what + " at the " +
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
    checkGcode(plan.toolpath, plan.machine, check);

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
    return plan;
}

std::string jobSummaryText(const Job& job, const JobPlan& plan) {
    const auto face = [](const char* name, const JobProfile& p, const JobFace& f, double chord) {
        return std::string(name) + ": " + p.file + " (" + f.report.format + "), chord " +
               numberText(chord) + " at position " + numberText(f.position);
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
         "  Total time: " + fixedText(plan.totalTime, 1) + " s\n";
    t += "Tower speeds: G " + speeds(plan.speedG) + " units/s, D " + speeds(plan.speedD) +
         " units/s";
    return t;
}

} // namespace korvex
