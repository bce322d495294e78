// Animation steps.
#include "view/animation.h"

#include "model/arith.h"
#include "model/error.h"
#include "view/screen_mapping.h"

namespace korvex {

namespace {

constexpr std::uint32_t kUnrunnable = 0x80000000u; // 2^31 ms

constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kYellow = rgb(255, 255, 0);

void line(Raster& raster, Colour colour, Pixel from, Pixel to) {
    raster.setPenColour(colour);
    raster.moveTo(from.x, from.y);
    raster.lineTo(to.x, to.y);
}

// The G line and then the D line between two points of the toolpath or the sub-step list.
void segment(Raster& raster, const TVertex& from, const TVertex& to, const ViewSettings& s,
             Colour g, Colour d) {
    const int h = raster.height();
    line(raster, g, mapG(from.XG, from.YG, s, h), mapG(to.XG, to.YG, s, h));
    line(raster, d, mapD(from.XD, from.YD, s, h), mapD(to.XD, to.YD, s, h));
}

// A timer cannot run an interval of 0: it gets 10 ms instead.
std::uint32_t timerInterval(const TVertex& step, double TimeScale) {
    const std::uint32_t ms = tickInterval(step.T, TimeScale);
    return ms == 0 ? 10 : ms;
}

} // namespace

// The interval is stored before the enabled state is looked at, so a disabled timer takes even a
// value it cannot run, and the refusal comes later from setEnabled.
void TimerState::setInterval(std::uint32_t ms) {
    if (ms == interval)
        return;
    interval = ms;
    if (!enabled)
        return;
    if (ms >= kUnrunnable) {
        // Cleared before the throw, so ticking() is already false when the caller sees the error;
        // the refused interval stays stored, and enabling the timer again throws again.
        enabled = false;
        throw Error(kNoTimers);
    }
    ++countdowns;
}

void TimerState::setEnabled(bool on) {
    if (on == enabled)
        return;
    // Thrown before `enabled` changes, so a refused timer stays off. Switching off is never
    // refused.
    if (on && interval >= kUnrunnable)
        throw Error(kNoTimers);
    enabled = on;
    if (on)
        ++countdowns;
}

std::uint32_t tickInterval(double T, double TimeScale) {
    // With T 0.0625 and TimeScale 1 the product is 62.5, and the tie goes to the even 62.
    const std::int64_t ms = roundToInt64(fmul(fmul(T, 1000), TimeScale));
    // A negative value wraps: -1 becomes 4294967295, which an enabled timer refuses. 2^32 becomes
    // 0, which timerInterval turns into 10.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)); // the low 32 bits
}

bool animate(Animation& a, Raster& raster, const TVertexArray& toolpath, const ViewSettings& s) {
    raster.fillRect(0, 0, raster.width(), raster.height());
    if (toolpath.empty())
        return false;
    // The position is the step a segment ends at; step 0 ends none, so the first tick draws from
    // step 0 to step 1.
    a.segmentPos = 1;
    a.segmentTimer.setInterval(timerInterval(toolpath[0], s.TimeScale));
    a.segmentTimer.setEnabled(true);
    return true;
}

void stop(Animation& a) {
    a.segmentTimer.setEnabled(false);
    a.subStepTimer.setEnabled(false);
}

void segmentStep(Animation& a, Raster& raster, const TVertexArray& toolpath,
                 const ViewSettings& s) {
    const std::int32_t k = a.segmentPos;
    const auto length = static_cast<std::int64_t>(toolpath.size());
    // Also the way out for a toolpath of one step: Animate starts the timer, and the first tick
    // stops it with nothing drawn.
    if (k < 1 || k >= length) {
        a.segmentTimer.setEnabled(false);
        return;
    }
    // Set before any drawing: if it throws, nothing is drawn and segmentPos still names this
    // segment. The sub-step count below is taken from this interval.
    a.segmentTimer.setInterval(timerInterval(toolpath[k], s.TimeScale));
    if (k >= 2)
        segment(raster, toolpath[k - 2], toolpath[k - 1], s, kGreen, kBlack);
    segment(raster, toolpath[k - 1], toolpath[k], s, kRed, kYellow);

    // All arithmetic of the sub-steps is done here; a sub-step only draws.
    const auto count = static_cast<std::int32_t>(a.segmentTimer.interval / kSubStepInterval);
    a.subStepTimer.setInterval(kSubStepInterval);
    if (count > 1) {
        const TVertex& from = toolpath[k - 1];
        const TVertex& to = toolpath[k];
        TVertex step;
        step.XG = fdiv(fsub(to.XG, from.XG), count);
        step.YG = fdiv(fsub(to.YG, from.YG), count);
        step.XD = fdiv(fsub(to.XD, from.XD), count);
        step.YD = fdiv(fsub(to.YD, from.YD), count);
        // One point more than sub-steps, for the start. At 300 ms, XG going from 0 to 6 gives
        // count 3, step 2 and the points 0, 2, 4, 6.
        TVertexArray points(static_cast<std::size_t>(count) + 1);
        points[0] = from;
        // Repeated addition, as the points are walked; the last one meets `to` up to rounding.
        for (std::size_t j = 1; j < points.size(); ++j) {
            points[j].XG = fadd(points[j - 1].XG, step.XG);
            points[j].YG = fadd(points[j - 1].YG, step.YG);
            points[j].XD = fadd(points[j - 1].XD, step.XD);
            points[j].YD = fadd(points[j - 1].YD, step.YD);
        }
        // Built aside and moved in whole, so an arithmetic fault above leaves the old list and its
        // position matching.
        a.midpoints = std::move(points);
        a.midpointPos = 1;
        a.subStepTimer.setEnabled(true);
    }
    a.segmentPos = k + 1;
    // Only the segment timer ends here; the sub-steps of the last segment still run on their own
    // timer.
    if (a.segmentPos >= length)
        a.segmentTimer.setEnabled(false);
}

void subStep(Animation& a, Raster& raster, const ViewSettings& s) {
    const std::int32_t m = a.midpointPos;
    const auto length = static_cast<std::int64_t>(a.midpoints.size());
    if (m < 1 || m >= length) { // never while the list and the position agree
        a.subStepTimer.setEnabled(false);
        return;
    }
    segment(raster, a.midpoints[m - 1], a.midpoints[m], s, kBlack, kGreen);
    // Advanced after the drawing, so the position less one is the point last drawn, as
    // animatedPosition reads it.
    a.midpointPos = m + 1;
    if (a.midpointPos >= length)
        a.subStepTimer.setEnabled(false);
}

std::optional<TVertex> animatedPosition(const Animation& a, const TVertexArray& toolpath) {
    if (a.subStepTimer.ticking()) {
        // Before the first sub-step this is point 0, the segment's start, although the whole
        // segment is already drawn in red and yellow.
        const std::int32_t m = a.midpointPos - 1;
        if (m >= 0 && static_cast<std::size_t>(m) < a.midpoints.size())
            return a.midpoints[static_cast<std::size_t>(m)];
    }
    const std::int32_t k = a.segmentPos - 1;
    if (k < 0 || static_cast<std::size_t>(k) >= toolpath.size())
        return std::nullopt;
    return toolpath[static_cast<std::size_t>(k)];
}

} // namespace korvex
