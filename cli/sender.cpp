// korvex-cli send's streaming loop between a serial port and the engine, with its reports on
// standard error.
#include "cli/sender.h"

#include "cli/command_support.h"
#include "cli/terminal_text.h"
#include "machine/stream_report.h"
#include "model/number_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace korvex::cli {

// Each turn waits briefly for serial input, hands it to the session with the time, and writes back
// the bytes the session returns. Session times are seconds since this constructor ran, on a steady
// clock. A PortGoneError from reading or writing leads to lost(), after which write() drops
// everything.
Sender::Sender(SerialPort& port, StreamSession& session)
    : port_(port), session_(session), start_(Clock::now()), terminal_(isatty(2) != 0) {}

double Sender::now() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Sender::write(const std::string& bytes) {
    if (bytes.empty() || portGone_)
        return;
    try {
        port_.write(bytes);
    } catch (const PortGoneError&) {
        lost();
    }
}

void Sender::step() {
    if (session_.engine().phase() != StreamPhase::Lost) {
        std::string out;
        try {
            // The engine tells which of the bytes are the controller's answers.
            if (port_.wait(20))
                if (const std::string bytes = port_.read(); !bytes.empty())
                    out += session_.received(bytes, now());
        } catch (const PortGoneError&) {
            lost();
        }
        // Runs even when nothing arrived or the port was just lost, so the session's clock
        // advances through silence. Its bytes follow the answers to received input in one write.
        out += session_.tick(now());
        write(out);
    } else {
        // Nothing more to hear; the loop only waits for its own limits.
        ::usleep(20000);
    }
    // Drained in both branches, so messages still queued in the Lost phase are printed too.
    for (const std::string& m : session_.takeMessages())
        print("controller: " + terminalSafe(m));
}

void Sender::showProgress(bool last) {
    const double t = now();
    const double interval = terminal_ ? 0.2 : 5;
    if (!last && t - lastProgress_ < interval)
        return;
    lastProgress_ = t;
    std::string line = session_.progressLine(t);
    if (terminal_) {
        const std::size_t width = line.size();
        // Spaces cover the tail of a longer earlier line: 40 characters over 50 get 10 spaces. The
        // width kept is the unpadded one.
        if (line.size() < shownWidth_)
            line.append(shownWidth_ - line.size(), ' ');
        std::string text = "\r" + line + (last ? "\n" : "");
        std::fwrite(text.data(), 1, text.size(), stderr);
        shownWidth_ = last ? 0 : width;
    } else {
        printLine(stderr, line);
    }
    std::fflush(stderr);
}

void Sender::print(const std::string& text) {
    if (terminal_ && shownWidth_ > 0) {
        const std::string blank = "\r" + std::string(shownWidth_, ' ') + "\r";
        std::fwrite(blank.data(), 1, blank.size(), stderr);
        shownWidth_ = 0;
        // Makes the interval test pass, so the erased progress line is redrawn at the next
        // showProgress().
        lastProgress_ = -1e300;
    }
    printLine(stderr, text);
    std::fflush(stderr);
}

void Sender::lost() {
    portGone_ = true;
    session_.portLost(now());
}

} // namespace korvex::cli
