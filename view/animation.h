// The animation: segment by segment in time, each with sub-steps of 100 ms, driven by two timers
// that are plain state here and mirrored onto real timers by the window.
#pragma once

#include "model/vertex.h"
#include "model/view_settings.h"
#include "view/raster.h"

#include <cstdint>

namespace korvex {

inline constexpr std::int32_t TIMER2_INTERVAL = 100;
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
    std::int32_t SegmentPos = 0;
    std::int32_t Midpoint_Pos = 0;
    TVertexArray Midpoint_Vertex;
    TimerState Timer1; // segment steps
    TimerState Timer2; // sub-steps
};

// Round((T * 1000) * TimeScale), ties to even, as an unsigned 32-bit interval (its low 32 bits).
// A value that cannot be computed raises the arithmetic fault.
std::uint32_t tickInterval(double T, double TimeScale);

// Animate: clears the area; for a toolpath of at least one step starts Timer1 with the tick
// interval of step 0 (10 ms for 0) and returns true, after which the window enables AutoScale.
// An empty toolpath only clears the area.
bool animate(Animation& a, Raster& raster, const TVertexArray& toolpath, const ViewSettings& s);

// Stops both timers, as after a tick that failed: a failure would come again at every tick.
void stop(Animation& a);

// One tick of Timer1: redraws the previous segment in Draw's colours, draws the current one red
// and yellow, and prepares its sub-steps.
void segmentStep(Animation& a, Raster& raster, const TVertexArray& toolpath, const ViewSettings& s);

// One tick of Timer2: the next piece of the current segment, G black and D green.
void subStep(Animation& a, Raster& raster, const ViewSettings& s);

} // namespace korvex
