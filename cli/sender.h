// korvex-cli send's streaming loop between a serial port and the engine, with its reports on
// standard error.
#pragma once

#include "cli/serial_port.h"
#include "machine/stream_session.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace korvex::cli {

// The streaming loop between a serial port and the streaming layer, with its reports on
// standard error.
class Sender {
  public:
    Sender(SerialPort& port, StreamSession& session);

    double now() const;

    // Lost or not: a controller that stopped answering may still take the engine's last
    // feed hold and reset.
    void write(const std::string& bytes);

    // One turn: what has arrived, the passing of time, what to send in answer.
    void step();

    // Runs turns until `done` or `limit` seconds from now; false at the limit.
    template <class Done> bool runUntil(Done&& done, double limit) {
        const double until = now() + limit;
        while (!done()) {
            if (now() >= until)
                return false;
            step();
            if (streaming_)
                showProgress(false);
        }
        return true;
    }

    void startedStreaming() { streaming_ = true; }

    // The progress line, with the heat and where the wire is once the controller has said: in
    // place on a
    // terminal, five times a second at most; otherwise as a line of its own every five seconds.
    // `last` prints it whatever the time, and ends it.
    void showProgress(bool last);

    // A line of its own on standard error, clearing a progress line shown in place.
    void print(const std::string& text);

  private:
    using Clock = std::chrono::steady_clock;

    void lost();

    SerialPort& port_;
    StreamSession& session_;
    Clock::time_point start_;
    bool terminal_;
    bool streaming_ = false;
    bool portGone_ = false;
    double lastProgress_ = -1e300;
    std::size_t shownWidth_ = 0;
};

} // namespace korvex::cli
