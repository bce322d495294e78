// The animation: segment by segment in time, each with sub-steps of 100 ms, driven by two timers
// that are plain state here and mirrored onto real timers by the window.
#pragma once

#include "model/vertex.h"
#include "model/view_settings.h"
#include "view/raster.h"

#include <cstdint>
#include <optional>

namespace korvex {

inline constexpr std::int32_t kSubStepInterval = 100;
inline constexpr const char* kNoTimers = "No timers available";

// A platform timer as the animation relies on it. An enabled timer with interval 0 never ticks;
// setting the interval or the enabled state to the value it has changes nothing; a new interval
// on an enabled timer, or enabling a disabled one, starts a fresh countdown (counted in
// `countdowns`, so the window can mirror it); an interval of 2^31 ms or more cannot run: asking
// for it throws "No timers available" and leaves the timer not ticking.
struct TimerState {
    std::uint32_t interval = 0;
    bool enabled = false;
    std::uint64_t countdowns = 0;

    void setInterval(std::uint32_t ms);
    void setEnabled(bool on);
    bool ticking() const { return enabled && interval != 0; }
};

struct Animation {
    std::int32_t segmentPos = 0;
    std::int32_t midpointPos = 0;
    TVertexArray midpoints;
    TimerState segmentTimer; // segment steps: the window's Timer1 follows it
    TimerState subStepTimer; // sub-steps: the window's Timer2 follows it
};

// Round((T * 1000) * TimeScale), ties to even, as an unsigned 32-bit interval (its low 32 bits).
// A value that cannot be computed raises the arithmetic fault.
std::uint32_t tickInterval(double T, double TimeScale);

// Animate: clears the area; for a toolpath of at least one step starts the segment timer with the
// tick interval of step 0 (10 ms for 0) and returns true, after which the window enables AutoScale.
// An empty toolpath only clears the area.
bool animate(Animation& a, Raster& raster, const TVertexArray& toolpath, const ViewSettings& s);

// Stops both timers, as after a tick that failed: a failure would come again at every tick.
void stop(Animation& a);

// One tick of the segment timer: redraws the previous segment in Draw's colours, draws the current
// one red and yellow, and prepares its sub-steps.
void segmentStep(Animation& a, Raster& raster, const TVertexArray& toolpath, const ViewSettings& s);

// One tick of the sub-step timer: the next piece of the current segment, G black and D green.
void subStep(Animation& a, Raster& raster, const ViewSettings& s);

// Where the animation has drawn the wire to: while sub-steps run, the sub-step point last drawn;
// else the end of the segment last drawn (step 0 once Animate has started, the last step once it
// has ended). None before any Animate, or for a position the toolpath does not hold.
std::optional<TVertex> animatedPosition(const Animation& a, const TVertexArray& toolpath);

} // namespace korvex
