// The checks of a planned job: the faces and the wire within the block, no move through another
// part, no two parts sharing foam, and the machine's travel, speed and acceleration kept.
#include "job/plan_checks.h"

#include "geometry/box_index.h"
#include "geometry/chain.h"
#include "geometry/inside_outline.h"
#include "geometry/outline_overlap.h"
#include "geometry/ruled_section.h"
#include "job/plan_stages.h"
#include "model/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korvex {
namespace {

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

// The right half of a panel cut `both` is the left one mirrored, which checkJob does not place:
// its faces are checked here, against the block both halves are cut from.
void checkMirroredHalvesInBlock(const JobPlan& plan, const Job& job) {
    for (const PartPlan& part : plan.parts) {
        const auto* panel = std::get_if<PanelPart>(&job.parts[part.index].kind);
        if (!panel || panel->side != Side::Both || part.half != Side::Right)
            continue;
        for (const JobFace* face : {&part.root(), &part.tip()}) {
            const std::string outside = outsideBlockText(face->position, job.setup.block);
            if (!outside.empty())
                throw Error(part.title + ": the " + (face == &part.root() ? "root" : "tip") +
                            " face" + outside);
        }
    }
}

} // namespace

GcodeSummary checkPlan(const JobPlan& plan, const Job& job) {
    checkMirroredHalvesInBlock(plan, job);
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
    return checkGcode(plan.toolpath, plan.machine, check);
}

} // namespace korvex
