// A QTimer that follows a TimerState: it ticks only while the state ticks, and restarts its
// countdown exactly when the state starts a fresh one.
#pragma once

#include "view/animation.h"

#include <QTimer>

namespace korvex {

class PlatformTimer : public QObject {
    Q_OBJECT

  public:
    explicit PlatformTimer(QObject* parent = nullptr);

    // Brings the real timer in line with `state`.
    void mirror(const TimerState& state);
    bool isActive() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }

  Q_SIGNALS:
    void timeout();

  private:
    QTimer timer_;
    std::uint64_t countdowns_ = 0;
};

} // namespace korvex
