// Mirroring timer state onto QTimer.
#include "ui/platform_timer.h"

namespace korvex {

PlatformTimer::PlatformTimer(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PlatformTimer::timeout);
}

void PlatformTimer::mirror(const TimerState& state) {
    if (!state.ticking()) {
        timer_.stop(); // disabled, or enabled with interval 0, which never ticks
    } else if (state.countdowns != countdowns_ || !timer_.isActive()) {
        // TimerState refuses intervals of 2^31 ms and more, so the interval fits an int.
        timer_.start(static_cast<int>(state.interval));
    }
    countdowns_ = state.countdowns;
}

} // namespace korvex
