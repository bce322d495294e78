// Joining short steps: a greedy pass that joins where the controller falls behind, or every step
// shorter than a block's time.
#include "geometry/step_joining.h"

#include "model/block_rate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace korvex {

namespace {

bool moves(const TVertex& from, const TVertex& to) {
    return from.XG != to.XG || from.YG != to.YG || from.XD != to.XD || from.YD != to.YD;
}

// Whether every vertex strictly between `s` and `e` lies within `tol` of the straight move from
// toolpath[s] to toolpath[e] at both towers, at one moment: the one nearest it over all four
// axes at once.
bool joinable(const TVertexArray& tp, std::size_t s, std::size_t e, double tol) {
    const TVertex& a = tp[s];
    const TVertex& b = tp[e];
    const double d[4] = {b.XG - a.XG, b.YG - a.YG, b.XD - a.XD, b.YD - a.YD};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
    const double tol2 = tol * tol;
    for (std::size_t k = s + 1; k < e; ++k) {
        const TVertex& p = tp[k];
        const double q[4] = {p.XG - a.XG, p.YG - a.YG, p.XD - a.XD, p.YD - a.YD};
        double t = 0;
        if (length2 > 0)
            t = std::clamp((q[0] * d[0] + q[1] * d[1] + q[2] * d[2] + q[3] * d[3]) / length2, 0.0,
                           1.0);
        const double gx = q[0] - t * d[0], gy = q[1] - t * d[1];
        const double dx = q[2] - t * d[2], dy = q[3] - t * d[3];
        if (gx * gx + gy * gy > tol2 || dx * dx + dy * dy > tol2)
            return false;
    }
    return true;
}

class Joiner {
  public:
    Joiner(const TVertexArray& tp, const StepJoining& j) : tp_(tp), j_(j) {
        // Seconds from the start to each step, and the next step that does not move from each.
        elapsed_.resize(tp.size());
        still_.resize(tp.size() + 1, tp.size());
        double sum = 0;
        for (std::size_t i = 0; i < tp.size(); ++i) {
            sum += i == 0 ? 0 : tp[i].T;
            elapsed_[i] = sum;
        }
        for (std::size_t i = tp.size(); i-- > 1;)
            still_[i] = moves(tp[i - 1], tp[i]) ? still_[i + 1] : i;
    }

    // Steps are joined only once the controller falls more than `reserve` blocks behind: up to
    // the pace, or with `farthest` as far as the tolerance allows, so that a joinable stretch
    // pays back what an unjoinable one costs.
    JoinedToolpath pass(double reserve, bool farthest) const {
        JoinedToolpath out;
        out.toolpath.reserve(tp_.size());
        out.toolpath.push_back(tp_[0]);
        out.source.push_back(0);
        BlockBacklog backlog(j_.blocksPerSecond);
        std::size_t reach = 1; // moves forward only: linear overall
        for (std::size_t i = 1; i < tp_.size();) {
            std::size_t e = i;
            const bool behind = backlog.behind() + 1 - tp_[i].T * j_.blocksPerSecond > reserve;
            if (still_[i] != i && behind && (farthest || tp_[i].T * j_.blocksPerSecond < 1))
                e = farthestJoinable(i - 1, farthest ? still_[i] - 1 : paced(i, reach));
            TVertex v = tp_[e];
            for (std::size_t k = i; k < e; ++k)
                v.T += tp_[k].T;
            out.toolpath.push_back(v);
            out.source.push_back(e);
            if (v.T > 0 || still_[i] != i)
                backlog.add(out.toolpath.size() - 1, v.T);
            out.joined += e - i;
            i = e + 1;
        }
        return out;
    }

  private:
    // The first step from `i` on whose end is a block's time at the pace after step i's start,
    // or the last before the wire stops; `reach` carries it from one call to the next.
    std::size_t paced(std::size_t i, std::size_t& reach) const {
        const double least = 1 / j_.blocksPerSecond;
        reach = std::max(reach, i);
        while (reach + 1 < still_[i] && elapsed_[reach] - elapsed_[i - 1] < least)
            ++reach;
        return reach;
    }

    // The farthest end up to `limit` that the tolerance lets step `s` join to: doubling, then
    // halving between the last end that held and the first that did not.
    std::size_t farthestJoinable(std::size_t s, std::size_t limit) const {
        std::size_t good = s + 1;
        std::size_t span = 1;
        std::size_t bad = limit + 1;
        while (good < limit) {
            const std::size_t next = std::min(s + 2 * span, limit);
            if (!joinable(tp_, s, next, j_.tolerance)) {
                bad = next;
                break;
            }
            good = next;
            span *= 2;
        }
        while (bad - good > 1) {
            const std::size_t mid = good + (bad - good) / 2;
            (joinable(tp_, s, mid, j_.tolerance) ? good : bad) = mid;
        }
        return good;
    }

    const TVertexArray& tp_;
    const StepJoining& j_;
    std::vector<double> elapsed_;
    std::vector<std::size_t> still_;
};

bool holdsShortStep(const TVertexArray& tp, double perSecond) {
    for (std::size_t i = 1; i < tp.size(); ++i)
        if (tp[i].T * perSecond < 1 && moves(tp[i - 1], tp[i]))
            return true;
    return false;
}

bool starves(const TVertexArray& tp, double perSecond) {
    BlockBacklog backlog(perSecond);
    for (std::size_t i = 1; i < tp.size(); ++i)
        if (tp[i].T > 0 || moves(tp[i - 1], tp[i]))
            backlog.add(i, tp[i].T);
    return backlog.starves();
}

} // namespace

JoinedToolpath joinedSteps(const TVertexArray& toolpath, const StepJoining& joining) {
    if (!(joining.tolerance > 0) || !(joining.blocksPerSecond > 0))
        throw std::invalid_argument("joining needs a tolerance and a block rate above 0");
    const bool needed = joining.everyStep ? holdsShortStep(toolpath, joining.blocksPerSecond)
                                          : starves(toolpath, joining.blocksPerSecond);
    if (toolpath.size() < 3 || !needed) {
        JoinedToolpath same{toolpath, 0, std::vector<std::size_t>(toolpath.size())};
        std::iota(same.source.begin(), same.source.end(), std::size_t{0});
        return same;
    }
    const Joiner joiner(toolpath, joining);
    if (joining.everyStep)
        return joiner.pass(-std::numeric_limits<double>::infinity(), false);
    // Half the planner kept in reserve for the stretches the tolerance cannot join; where that
    // is not enough, joining as soon as the controller falls behind at all, and then as far as
    // the tolerance allows.
    JoinedToolpath out = joiner.pass(static_cast<double>(kPlannerBlocks) / 2, false);
    for (const bool farthest : {false, true}) {
        if (!starves(out.toolpath, joining.blocksPerSecond))
            break;
        out = joiner.pass(0, farthest);
    }
    return out;
}

} // namespace korvex
