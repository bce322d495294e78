// Planning a job, from the profile files to a checked toolpath at the tower planes, stage by
// stage.
#include "job/job_plan.h"

#include "files/cut_file.h"
#include "geometry/arc_length.h"
#include "geometry/box_index.h"
#include "geometry/chain.h"
#include "geometry/chord.h"
#include "geometry/chord_trim.h"
#include "geometry/grown_pairing.h"
#include "geometry/inside_outline.h"
#include "geometry/kerf_offset.h"
#include "geometry/outline_overlap.h"
#include "geometry/placement.h"
#include "geometry/projection.h"
#include "geometry/ruled_section.h"
#include "geometry/segment.h"
#include "geometry/sheeting.h"
#include "geometry/spar_slot.h"
#include "job/job_keys.h"
#include "job/plan_stages.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace korvex {
namespace {

std::string pointText(Point2 p) {
    return "(" + fixedText(p.x, 3) + ", " + fixedText(p.y, 3) + ")";
}

// The part at one face: its file read and, for a panel, the airfoil scaled, twisted and shifted
// for its end, then set where the panel lies on the machine.
struct ReadFace {
    ProfileSideReport report;
    Profile profile;
};

ReadFace readFace(const JobProfile& source, const JobSetup& setup) {
    ProfileImportOptions options;
    options.tolerance = setup.tolerance;
    options.cornerDegrees = setup.cornerDegrees;
    options.layer = source.layer;
    options.units = source.units;
    options.chooseOutline = "layer = \"NAME\" or near = [x, y] in the part's profile table";
    const ProfileRead read = readProfile(source.file, 0, options, source.near);
    return {read.report, read.profile};
}

JobFace faceOf(const ReadFace& read, Profile placed, Point2 shift, double position) {
    for (Point2& p : placed.path.points)
        p = {p.x + shift.x, p.y + shift.y};
    JobFace face;
    face.position = position;
    face.report = read.report;
    face.outline = placed;
    face.part = std::move(placed);
    return face;
}

// The failures of a part's stages name the part; a file they name is one the part reads.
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

StepTiming timingOf(const PartPlan& part, const Job& job) {
    if (job.setup.speedAt == SpeedFace::Faster)
        return StepTiming::Faster;
    return (job.setup.speedAt == SpeedFace::Root) == part.rootIsG ? StepTiming::G : StepTiming::D;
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

// The wire's point at `position` in a step at the tower planes.
Point2 wireAt(const TVertex& v, double position, double gTower) {
    return along({v.XD, v.YD}, 0, {v.XG, v.YG}, gTower, position);
}

// The step checked against the block's cross-section grown by `allowance`, at both faces of the
// part it cuts: beyond them the wire runs through waste, and other parts are checked on their
// own.
void checkInBlock(const TVertex& v, std::size_t step, const PartPlan& part, double gTower,
                  const JobBlock& block, double allowance) {
    for (const auto& [faceName, position] :
         {std::pair{"D", part.d.position}, std::pair{"G", part.g.position}}) {
        const Point2 p = wireAt(v, position, gTower);
        const std::string where =
            stepPrefix(step) + "the wire leaves the block at the part's " + faceName + " face: ";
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

// The towers' speeds over steps [from, to] that take time.
void speedsOver(const TVertexArray& toolpath, std::size_t from, std::size_t to, SpeedRange& g,
                SpeedRange& d) {
    bool firstG = true, firstD = true;
    for (std::size_t i = std::max<std::size_t>(from, 1); i <= to && i < toolpath.size(); ++i) {
        const TVertex& a = toolpath[i - 1];
        const TVertex& b = toolpath[i];
        if (!(b.T > 0))
            continue;
        addSpeed(g, firstG, std::hypot(b.XG - a.XG, b.YG - a.YG) / b.T);
        addSpeed(d, firstD, std::hypot(b.XD - a.XD, b.YD - a.YD) / b.T);
    }
}

// A part's solid, for the checks: its sections between its two faces.
std::vector<Point2> sectionOf(const PartPlan& part, double position) {
    return sectionAt(part.paired.d, part.d.position, part.paired.g, part.g.position, position);
}

// A part's solid, for the checks: where along the wire it is looked at, its two faces and its
// middle, and its sections there. The parts and the wire's moves are straight along the wire,
// so these catch a move that runs through a part everywhere but where it only clips it between
// them.
struct Solid {
    const PartPlan* part;
    double lo, hi;                               // positions of its faces
    std::array<double, 3> at;                    // lo, the middle, hi
    std::array<std::vector<Point2>, 3> sections; // there
    Extent extent; // of both faces' outlines, so most moves are passed over at once
    double onEdge;
};

Solid solidOf(const PartPlan& part) {
    Solid s;
    s.part = &part;
    s.lo = std::min(part.d.position, part.g.position);
    s.hi = std::max(part.d.position, part.g.position);
    s.at = {s.lo, (s.lo + s.hi) / 2, s.hi};
    for (std::size_t i = 0; i < s.at.size(); ++i)
        s.sections[i] = sectionOf(part, s.at[i]);
    s.extent = extentOf(Path{part.paired.g, true});
    const Extent e = extentOf(Path{part.paired.d, true});
    s.extent.min = {std::min(s.extent.min.x, e.min.x), std::min(s.extent.min.y, e.min.y)};
    s.extent.max = {std::max(s.extent.max.x, e.max.x), std::max(s.extent.max.y, e.max.y)};
    s.onEdge =
        1e-9 * std::max({1.0, s.extent.max.x - s.extent.min.x, s.extent.max.y - s.extent.min.y});
    return s;
}

// What step i of the toolpath does, for messages: "the entry", "the exit", "the travel".
std::string moveName(const std::vector<PartPlan>& parts, std::size_t step) {
    for (const PartPlan& p : parts) {
        if (step == p.cutFirst)
            return "the entry of " + p.title;
        if (step == p.exit)
            return "the exit of " + p.title;
        if (step == p.entry && step > 0)
            return "the travel to " + p.title;
        if (step > p.cutFirst && step <= p.cutLast)
            return "the wire cutting " + p.title;
    }
    return "the wire";
}

bool holdsNaN(const Extent& e) {
    return std::isnan(e.min.x) || std::isnan(e.min.y) || std::isnan(e.max.x) || std::isnan(e.max.y);
}

// The box grown by far more than rounding can move a point out of it.
Extent grown(const Extent& e) {
    const double margin = 1e-9 * std::max({1.0, std::abs(e.min.x), std::abs(e.min.y),
                                           std::abs(e.max.x), std::abs(e.max.y)});
    return {{e.min.x - margin, e.min.y - margin}, {e.max.x + margin, e.max.y + margin}};
}

// The solids by their extents, so that each check looks only at those near what it checks
// rather than at all of them. A box holding no number meets every other, as the exact test is
// what decides for it.
class SolidBoxes {
  public:
    explicit SolidBoxes(const std::vector<Solid>& solids) : index_(boxesOf(solids)) {
        for (std::size_t k = 0; k < solids.size(); ++k)
            if (holdsNaN(solids[k].extent))
                anywhere_.push_back(k);
    }

    // The solids after `after` (all of them for none) whose boxes meet `query`, in their order.
    void meeting(const Extent& query, std::vector<std::size_t>& out,
                 std::optional<std::size_t> after = std::nullopt) const {
        out.clear();
        const auto keep = [&](std::size_t k) {
            if (!after || k > *after)
                out.push_back(k);
        };
        if (holdsNaN(query)) {
            for (std::size_t k = 0; k < count_; ++k)
                keep(k);
            return;
        }
        index_.forEachMeeting(grown(query), keep);
        for (const std::size_t k : anywhere_)
            keep(k);
        std::sort(out.begin(), out.end());
    }

  private:
    std::vector<Extent> boxesOf(const std::vector<Solid>& solids) {
        count_ = solids.size();
        std::vector<Extent> boxes;
        boxes.reserve(solids.size());
        for (const Solid& s : solids)
            boxes.push_back(grown(s.extent));
        return boxes;
    }

    std::size_t count_ = 0;
    BoxIndex index_;
    std::vector<std::size_t> anywhere_;
};

// Two parts that share foam cannot both be cut from it. Their sections are compared where both
// stand: at the ends and the middle of the stretch of wire they share. Only parts whose boxes
// meet are compared, in the order of the parts, so the first pair that overlaps is the one named.
void checkNoOverlap(const std::vector<Solid>& solids, const SolidBoxes& boxes) {
    std::vector<std::size_t> later;
    for (std::size_t j = 0; j < solids.size(); ++j) {
        boxes.meeting(solids[j].extent, later, j);
        for (const std::size_t k : later) {
            const Solid &a = solids[j], &b = solids[k];
            const double lo = std::max(a.lo, b.lo), hi = std::min(a.hi, b.hi);
            // Parts end to end along the wire (two halves root to root) only touch.
            if (!(hi - lo > 1e-9 * std::max(1.0, hi)))
                continue;
            for (const double position : {lo, (lo + hi) / 2, hi}) {
                const double shared =
                    overlapArea(sectionOf(*a.part, position), sectionOf(*b.part, position));
                // Sections that only touch share no area; rounding leaves a sliver at most.
                if (shared > 1e-6)
                    throw Error(a.part->title + " and " + b.part->title +
                                " overlap in the block at position " + numberText(position) +
                                ": they share " + fixedText(shared, 2) + " mm² there");
            }
        }
    }
}

// The part whose cut each step is, if any (nullptr): a cut runs along its own part's surface.
std::vector<const PartPlan*> cutsBy(const std::vector<PartPlan>& parts, std::size_t steps) {
    std::vector<const PartPlan*> by(steps, nullptr);
    // Backwards, so that of parts claiming one step the first has it.
    for (auto p = parts.rbegin(); p != parts.rend(); ++p)
        for (std::size_t i = p->cutFirst + 1; i <= p->cutLast && i < steps; ++i)
            by[i] = &*p;
    return by;
}

// Where the move into step i runs anywhere between the positions lo and hi: the wire is straight
// between the towers, so its points there lie between those at lo and at hi.
Extent moveExtent(const TVertex& from, const TVertex& to, double lo, double hi, double gTower) {
    const Point2 ends[] = {wireAt(from, lo, gTower), wireAt(from, hi, gTower),
                           wireAt(to, lo, gTower), wireAt(to, hi, gTower)};
    Extent e{ends[0], ends[0]};
    for (const Point2& p : ends) {
        e.min = {std::min(e.min.x, p.x), std::min(e.min.y, p.y)};
        e.max = {std::max(e.max.x, p.x), std::max(e.max.y, p.y)};
    }
    return e;
}

void checkMovesClear(const JobPlan& plan, const std::vector<Solid>& solids, const SolidBoxes& boxes,
                     double gTower) {
    if (solids.empty())
        return;
    double lo = solids.front().lo, hi = solids.front().hi;
    for (const Solid& s : solids) {
        lo = std::min(lo, s.lo);
        hi = std::max(hi, s.hi);
    }
    const std::vector<const PartPlan*> own = cutsBy(plan.parts, plan.toolpath.size());
    std::vector<std::size_t> near;
    for (std::size_t i = 1; i < plan.toolpath.size(); ++i) {
        boxes.meeting(moveExtent(plan.toolpath[i - 1], plan.toolpath[i], lo, hi, gTower), near);
        for (const std::size_t n : near) {
            const Solid& s = solids[n];
            if (s.part == own[i])
                continue;
            for (std::size_t k = 0; k < s.at.size(); ++k) {
                const double position = s.at[k];
                const Point2 a = wireAt(plan.toolpath[i - 1], position, gTower);
                const Point2 b = wireAt(plan.toolpath[i], position, gTower);
                if (std::max(a.x, b.x) < s.extent.min.x || std::min(a.x, b.x) > s.extent.max.x ||
                    std::max(a.y, b.y) < s.extent.min.y || std::min(a.y, b.y) > s.extent.max.y)
                    continue;
                if (crossesInside(a, b, s.sections[k], s.onEdge))
                    throw Error(stepPrefix(i) + moveName(plan.parts, i) + " runs through " +
                                s.part->title + " at position " + numberText(position) + ": " +
                                pointText(a) + " to " + pointText(b));
            }
        }
    }
}

// The step the machine's acceleration asks for at the towers' top speeds, 2 v^2 / a. Pairing
// measures steps at the faces, whose travel the towers repeat nearly unchanged when the part
// spans most of the wire; the check after planning reports whatever still comes out short.
double stepForAcceleration(const JobPlan& plan) {
    return std::max(shortestKeptMove(plan.machine, Axis::XG, Axis::YG, plan.speedG.fastest),
                    shortestKeptMove(plan.machine, Axis::XD, Axis::YD, plan.speedD.fastest));
}

// Every stage after placing, with `minStep` for the pairing.
JobPlan planned(const Job& job, const std::vector<PartPlan>& placed, const MachineProfile& machine,
                double minStep) {
    JobPlan plan;
    plan.machine = machine;
    plan.minStep = minStep;
    plan.parts = placed;
    std::vector<TVertexArray> projected;
    for (PartPlan& part : plan.parts) {
        forPart(part, [&] {
            shapeCore(part, job);
            pairFaces(part, job, minStep);
            growByKerf(part, job, minStep);
            projected.push_back(projectPart(part, leadInOut(part, job), job));
        });
    }
    plan.toolpath = linkParts(plan.parts, projected, machine);
    checkPlan(plan, job);
    timePlan(plan, job);
    return plan;
}

} // namespace

std::vector<PartPlan> placeParts(const Job& job) {
    const JobSetup& setup = job.setup;
    std::vector<PartPlan> parts;
    for (std::size_t i = 0; i < job.parts.size(); ++i) {
        PartPlan base;
        base.index = i;
        base.title = partTitle(job, i);
        if (const auto* panel = std::get_if<PanelPart>(&job.parts[i].kind)) {
            const ReadFace root = forPart(base, [&] { return readFace(panel->root, setup); });
            const ReadFace tip = forPart(base, [&] { return readFace(tipProfile(*panel), setup); });
            const Profile rootPlaced =
                forPart(base, [&] { return placedRoot(root.profile, panel->shape); });
            const Profile tipPlaced =
                forPart(base, [&] { return placedTip(tip.profile, panel->shape); });
            std::vector<PanelPart> halves{*panel};
            if (panel->side == Side::Both) {
                halves[0].side = Side::Left;
                halves.push_back(
                    std::get<PanelPart>(mirroredPart({"", halves[0]}, setup.gTower).kind));
            }
            for (const PanelPart& half : halves) {
                PartPlan part = base;
                if (panel->side == Side::Both)
                    part.title += half.side == Side::Left ? " (left)" : " (right)";
                part.half = half.side;
                part.rootIsG = rootTowerOf(half.side) == Tower::G;
                JobFace rootFace = faceOf(root, rootPlaced, half.position, half.rootFace);
                JobFace tipFace = faceOf(tip, tipPlaced, half.position,
                                         korvex::tipFace(half, rootTowerOf(half.side)));
                part.g = part.rootIsG ? rootFace : tipFace;
                part.d = part.rootIsG ? tipFace : rootFace;
                parts.push_back(std::move(part));
            }
        } else {
            const auto& shape = std::get<ShapePart>(job.parts[i].kind);
            PartPlan part = base;
            part.isPanel = false;
            const ReadFace g = forPart(part, [&] { return readFace(shape.g, setup); });
            const ReadFace d = forPart(part, [&] { return readFace(shape.d, setup); });
            part.g = faceOf(g, g.profile, shape.offset, shape.gFace);
            part.d = faceOf(d, d.profile, shape.offset, shape.dFace);
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

void shapeCore(PartPlan& part, const Job& job) {
    if (!part.isPanel)
        return;
    const auto& panel = std::get<PanelPart>(job.parts[part.index].kind);
    const bool sheeted = panel.sheetingTop > 0 || panel.sheetingBottom > 0;
    const bool trimmed = panel.leCut.value > 0 || panel.teCut.value > 0;
    if (!sheeted && !trimmed && panel.slots.empty())
        return;
    for (const bool isRoot : {true, false}) {
        JobFace& face = isRoot == part.rootIsG ? part.g : part.d;
        const char* name = isRoot ? "root" : "tip";
        // Trims and slots stand where the airfoil puts them, on its own chord line, whatever
        // the sheeting took off before.
        const std::optional<ChordLine> chord = chordLine(face.outline);
        if (!chord)
            throw Error(std::string("A core is shaped from an airfoil: the ") + name + " is " +
                        kNotAnAirfoil);
        const double length = distance(chord->leadingEdge, chord->trailingEdge);
        const auto inMillimetres = [&](const ChordLength& cut) {
            return cut.percent ? cut.value / 100 * length : cut.value;
        };
        try {
            Profile core = face.outline;
            if (sheeted)
                core = sheetedCore(core, panel.sheetingTop, panel.sheetingBottom);
            if (trimmed)
                core = trimmedAcrossChord(core, *chord, inMillimetres(panel.leCut),
                                          inMillimetres(panel.teCut));
            for (const SparSlot& slot : panel.slots)
                core = withSparSlot(
                    core, *chord,
                    slot.surface == SlotSurface::Upper ? Surface::Upper : Surface::Lower,
                    (isRoot ? slot.rootAt : slot.tipAt) / 100 * length, slot.width, slot.depth);
            face.part = std::move(core);
        } catch (Error& e) {
            e.withPlace({.stage = std::string("The ") + name + " core"});
            throw;
        }
    }
}

void pairFaces(PartPlan& part, const Job& job, double minStep) {
    part.paired = pairProfiles(part.g.part, part.d.part, {minStep, job.setup.cornerDegrees, {}});
}

void growByKerf(PartPlan& part, const Job& job, double minStep) {
    // Each face's kerf follows from its own speed, which the pairing and the timing decide: a
    // tapered panel's longer root is cut faster than its tip in the same time.
    const double time = totalTime(timedToolpath(part.paired, job.setup.speed, timingOf(part, job)));
    if (!(time > 0))
        throw Error("The profiles have no length to cut");
    part.g.speed = arcLengths(part.paired.g).back() / time;
    part.d.speed = arcLengths(part.paired.d).back() / time;
    for (JobFace* face : {&part.g, &part.d}) {
        face->kerf = job.setup.kerfA + job.setup.kerfB / face->speed;
        if (!std::isfinite(face->kerf))
            throw Error("The kerf at the " + std::string(face == &part.root() ? "root" : "tip") +
                        " face cannot be worked out");
    }
    if (part.g.kerf > 0 && part.d.kerf > 0) {
        part.g.wire = grownByKerf(part.g.part, part.g.kerf);
        part.d.wire = grownByKerf(part.d.part, part.d.kerf);
        part.wire = pairedGrown(part.paired, part.g.wire, part.g.kerf / 2, part.d.wire,
                                part.d.kerf / 2, {minStep, job.setup.cornerDegrees, {}});
    } else {
        part.g.wire = part.g.part.path;
        part.d.wire = part.d.part.path;
        part.wire = part.paired;
    }
}

PairedProfiles leadInOut(const PartPlan& part, const Job& job) {
    const JobSetup& s = job.setup;
    const auto entryAt = [&](const JobFace& face, Point2 start) {
        return s.entryFrom == EntryFrom::Above ? Point2{start.x, s.safeHeight}
               : &face == &part.root()         ? s.entryRoot
                                               : s.entryTip;
    };
    const PairedProfiles& cut = part.wire;
    const Point2 gEntry = entryAt(part.g, cut.g.front());
    const Point2 dEntry = entryAt(part.d, cut.d.front());
    // Numbered as the part's own toolpath counts them: the entry its step 1, the exit its last.
    const std::size_t exitStep = cut.g.size() + 1;
    for (const JobFace* face : {&part.root(), &part.tip()}) {
        const bool isG = face == &part.g;
        const Point2 entry = isG ? gEntry : dEntry;
        const auto& path = isG ? cut.g : cut.d;
        const Extent e = extentOf(face->part.path);
        const double onEdge = 1e-9 * std::max({1.0, e.max.x - e.min.x, e.max.y - e.min.y});
        for (const auto& [from, to, what, step] :
             {std::tuple{entry, path.front(), "entry", std::size_t{1}},
              std::tuple{path.back(), entry, "exit", exitStep}}) {
            if (crossesInside(from, to, face->part.path.points, onEdge))
                throw Error(stepPrefix(step) + "the " + what + " at the " +
                            (face == &part.root() ? "root" : "tip") +
                            " face cuts through the part: " + pointText(from) + " to " +
                            pointText(to));
        }
    }
    PairedProfiles led;
    led.pieces = cut.pieces;
    led.g.reserve(cut.g.size() + 2);
    led.d.reserve(cut.d.size() + 2);
    led.g.push_back(gEntry);
    led.d.push_back(dEntry);
    led.g.insert(led.g.end(), cut.g.begin(), cut.g.end());
    led.d.insert(led.d.end(), cut.d.begin(), cut.d.end());
    led.g.push_back(gEntry);
    led.d.push_back(dEntry);
    return led;
}

TVertexArray projectPart(const PartPlan& part, const PairedProfiles& led, const Job& job) {
    TVertexArray toolpath = timedToolpath(led, job.setup.speed, timingOf(part, job));
    projectToTowerPlanes(toolpath, part.d.position, part.g.position, job.setup.gTower);
    return toolpath;
}

TVertexArray linkParts(std::vector<PartPlan>& parts, const std::vector<TVertexArray>& projected,
                       const MachineProfile& machine) {
    // The travel feed is the machine's, per minute in its own units.
    const double travelSpeed = machine.travelFeed / machine.scale / 60;
    TVertexArray toolpath;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const TVertexArray& own = projected[k];
        PartPlan& part = parts[k];
        if (k == 0) {
            toolpath = own;
            part.entry = 0;
        } else {
            // The travel lands on the part's entry point; where the last exit is that point
            // already, the part starts from there.
            const TVertex& last = toolpath.back();
            TVertex to = own.front();
            const double length = std::max(std::hypot(to.XG - last.XG, to.YG - last.YG),
                                           std::hypot(to.XD - last.XD, to.YD - last.YD));
            if (length > 0) {
                to.T = length / travelSpeed;
                toolpath.push_back(to);
            }
            part.entry = toolpath.size() - 1;
            toolpath.insert(toolpath.end(), own.begin() + 1, own.end());
        }
        part.cutFirst = part.entry + 1;
        part.exit = toolpath.size() - 1;
        part.cutLast = part.exit - 1;
    }
    return toolpath;
}

void checkPlan(const JobPlan& plan, const Job& job) {
    const JobBlock& block = job.setup.block;
    for (const PartPlan& part : plan.parts) {
        for (const JobFace* face : {&part.root(), &part.tip()}) {
            if (face->position < block.dFace || face->position > block.gFace)
                throw Error(part.title + ": the " +
                            (part.isPanel ? (face == &part.root() ? "root" : "tip")
                                          : (face == &part.g ? "G" : "D")) +
                            " face at " + numberText(face->position) + " lies outside the block (" +
                            numberText(block.dFace) + " to " + numberText(block.gFace) + ")");
        }
    }
    for (const PartPlan& part : plan.parts) {
        // The wire runs half a kerf outside the part, so a part that touches the block lets it
        // out by that much.
        const double allowance = std::max(part.g.kerf, part.d.kerf) / 2 + 1e-9;
        forPart(part, [&] {
            for (std::size_t i = part.cutFirst; i <= part.cutLast; ++i)
                checkInBlock(plan.toolpath[i], i, part, job.setup.gTower, job.setup.block,
                             allowance);
        });
    }
    std::vector<Solid> solids;
    for (const PartPlan& part : plan.parts)
        solids.push_back(solidOf(part));
    const SolidBoxes boxes(solids);
    checkNoOverlap(solids, boxes);
    checkMovesClear(plan, solids, boxes, job.setup.gTower);
    GcodeOptions check;
    check.strict = true;
    checkGcode(plan.toolpath, plan.machine, check);
}

void timePlan(JobPlan& plan, const Job& job) {
    const double gTower = job.setup.gTower;
    for (PartPlan& part : plan.parts) {
        // Plain pairs: clang 14 cannot capture structured bindings.
        const std::pair<Point2, Point2> gChord = chordEnds(part.g.outline);
        const std::pair<Point2, Point2> dChord = chordEnds(part.d.outline);
        const auto chordAt = [&](double position) {
            return distance(
                along(dChord.first, part.d.position, gChord.first, part.g.position, position),
                along(dChord.second, part.d.position, gChord.second, part.g.position, position));
        };
        part.chordG = chordAt(gTower);
        part.chordD = chordAt(0);
        part.time = 0;
        for (std::size_t i = part.cutFirst; i <= part.exit; ++i)
            part.time += plan.toolpath[i].T;
        speedsOver(plan.toolpath, part.cutFirst, part.exit, part.speedG, part.speedD);
    }
    plan.totalTime = totalTime(plan.toolpath);
    // The travels between parts run at the machine's travel feed, not the cutting speed the
    // towers' speeds and the pairing's minimum step are about.
    plan.speedG = plan.parts.front().speedG;
    plan.speedD = plan.parts.front().speedD;
    for (const PartPlan& part : plan.parts) {
        for (const auto& [all, own] :
             {std::pair{&plan.speedG, &part.speedG}, std::pair{&plan.speedD, &part.speedD}}) {
            all->slowest = std::min(all->slowest, own->slowest);
            all->fastest = std::max(all->fastest, own->fastest);
        }
    }
    GcodeOptions check;
    check.strict = true;
    plan.machineCheck = checkGcode(plan.toolpath, plan.machine, check);
}

JobPlan planJob(const Job& job) {
    checkJob(job);
    const MachineProfile machine = namedMachineProfile(job.setup.machine);
    const std::vector<PartPlan> placed = placeParts(job);
    // Short steps are the ones a controller cannot keep in time: once planned, the towers'
    // speeds tell how long a step must be, and vertices closer than that are paired anew.
    JobPlan plan = planned(job, placed, machine, kDefaultMinStep);
    const double needed = stepForAcceleration(plan);
    if (needed > plan.minStep)
        plan = planned(job, placed, machine, needed);
    return plan;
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

namespace {

// "  Core: sheeting 1.5 top, 1 bottom; leading edge cut 6, trailing edge cut 5%; 2 spar
// slots", or nothing for a panel cut whole.
std::string coreText(const PanelPart& panel) {
    std::vector<std::string> items;
    if (panel.sheetingTop > 0 || panel.sheetingBottom > 0)
        items.push_back("sheeting " + numberText(panel.sheetingTop) + " top, " +
                        numberText(panel.sheetingBottom) + " bottom");
    std::string cuts;
    if (panel.leCut.value > 0)
        cuts = "leading edge cut " + chordLengthText(panel.leCut);
    if (panel.teCut.value > 0)
        cuts += (cuts.empty() ? "" : ", ") + std::string("trailing edge cut ") +
                chordLengthText(panel.teCut);
    if (!cuts.empty())
        items.push_back(cuts);
    if (!panel.slots.empty())
        items.push_back(integerText(static_cast<std::int64_t>(panel.slots.size())) +
                        (panel.slots.size() == 1 ? " spar slot" : " spar slots"));
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "  Core: " : "; ") + item;
    return text.empty() ? text : text + "\n";
}

} // namespace

std::string jobSummaryText(const Job& job, const JobPlan& plan, UnitAdvice advice) {
    const auto face = [advice](const char* name, const JobProfile& p, const JobFace& f,
                               const std::string& size) {
        std::string text = "  " + std::string(name) + ": " + p.file + " (" +
                           profileSourceText(f.report) + ")" + size + " at position " +
                           numberText(f.position);
        // A shape stands as drawn; only a panel is placed by its airfoil's chord.
        if (!f.report.airfoil && !size.empty())
            text += std::string("; ") + kNotAnAirfoil + ": its leftmost point at x, its y as drawn";
        if (!f.report.unitWarning.empty())
            text += "\n  " + std::string(name) + ": " + unitWarningText(f.report, advice);
        return text + "\n";
    };
    const auto speeds = [](const SpeedRange& r) {
        return fixedText(r.slowest, 2) + " to " + fixedText(r.fastest, 2);
    };
    std::string t;
    for (const PartPlan& part : plan.parts) {
        const JobPart& source = job.parts[part.index];
        t += part.title + ": " + (part.isPanel ? "panel" : "shape") + "\n";
        if (const auto* panel = std::get_if<PanelPart>(&source.kind)) {
            t += face("Root", panel->root, part.root(),
                      ", chord " + numberText(panel->shape.rootChord));
            t += face("Tip", tipProfile(*panel), part.tip(),
                      ", chord " + numberText(panel->shape.tipChord));
            t += coreText(*panel);
        } else {
            const auto& shape = std::get<ShapePart>(source.kind);
            t += face("G face", shape.g, part.g, "");
            t += face("D face", shape.d, part.d, "");
        }
        t += std::string(part.isPanel ? "  Chords" : "  Widths") + " at the towers: G " +
             fixedText(part.chordG, 2) + ", D " + fixedText(part.chordD, 2) + "\n";
        t += "  Kerf: " + std::string(part.isPanel ? "root " : "G ") +
             fixedText(part.root().kerf, 3) + " at " + fixedText(part.root().speed, 2) +
             " units/s, " + (part.isPanel ? "tip " : "D ") + fixedText(part.tip().kerf, 3) +
             " at " + fixedText(part.tip().speed, 2) + " units/s";
        if (!job.setup.material.empty())
            t += " (" + job.setup.material + ")";
        t += "\n  Steps: " + integerText(static_cast<std::int64_t>(part.exit - part.entry + 1)) +
             "  Time: " + fixedText(part.time, 1) + " s\n";
    }
    t += "Steps: " + integerText(static_cast<std::int64_t>(plan.toolpath.size())) +
         "  Total time: " + fixedText(plan.totalTime, 1) +
         " s  Minimum step: " + fixedText(plan.minStep, 3) + "\n";
    t += "Tower speeds: G " + speeds(plan.speedG) + " units/s, D " + speeds(plan.speedD) +
         " units/s\n";
    return t + accelerationLines(plan.machineCheck, plan.machine);
}

} // namespace korvex
