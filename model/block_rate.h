// How far a controller falls behind a program whose blocks come faster than it reads them.
#pragma once

#include <algorithm>
#include <cstddef>

namespace korvex {

// The blocks a controller's planner holds ready ahead of the move it runs. grbl 1.1 and Marlin
// keep 16 by default (15 with line numbers), grbl's other ports as many or more: the smallest of
// the family, so a program judged by it keeps every one of them fed.
inline constexpr std::size_t kPlannerBlocks = 16;

// A run of consecutive blocks: the steps of its first and last, how many, and their seconds.
struct BlockStretch {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t blocks = 0;
    double seconds = 0;
    // How many blocks the controller falls behind over it: blocks less seconds times its rate.
    double behind = 0;
};

// The controller reads `perSecond` blocks a second and starts with its planner full. Over a run
// of n blocks taking T seconds it reads perSecond * T of them while it runs n, so it falls
// n - perSecond * T behind; the planner's blocks cover that shortfall until it passes
// kPlannerBlocks, and then the wire stands still waiting for the next block. A short burst is
// absorbed, a long stretch is not, whatever its length: that is why the rule is over runs of any
// length and not over a fixed window. The worst run is the one that falls furthest behind, found
// in one pass (where the shortfall drops below nothing the planner is full again, and a new run
// starts).
class BlockBacklog {
  public:
    explicit BlockBacklog(double perSecond) : perSecond_(perSecond) {}

    // Each block in program order, with the step it is written for.
    void add(std::size_t step, double seconds) {
        const double behind = current_.behind + 1 - perSecond_ * seconds;
        if (current_.blocks == 0 || current_.behind <= 0) {
            current_ = {step, step, 1, seconds, 1 - perSecond_ * seconds};
        } else {
            current_.last = step;
            ++current_.blocks;
            current_.seconds += seconds;
            current_.behind = behind;
        }
        if (worst_.blocks == 0 || current_.behind > worst_.behind)
            worst_ = current_;
    }

    // Blocks the controller is behind now, none when its planner is full.
    double behind() const { return std::max(current_.behind, 0.0); }
    const BlockStretch& worst() const { return worst_; }
    // Whether the planner runs dry somewhere.
    bool starves() const { return worst_.behind > static_cast<double>(kPlannerBlocks); }

  private:
    double perSecond_;
    BlockStretch current_;
    BlockStretch worst_;
};

} // namespace korvex
