// The stages of planning a job, each on its own: placing, shaping, pairing, growing by the kerf,
// leading in and out, projecting, linking and timing.
#include "job/plan_stages.h"

#include "files/cut_file.h"
#include "geometry/arc_length.h"
#include "geometry/chain.h"
#include "geometry/chord.h"
#include "geometry/chord_trim.h"
#include "geometry/grown_pairing.h"
#include "geometry/inside_outline.h"
#include "geometry/kerf_offset.h"
#include "geometry/placement.h"
#include "geometry/projection.h"
#include "geometry/ruled_section.h"
#include "geometry/segment.h"
#include "geometry/sheeting.h"
#include "geometry/spar_slot.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace korvex {
namespace {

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

} // namespace

std::string pointText(Point2 p) {
    return "(" + fixedText(p.x, 3) + ", " + fixedText(p.y, 3) + ")";
}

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
    const auto onEdgeOf = [](const JobFace& face) {
        const Extent e = extentOf(face.part.path);
        return 1e-9 * std::max({1.0, e.max.x - e.min.x, e.max.y - e.min.y});
    };
    // A wire path left open (an open trailing edge, no kerf to grow it into a ring) whose ends
    // do not stand one above the other, as a section's ends square to its mean line do not: the
    // way out from its last point clips the corner at its first. The wire leaves across the
    // edge instead, from its last point to its first, cutting the edge as a grown ring would.
    const auto clipsCorner = [&](const JobFace& face, const std::vector<Point2>& path,
                                 Point2 entry) {
        return !face.part.path.closed &&
               crossesInside(path.back(), entry, face.part.path.points, onEdgeOf(face));
    };
    const bool acrossEdge =
        !cut.g.empty() && !cut.d.empty() &&
        (clipsCorner(part.g, cut.g, gEntry) || clipsCorner(part.d, cut.d, dEntry));
    // Numbered as the part's own toolpath counts them: the entry its step 1, the exit its last.
    const std::size_t exitStep = cut.g.size() + (acrossEdge ? 2 : 1);
    for (const JobFace* face : {&part.root(), &part.tip()}) {
        const bool isG = face == &part.g;
        const Point2 entry = isG ? gEntry : dEntry;
        const auto& path = isG ? cut.g : cut.d;
        const double onEdge = onEdgeOf(*face);
        for (const auto& [from, to, what, step] :
             {std::tuple{entry, path.front(), "entry", std::size_t{1}},
              std::tuple{acrossEdge ? path.front() : path.back(), entry, "exit", exitStep}}) {
            if (crossesInside(from, to, face->part.path.points, onEdge))
                throw Error(stepPrefix(step) + "the " + what + " at the " +
                            (face == &part.root() ? "root" : "tip") +
                            " face cuts through the part: " + pointText(from) + " to " +
                            pointText(to));
        }
    }
    PairedProfiles led;
    led.pieces = cut.pieces;
    led.g.reserve(cut.g.size() + 3);
    led.d.reserve(cut.d.size() + 3);
    led.g.push_back(gEntry);
    led.d.push_back(dEntry);
    led.g.insert(led.g.end(), cut.g.begin(), cut.g.end());
    led.d.insert(led.d.end(), cut.d.begin(), cut.d.end());
    if (acrossEdge) {
        led.g.push_back(cut.g.front());
        led.d.push_back(cut.d.front());
    }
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
}

} // namespace korvex
