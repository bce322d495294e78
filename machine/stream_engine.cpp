// The streaming state machine: counting characters (grbl family) or one numbered line at a time
// (Marlin), status polls, feed hold, and a stop that leaves the wire cold and at rest.
#include "machine/stream_engine.h"

#include "machine/gcode_writer.h"
#include "machine/marlin_reports.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvex {

namespace {

// A controller's line that never ends is noise (a wrong baud rate gives that), not a report.
constexpr std::size_t kLongestAnswer = 1024;
// Marlin on an Arduino resets when its port opens and takes a second or two to start listening:
// M110 goes again until it is answered.
constexpr double kMarlinConnectRetry = 2;
// After the last answer to an M110 sent more than once, this long without a word means no
// other answer is on its way.
constexpr double kMarlinSettle = 0.5;
// The longest heat test the window and korvex-cli offer: long enough to see a wire glow.
constexpr double kLongestHeatTest = 120;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string secondsText(double seconds) {
    return fixedText(seconds, 1) + " s";
}

// A measured time, with its tenth even where it is 0: "5.0 s".
std::string measuredText(double seconds) {
    std::string text = fixedText(seconds, 1);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text + " s";
}

// The digits of a resend request that no whole number holds, for its message.
std::string_view digitsOf(std::string_view text) {
    const std::size_t from = std::min(text.find_first_of("0123456789"), text.size());
    const std::size_t to = std::min(text.find_first_not_of("0123456789", from), text.size());
    return text.substr(from, to - from);
}

bool grblFamilyLine(std::string_view text) {
    // Messages in brackets ([MSG:...], [VER:...], [GC:...]), settings ($110=500) and the echo of
    // a startup line (>G54:ok).
    return (text.front() == '[' && text.back() == ']') || text.front() == '$' ||
           text.front() == '>';
}

bool marlinReportLine(std::string_view text) {
    // Its messages (echo:, //action:), temperatures, the build's answers to M115, the idle "wait".
    for (const std::string_view start :
         {"echo:", "//", "T:", "B:", "FIRMWARE_NAME:", "Cap:", "wait", "Marlin", "Not SD"})
        if (text.starts_with(start))
            return true;
    return false;
}

} // namespace

std::string streamPhaseName(StreamPhase phase) {
    switch (phase) {
    case StreamPhase::Connecting:
        return "connecting";
    case StreamPhase::Ready:
        return "ready";
    case StreamPhase::Streaming:
        return "streaming";
    case StreamPhase::Holding:
        return "holding";
    case StreamPhase::Stopping:
        return "stopping";
    case StreamPhase::Lost:
        return "lost";
    }
    return "";
}

StreamEngine::StreamEngine(const MachineProfile& profile)
    : profile_(profile), axisIndices_(grblAxisIndices(profile.axes)),
      rxBuffer_(profile.stream.rxBuffer) {
    if (profile.stream.protocol == StreamProtocol::None)
        throw Error("The machine \"" + profile.name +
                    "\" is not streamed: its profile has no [stream] table");
}

// ---------------------------------------------------------------- the connection

std::string StreamEngine::open(double now) {
    std::string out;
    opened_ = lastHeard_ = lastConnectTry_ = now;
    connectTries_ = 1;
    reportedRx_.reset();
    rxBuffer_ = profile_.stream.rxBuffer;
    keepAlive_ = false;
    settleUntil_.reset();
    autoReport_ = autoReportRefused_ = false;
    phase_ = StreamPhase::Connecting;
    if (grbl()) {
        out += kGrblStatusQuery;
        lastPoll_ = now;
    } else {
        queue("M110 N0", Kind::Internal);
        pump(out);
    }
    return out;
}

void StreamEngine::portLost(double now) {
    std::string ignored;
    const bool wasRunning = running();
    lose("The port has gone", now, ignored);
    summariseNoise(now, wasRunning);
}

bool StreamEngine::running() const {
    return phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding ||
           phase_ == StreamPhase::Stopping;
}

void StreamEngine::lose(std::string message, double now, std::string& out) {
    if (phase_ == StreamPhase::Lost)
        return;
    const bool running = phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding ||
                         phase_ == StreamPhase::Stopping;
    if (heatMayBeOn_ || running)
        message += ": the wire may still be hot; turn its heat off at the machine";
    failure_ = message;
    if (running) {
        outcome_ = StreamOutcome::Failed;
        ended_ = now;
    }
    phase_ = StreamPhase::Lost;
    inFlight_.clear();
    queue_.clear();
    // Whatever still reaches a controller that has stopped answering: stop and heat off.
    if (grbl()) {
        out += kGrblFeedHold;
        out += kGrblSoftReset;
    } else {
        out += "M410\n" + profile_.heatOff + "\n";
    }
}

std::string StreamEngine::received(std::string_view bytes, double now) {
    std::string out;
    const bool wasRunning = running();
    // What is sent from here on reaches the controller after these bytes left it: none of
    // them can answer it.
    ++turn_;
    for (const char c : bytes) {
        if (c != '\n' && c != '\r') {
            if (partial_.size() < kLongestAnswer)
                partial_ += c;
            else
                partialTooLong_ = true;
            continue;
        }
        const bool tooLong = std::exchange(partialTooLong_, false);
        const std::string text(trimmed(partial_));
        partial_.clear();
        if (text.empty() || phase_ == StreamPhase::Lost)
            continue;
        // A line that never ends is noise (a wrong baud rate gives that), whatever it ends in.
        if (tooLong)
            noise(text.substr(0, 40) + "...", now);
        else
            line(text, now, out);
    }
    summariseNoise(now, wasRunning && !running());
    return out;
}

void StreamEngine::line(std::string_view text, double now, std::string& out) {
    // Only a line the controller's protocol has is a sign of life: noise is not.
    if (!(grbl() ? grblLine(text, now, out) : marlinLine(text, now, out))) {
        noise(text, now);
        return;
    }
    lastHeard_ = now;
    if (settleUntil_) // still talking: its other answers may still be on their way
        settleUntil_ = std::max(*settleUntil_, now + kMarlinSettle);
}

void StreamEngine::noise(std::string_view text, double now) {
    if (noiseShown_ == 0 && noiseHidden_ == 0)
        noiseSince_ = now;
    if (noiseShown_ < kNoiseShown) {
        ++noiseShown_;
        messages_.emplace_back(text);
    } else {
        ++noiseHidden_;
    }
}

void StreamEngine::summariseNoise(double now, bool ended) {
    if (noiseShown_ == 0 || (!ended && now - noiseSince_ < kNoisePeriod))
        return;
    if (noiseHidden_ > 0)
        messages_.push_back(integerText(noiseHidden_) + " more unrecognised line" +
                            (noiseHidden_ == 1 ? "" : "s"));
    noiseShown_ = 0;
    noiseHidden_ = 0;
}

bool StreamEngine::grblLine(std::string_view text, double now, std::string& out) {
    if (text == "ok") {
        answered(true, {}, now, out);
    } else if (text.starts_with("error:")) {
        answered(false, text, now, out);
    } else if (text.starts_with("ALARM:")) {
        const std::string meaning =
            std::string(text) + ": " + grblAlarmMeaning(reportWhole(text.substr(6)).value_or(0));
        status_.state = "Alarm";
        // An alarm empties grbl's buffers and stops the wire where it is.
        inFlight_.clear();
        queue_.clear();
        const bool running = phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding ||
                             phase_ == StreamPhase::Stopping;
        if (running) {
            failure_ = meaning + " The stream has stopped at " +
                       lineTitle(acknowledged_ < lines_.size() ? acknowledged_ : 0) +
                       "; the wire may still be hot until its heat is off.";
            outcome_ = StreamOutcome::Failed;
            ended_ = now;
            phase_ = StreamPhase::Ready;
            stopStep_ = StopStep::None;
            awaitingIdle_ = false;
        } else {
            messages_.push_back(meaning);
        }
    } else if (text.front() == '<') {
        return grblStatus(text, now, out);
    } else if (const auto size = grblReceiveBuffer(text)) {
        // Only the answer to the engine's own $I gives the size, a smaller one than the
        // profile's taking its place: a larger one, or one at another time, may be noise, and
        // an overfilled buffer loses characters.
        const bool asked = phase_ == StreamPhase::Ready && !inFlight_.empty() &&
                           inFlight_.front().text == "$I" && inFlight_.front().turn != turn_;
        if (asked && *size >= 2 && static_cast<std::size_t>(*size) <= kLargestReceiveBuffer) {
            reportedRx_ = static_cast<std::size_t>(*size);
            rxBuffer_ = std::min(profile_.stream.rxBuffer, *reportedRx_);
        }
    } else if (text.starts_with("Grbl")) { // the banner a reset prints
        controllerReset(now, out);
    } else if (grblFamilyLine(text)) {
        messages_.emplace_back(text);
    } else {
        return false;
    }
    return true;
}

bool StreamEngine::grblStatus(std::string_view text, double now, std::string& out) {
    const std::array<int, 4> identity{0, 1, 2, 3};
    if (!readGrblStatus(text, axisIndices_.value_or(identity), workOffset_, status_))
        return false;
    if (phase_ == StreamPhase::Connecting) {
        phase_ = StreamPhase::Ready;
        queue("$I", Kind::Internal); // the build options give the receive buffer's size
    }
    freshStatus_ = true;
    checkReportedBuffer(now, out);
    watchIdle(now, out);
    finishIfDone(now, out);
    if (phase_ == StreamPhase::Stopping)
        stopStep(now, out);
    pump(out);
    return true;
}

// What the controller holds can never be more than what was sent and not yet answered: more
// means it answered a line it did not run, and the count that keeps its buffer from
// overfilling is wrong.
void StreamEngine::checkReportedBuffer(double now, std::string& out) {
    // Only where the size the controller gave is the one counted with: a larger one may be
    // untrue, and the free bytes of an untrue size tell nothing.
    if ((phase_ != StreamPhase::Streaming && phase_ != StreamPhase::Holding) || !reportedRx_ ||
        *reportedRx_ != rxBuffer_ || status_.bufferFree < 0)
        return;
    const auto free = static_cast<std::size_t>(status_.bufferFree);
    const std::size_t held = rxBuffer_ > free ? rxBuffer_ - free : 0;
    const std::size_t sent = inFlightBytes();
    // grbl's count runs a byte high while its ring has wrapped.
    if (held > sent + 1)
        fail("The controller holds " + integerText(static_cast<std::int64_t>(held)) +
                 " bytes, more than the " + integerText(static_cast<std::int64_t>(sent)) +
                 " sent and not yet answered: it has answered a line it did not take, so the "
                 "stream has stopped",
             now, out);
}

// An idle controller runs nothing: a line still waiting for its answer then, for longer than
// the line itself takes (a dwell), has lost its answer, and the stream would wait for ever.
void StreamEngine::watchIdle(double now, std::string& out) {
    if (phase_ != StreamPhase::Streaming || status_.state != "Idle" || inFlight_.empty()) {
        idleSince_.reset();
        idleReports_ = 0;
        return;
    }
    if (!idleSince_)
        idleSince_ = now;
    ++idleReports_;
    const InFlight& waiting = inFlight_.front();
    const bool program = waiting.kind == Kind::Program;
    const double allowed = (program ? lines_[waiting.line].seconds : 0) + kSilenceMargin;
    if (idleReports_ < kIdleReportsForLostAnswer || now - *idleSince_ <= allowed)
        return;
    fail("The controller is idle, but " +
             (program ? lineTitle(waiting.line) : "\"" + waiting.text + "\"") +
             " has had no answer for " + measuredText(now - *idleSince_) +
             ": its answer was lost, so the stream has stopped",
         now, out);
}

bool StreamEngine::marlinLine(std::string_view text, double now, std::string& out) {
    if (text.starts_with("ok")) {
        if (resendAnswer_) {
            // The ok after a resend request answers the request, not a line.
            resendAnswer_ = false;
            pump(out);
            return true;
        }
        answered(true, {}, now, out);
    } else if (marlinResendRequest(text)) {
        resendRequested(text, now, out);
    } else if (text.starts_with("Error:")) {
        // A damaged line is followed by a resend request; anything else stops the program.
        if (text.find("checksum") != std::string_view::npos ||
            text.find("Line Number") != std::string_view::npos ||
            text.find("Last Line") != std::string_view::npos)
            messages_.emplace_back(text);
        else
            answered(false, text, now, out);
    } else if (text.starts_with("echo:Unknown command")) {
        if (!inFlight_.empty() && inFlight_.front().kind == Kind::Internal &&
            inFlight_.front().text == kMarlinAutoReport) {
            // A build without position reports of its own: asked for between lines instead.
            autoReportRefused_ = true;
            messages_.push_back("Marlin does not report its position by itself (M154): it is "
                                "asked for between the program's lines");
            return true;
        }
        // Marlin answers the line with ok all the same; the program stops at it.
        const std::string what = "Marlin: " + std::string(text.substr(5));
        const bool running = phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding;
        if (!inFlight_.empty() && running && inFlight_.front().kind == Kind::Program)
            fail(lineTitle(inFlight_.front().line) + ": " + what, now, out);
        else
            messages_.push_back((inFlight_.empty() ? "" : inFlight_.front().text + ": ") + what);
    } else if (text.find("busy:") != std::string_view::npos) {
        // Marlin's keep-alive while a long move runs: the line is still being worked on.
        keepAlive_ = true;
    } else if (text == "start") {
        controllerReset(now, out);
    } else if (readMarlinPosition(text, profile_.axes, status_)) {
    } else if (marlinReportLine(text)) {
        messages_.emplace_back(text);
    } else {
        return false;
    }
    return true;
}

void StreamEngine::resendRequested(std::string_view text, double now, std::string& out) {
    // The line in flight did not arrive whole; the ok that follows answers the request.
    while (!inFlight_.empty() && inFlight_.front().kind == Kind::Program)
        inFlight_.pop_front();
    resendAnswer_ = true;
    // Outside a program nothing goes again: a stop or a finished program must not move the
    // wire.
    if (phase_ != StreamPhase::Streaming && phase_ != StreamPhase::Holding) {
        messages_.emplace_back(text);
        return;
    }
    const auto number = marlinResend(text);
    if (!number || *number < 1 || *number >= static_cast<std::int64_t>(numbered_.size())) {
        fail("Marlin asked for line " +
                 (number ? integerText(*number) : std::string(digitsOf(text))) +
                 " again, which was never sent",
             now, out);
        return;
    }
    const auto n = static_cast<std::size_t>(*number);
    resends_.resize(numbered_.size());
    if (++resends_[n] > kMostResends) {
        fail("Marlin asked for " + lineTitle(numbered_[n].line) + " again " +
                 integerText(resends_[n]) +
                 " times: it never arrives whole, so the stream has "
                 "stopped",
             now, out);
        return;
    }
    resendFrom_ = *number;
}

void StreamEngine::controllerReset(double now, std::string& out) {
    inFlight_.clear();
    queue_.clear();
    resendFrom_ = 0;
    resendAnswer_ = false;
    if (phase_ == StreamPhase::Stopping && stopStep_ == StopStep::WaitReset) {
        queue(profile_.heatOff, Kind::HeatOff);
        stopStep_ = StopStep::WaitHeatOff;
        stopDeadline_ = now + silenceLimit_;
        pump(out);
        return;
    }
    if (phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding ||
        phase_ == StreamPhase::Stopping) {
        failure_ = "The controller reset itself at " +
                   lineTitle(acknowledged_ < lines_.size() ? acknowledged_ : 0) +
                   ": the stream has stopped";
        outcome_ = StreamOutcome::Failed;
        ended_ = now;
        stopStep_ = StopStep::None;
        awaitingIdle_ = false;
        phase_ = StreamPhase::Ready;
        // A reset turns a spindle output off, but the heat may hang on another.
        queue(profile_.heatOff, Kind::HeatOff);
    } else if (phase_ == StreamPhase::Ready) {
        messages_.push_back("The controller has reset");
    }
    if (grbl()) {
        if (phase_ == StreamPhase::Connecting)
            phase_ = StreamPhase::Ready;
        queue("$I", Kind::Internal);
    } else {
        phase_ = phase_ == StreamPhase::Connecting ? phase_ : StreamPhase::Ready;
        queue("M110 N0", Kind::Internal);
        lastConnectTry_ = now;
        connectTries_ = 1; // what was sent before the reset is gone: no answer will come
        settleUntil_.reset();
        // A reset forgets the position reports asked for: asked for again once it listens.
        autoReport_ = autoReportRefused_ = false;
        if (phase_ != StreamPhase::Connecting)
            queue(std::string(kMarlinAutoReport), Kind::Internal);
    }
    pump(out);
}

void StreamEngine::connected(std::string& out) {
    phase_ = StreamPhase::Ready;
    status_.state = "Idle";
    queue("M114", Kind::Internal);
    queue(std::string(kMarlinAutoReport), Kind::Internal);
    pump(out);
}

// ---------------------------------------------------------------- answers

void StreamEngine::answered(bool ok, std::string_view error, double now, std::string& out) {
    if (inFlight_.empty() && settleUntil_)
        return; // the answer to an M110 sent twice while connecting
    // A line sent during this call has not reached the controller yet: nothing it has says
    // can answer it.
    if (inFlight_.empty() || inFlight_.front().turn == turn_) {
        const std::string answer(ok ? "ok" : error);
        if (phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding)
            // Taken as an answer, it would free room in the count that the controller's buffer
            // does not have.
            fail("The controller answered \"" + answer +
                     "\" with no line waiting for it: what its buffer holds is no longer known, "
                     "so the stream has stopped",
                 now, out);
        else
            messages_.push_back("An answer with no line waiting for it: " + answer);
        return;
    }
    const InFlight done = std::move(inFlight_.front());
    inFlight_.pop_front();
    idleSince_.reset(); // it is still working
    idleReports_ = 0;
    if (ok) {
        if (done.kind == Kind::Program)
            acknowledged_ = std::max(acknowledged_, done.line + 1);
        // The program's own heat off counts too: a finished program leaves the wire cold.
        if (done.kind == Kind::HeatOff ||
            (done.kind == Kind::Program && lines_[done.line].text == profile_.heatOff))
            heatMayBeOn_ = false;
        if (phase_ == StreamPhase::Connecting && done.kind == Kind::Internal) {
            // Marlin's M110 N0: it listens. Where M110 went more than once, a slow controller
            // may answer each: the others' oks are let pass before any line goes, or each
            // later line would be taken as answered one early.
            if (connectTries_ > 1)
                settleUntil_ = now + kMarlinSettle;
            else
                connected(out);
        }
        if (done.kind == Kind::Internal && done.text == kMarlinAutoReport)
            autoReport_ = !std::exchange(autoReportRefused_, false);
        if (done.kind == Kind::Program)
            askPosition(now);
        if (done.kind == Kind::Drain && phase_ == StreamPhase::Streaming)
            finish(now);
        if (done.kind == Kind::HeatOff && stopStep_ == StopStep::WaitHeatOff)
            endStop(now, out);
    } else {
        std::string what(error);
        if (grbl()) {
            what = "error " + std::string(error.substr(6)) + ": " +
                   grblErrorMeaning(reportWhole(error.substr(6)).value_or(0));
            // grblHAL refuses every line after an error until it gets an empty one.
            if (profile_.stream.latchedErrors)
                queue_.push_front({"", Kind::Internal});
        } else {
            what = "Marlin: " + what;
        }
        const bool running = phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding;
        if (running && (done.kind == Kind::Program || done.kind == Kind::Drain))
            fail((done.kind == Kind::Program ? lineTitle(done.line) : done.text) + ": " + what, now,
                 out);
        else
            messages_.push_back(done.text + ": " + what);
        if (done.kind == Kind::HeatOff && stopStep_ == StopStep::WaitHeatOff)
            endStop(now, out);
    }
    pump(out);
    finishIfDone(now, out);
}

void StreamEngine::finishIfDone(double now, std::string& out) {
    if (phase_ != StreamPhase::Streaming || next_ < lines_.size() || !queue_.empty())
        return;
    for (const InFlight& f : inFlight_)
        if (f.kind == Kind::Program)
            return;
    if (!awaitingIdle_) {
        awaitingIdle_ = true;
        freshStatus_ = false;
        if (grbl()) {
            // Only a report asked for after the last line counts: an older Idle is stale.
            out += kGrblStatusQuery;
            lastPoll_ = now;
        } else {
            queue("M400", Kind::Drain); // answered once every move has run
            pump(out);
        }
        return;
    }
    if (grbl() && freshStatus_ && status_.state == "Idle")
        finish(now);
}

// Marlin without reports of its own is asked where the wire is between the program's lines,
// where nothing waits for its answer, as often as grbl is polled. The query goes unnumbered:
// Marlin takes such a line between numbered ones without counting it, so the numbering and any
// resend stay the program's alone, and a damaged query moves nothing.
bool StreamEngine::askPosition(double now) {
    if (grbl() || autoReport_ ||
        (phase_ != StreamPhase::Streaming && phase_ != StreamPhase::Holding) ||
        !inFlight_.empty() || !queue_.empty() || resendFrom_ > 0 ||
        now - lastPoll_ < kStatusInterval)
        return false;
    lastPoll_ = now;
    queue(std::string(kMarlinPositionQuery), Kind::Internal);
    return true;
}

void StreamEngine::finish(double now) {
    outcome_ = StreamOutcome::Finished;
    phase_ = StreamPhase::Ready;
    awaitingIdle_ = false;
    ended_ = now;
    if (!grbl())
        status_.state = "Idle";
}

void StreamEngine::fail(std::string message, double now, std::string& out) {
    if (!failure_)
        failure_ = std::move(message);
    outcome_ = StreamOutcome::Failed;
    stopFailed_ = true;
    if (phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding)
        startStop(now, out);
}

// ---------------------------------------------------------------- sending

void StreamEngine::queue(std::string text, Kind kind) {
    queue_.push_back({std::move(text), kind});
}

std::size_t StreamEngine::inFlightBytes() const {
    std::size_t bytes = 0;
    for (const InFlight& f : inFlight_)
        bytes += f.bytes;
    return bytes;
}

void StreamEngine::pump(std::string& out) {
    if (phase_ == StreamPhase::Lost)
        return;
    if (grbl()) {
        while (sendOne(out)) {
        }
    } else if (inFlight_.empty()) {
        sendOne(out);
    }
}

void StreamEngine::push(InFlight sent) {
    sent.turn = turn_;
    inFlight_.push_back(std::move(sent));
}

bool StreamEngine::sendOne(std::string& out) {
    InFlight next;
    bool fromQueue = false;
    if (resendFrom_ > 0) {
        next = numbered_[static_cast<std::size_t>(resendFrom_)];
        resendFrom_ =
            resendFrom_ + 1 < static_cast<std::int64_t>(numbered_.size()) ? resendFrom_ + 1 : 0;
        out += next.text + "\n";
        push(std::move(next));
        return true;
    }
    if (!queue_.empty()) {
        next.text = queue_.front().text;
        next.kind = queue_.front().kind;
        fromQueue = true;
    } else if (phase_ == StreamPhase::Streaming && next_ < lines_.size()) {
        next.text = lines_[next_].text;
        next.kind = Kind::Program;
        next.line = next_;
    } else {
        return false;
    }
    next.bytes = next.text.size() + 1;
    // grbl's ring buffer holds one byte less than its size. While a program runs, room for its
    // longest line stays free besides: one ok too many, answering a line still in the buffer,
    // then cannot overfill it before the controller's reports or the answers' end give it away.
    const std::size_t inFlight = inFlightBytes();
    const std::size_t reserve = inFlight > 0 && phase_ == StreamPhase::Streaming ? reserve_ : 0;
    if (grbl() && inFlight + next.bytes + reserve > rxBuffer_ - 1)
        return false;
    if (!grbl() && next.kind == Kind::Program) {
        next.text = marlinNumberedLine(static_cast<std::int64_t>(numbered_.size()), next.text);
        next.bytes = next.text.size() + 1;
        numbered_.push_back(next);
    }
    out += next.text + "\n";
    if (next.kind == Kind::Program) {
        const std::string& text = lines_[next_].text;
        if (text == heatOnLine(profile_))
            heatMayBeOn_ = true;
        ++next_;
    }
    if (next.kind == Kind::HeatOn)
        heatMayBeOn_ = true;
    push(std::move(next));
    if (fromQueue)
        queue_.pop_front();
    return true;
}

std::string StreamEngine::send(std::vector<ProgramLine> lines, double now) {
    checkIdle("send a program");
    if (lines.empty())
        throw Error("The program has no lines to send");
    for (const ProgramLine& l : lines)
        checkLength(l.text);
    lines_ = std::move(lines);
    remainingAfter_.assign(lines_.size() + 1, 0);
    double longest = 0;
    reserve_ = 0;
    for (std::size_t i = lines_.size(); i-- > 0;) {
        remainingAfter_[i] = remainingAfter_[i + 1] + lines_[i].seconds;
        longest = std::max(longest, lines_[i].seconds);
        reserve_ = std::max(reserve_, lines_[i].text.size() + 1);
    }
    // grbl answers a status query in a dwell too; Marlin may not, and only its line times tell.
    silenceLimit_ = grbl() ? kSilenceMargin : longest + kSilenceMargin;
    next_ = acknowledged_ = 0;
    idleSince_.reset();
    idleReports_ = 0;
    resends_.clear();
    outcome_ = StreamOutcome::None;
    failure_.reset();
    stopFailed_ = false;
    awaitingIdle_ = false;
    started_ = now;
    ended_.reset();
    lastHeard_ = now;
    phase_ = StreamPhase::Streaming;
    std::string out;
    if (!grbl()) {
        // Numbering starts again with every program, N1 its first line.
        numbered_.assign(1, InFlight{});
        queue("M110 N0", Kind::Internal);
        status_.state = "Run";
    }
    pump(out);
    return out;
}

std::string StreamEngine::hold(double) {
    if (phase_ != StreamPhase::Streaming)
        throw Error("No program is running to pause");
    phase_ = StreamPhase::Holding;
    if (grbl())
        return std::string(1, kGrblFeedHold);
    messages_.push_back("Marlin has no feed hold: the moves it holds already run to their end, "
                        "then the wire waits in the foam");
    return {};
}

std::string StreamEngine::resume(double) {
    if (phase_ != StreamPhase::Holding)
        throw Error("No program is paused");
    phase_ = StreamPhase::Streaming;
    std::string out;
    if (grbl())
        out += kGrblCycleStart;
    pump(out);
    return out;
}

// ---------------------------------------------------------------- stop

std::string StreamEngine::stop(double now) {
    std::string out;
    if (phase_ == StreamPhase::Lost || phase_ == StreamPhase::Connecting)
        return out;
    if (phase_ == StreamPhase::Stopping)
        return out; // already on its way
    stopFailed_ = false;
    if (phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding) {
        outcome_ = StreamOutcome::Stopped;
        ended_ = now;
    }
    startStop(now, out);
    return out;
}

void StreamEngine::startStop(double now, std::string& out) {
    phase_ = StreamPhase::Stopping;
    heatOffAt_.reset();
    awaitingIdle_ = false;
    queue_.clear();
    if (!ended_)
        ended_ = now;
    if (grbl()) {
        out += kGrblFeedHold;
        out += kGrblStatusQuery;
        lastPoll_ = now;
        freshStatus_ = false; // only a report after the hold tells whether the wire is at rest
        stopStep_ = StopStep::WaitHold;
        stopDeadline_ = now + kHoldTimeout;
        return;
    }
    // Marlin's M410 empties its planner at once where its emergency parser is built in, and
    // in turn otherwise; it is answered in turn all the same.
    out += "M410\n";
    push({6, Kind::Internal, 0, "M410"});
    queue(profile_.heatOff, Kind::HeatOff);
    stopStep_ = StopStep::WaitHeatOff;
    stopDeadline_ = now + silenceLimit_;
    pump(out);
}

void StreamEngine::stopStep(double now, std::string& out) {
    if (stopStep_ == StopStep::WaitHold) {
        const std::string& state = status_.state;
        const bool atRest = freshStatus_ && (state == "Hold:0" || state == "Hold" ||
                                             state == "Idle" || state.starts_with("Alarm"));
        if (!atRest && now < stopDeadline_)
            return;
        if (!atRest)
            messages_.push_back("The wire had not come to rest after " + secondsText(kHoldTimeout) +
                                " of feed hold: reset all the same");
        if (state.starts_with("Hold"))
            out += kGrblSpindleStop;
        out += kGrblSoftReset;
        inFlight_.clear();
        queue_.clear();
        stopStep_ = StopStep::WaitReset;
        stopDeadline_ = now + kHoldTimeout;
    } else if (stopStep_ == StopStep::WaitReset && now >= stopDeadline_) {
        messages_.push_back("No banner after the soft reset: heat off all the same");
        queue(profile_.heatOff, Kind::HeatOff);
        stopStep_ = StopStep::WaitHeatOff;
        stopDeadline_ = now + silenceLimit_;
        pump(out);
    } else if (stopStep_ == StopStep::WaitHeatOff && now >= stopDeadline_) {
        messages_.push_back("Heat off was not answered");
        endStop(now, out);
    }
}

void StreamEngine::endStop(double, std::string& out) {
    stopStep_ = StopStep::None;
    // The failure is the last thing said: it must not leave out that the wire may be hot.
    if (outcome_ == StreamOutcome::Failed && heatMayBeOn_ && failure_)
        *failure_ += std::string(failure_->ends_with('.') ? " " : ". ") +
                     "Its heat off was not confirmed: the wire may still be hot; turn its heat "
                     "off at the machine";
    phase_ = StreamPhase::Ready;
    if (!grbl())
        status_.state = "Idle";
    // Where the wire stopped, for the report.
    if (grbl()) {
        out += kGrblStatusQuery;
    } else {
        queue("M114", Kind::Internal);
        pump(out);
    }
}

// ---------------------------------------------------------------- time

std::string StreamEngine::tick(double now) {
    std::string out;
    if (phase_ == StreamPhase::Lost)
        return out;
    const bool wasRunning = running();
    if (phase_ == StreamPhase::Connecting && now - opened_ > kConnectTimeout) {
        lose("No answer from the controller within " + secondsText(kConnectTimeout) + ": is it a " +
                 std::string(grbl() ? "grbl-family" : "Marlin") + " controller, at this baud rate?",
             now, out);
        return out;
    }
    // Only a controller that has said nothing since the last M110 may have lost it: one that
    // talks (busy:, echo:) has heard it, and another would bring an ok too many, which would
    // acknowledge every later line one early.
    if (settleUntil_ && now >= *settleUntil_) {
        settleUntil_.reset();
        connected(out);
    }
    if (!grbl() && phase_ == StreamPhase::Connecting && !settleUntil_ &&
        lastHeard_ <= lastConnectTry_ && now - lastConnectTry_ >= kMarlinConnectRetry) {
        inFlight_.clear();
        queue_.clear();
        queue("M110 N0", Kind::Internal);
        lastConnectTry_ = now;
        ++connectTries_;
        pump(out);
    }
    // Marlin runs the moves it holds to their end while paused: the wire still moves.
    if (phase_ == StreamPhase::Holding && askPosition(now))
        pump(out);
    if (grbl()) {
        const double interval =
            phase_ == StreamPhase::Stopping ? kStopStatusInterval : kStatusInterval;
        if (now - lastPoll_ >= interval) {
            out += kGrblStatusQuery;
            lastPoll_ = now;
        }
    }
    if (heatOffAt_ && now >= *heatOffAt_) {
        heatOffAt_.reset();
        queue(profile_.heatOff, Kind::HeatOff);
        pump(out);
    }
    if (phase_ == StreamPhase::Stopping)
        stopStep(now, out);
    // grbl answers every status query, so any silence means it is gone; Marlin says nothing
    // while it works through a move unless asked, so only a line waiting counts.
    const bool waiting = phase_ == StreamPhase::Streaming || phase_ == StreamPhase::Holding ||
                         phase_ == StreamPhase::Stopping || !inFlight_.empty();
    double limit = silenceLimit_;
    if (phase_ == StreamPhase::Ready)
        limit = grbl() ? kSilenceMargin : kLongestCommand;
    // A Marlin whose keep-alive is built in speaks while it works, however long a line takes.
    if (keepAlive_)
        limit = std::min(limit, kLongestKeepAlive + kSilenceMargin);
    if ((grbl() || waiting) && phase_ != StreamPhase::Connecting && now - lastHeard_ > limit)
        lose("The controller has not answered for " + measuredText(now - lastHeard_), now, out);
    summariseNoise(now, wasRunning && !running());
    return out;
}

// ---------------------------------------------------------------- commands

bool StreamEngine::idle() const {
    return phase_ == StreamPhase::Ready && inFlight_.empty() && queue_.empty() &&
           (!grbl() || status_.state == "Idle");
}

void StreamEngine::checkIdle(std::string_view what, bool inAlarmToo) const {
    const std::string action(what);
    if (phase_ == StreamPhase::Connecting)
        throw Error("Cannot " + action + ": the controller has not answered yet");
    if (phase_ == StreamPhase::Lost)
        throw Error("Cannot " + action + ": " + failure_.value_or("the connection is lost"));
    if (phase_ != StreamPhase::Ready)
        throw Error("Cannot " + action + " while a program runs");
    if (grbl() && status_.state.starts_with("Alarm")) {
        if (inAlarmToo)
            return;
        std::string way;
        if (profile_.stream.unlock)
            way = "unlock it ($X)";
        if (profile_.stream.home)
            way += std::string(way.empty() ? "" : " or ") + "home it ($H)";
        throw Error("Cannot " + action + ": the controller is in alarm" +
                    (way.empty() ? std::string() : "; " + way + " first"));
    }
    if (grbl() && status_.state != "Idle")
        throw Error("Cannot " + action + ": the controller is not idle (" + status_.state + ")");
    if (!inFlight_.empty() || !queue_.empty())
        throw Error("Cannot " + action + ": the controller is still answering the last command");
}

void StreamEngine::checkLength(std::string_view text) const {
    const std::size_t limit = streamLineLimit(profile_, rxBuffer_);
    if (text.size() > limit)
        throw Error(lineExcerpt(text) + lineTooLongText(text.size(), limit));
}

std::string StreamEngine::command(std::string_view line, double now) {
    checkIdle("send a command");
    checkLength(line);
    std::string out;
    queue(std::string(line), Kind::Command);
    pump(out);
    (void)now;
    return out;
}

std::string StreamEngine::unlock(double now) {
    if (!grbl() || !profile_.stream.unlock)
        throw Error("This machine has no unlock");
    checkIdle("unlock", true);
    std::string out;
    queue("$X", Kind::Command);
    pump(out);
    (void)now;
    return out;
}

std::string StreamEngine::home(double now) {
    if (!profile_.stream.home)
        throw Error("This machine's profile does not offer homing");
    checkIdle("home", true);
    std::string out;
    queue(grbl() ? "$H" : "G28", Kind::Command);
    pump(out);
    (void)now;
    return out;
}

std::string StreamEngine::jog(Axis axis, double distance, double feed, double now) {
    checkIdle("jog");
    if (!std::isfinite(distance) || distance == 0)
        throw Error("A jog needs a distance, not " + numberText(distance));
    if (!std::isfinite(feed) || !(feed > 0))
        throw Error("A jog needs a feed above 0, not " + numberText(feed));
    const std::string move = std::string(1, profile_.axes[static_cast<std::size_t>(axis)]) +
                             fixedText(distance, profile_.decimals) + " F" +
                             fixedText(feed, profile_.decimals);
    const std::string units = profile_.units == Units::Inches ? "G20" : "G21";
    std::string out;
    if (grbl()) {
        queue("$J=G91 " + units + " " + move, Kind::Command);
    } else {
        queue("G91", Kind::Command);
        queue("G1 " + move, Kind::Command);
        queue("G90", Kind::Command);
    }
    pump(out);
    (void)now;
    return out;
}

std::string StreamEngine::heatTest(double seconds, double now) {
    checkIdle("test the heat");
    if (!std::isfinite(seconds) || !(seconds > 0) || seconds > kLongestHeatTest)
        throw Error("A heat test lasts from 0 to " + numberText(kLongestHeatTest) +
                    " seconds, not " + numberText(seconds));
    std::string out;
    queue(heatOnLine(profile_), Kind::HeatOn);
    heatOffAt_ = now + seconds;
    pump(out);
    return out;
}

// ---------------------------------------------------------------- reports

StreamProgress StreamEngine::progress(double now) const {
    StreamProgress p;
    p.total = lines_.size();
    p.sent = next_;
    p.acknowledged = acknowledged_;
    if (!lines_.empty()) {
        p.elapsed = ended_.value_or(now) - started_;
        p.remaining = remainingAfter_[std::min(acknowledged_, lines_.size())];
    }
    return p;
}

std::vector<std::string> StreamEngine::takeMessages() {
    return std::exchange(messages_, {});
}

std::string StreamEngine::lineTitle(std::size_t index) const {
    if (index >= lines_.size())
        return "the program's end";
    return "Line " + integerText(static_cast<std::int64_t>(lines_[index].number)) + " (" +
           lines_[index].text + ")";
}

} // namespace korvex
