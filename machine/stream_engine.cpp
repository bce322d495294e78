// The streaming state machine: the program, its phases, its one end path, the heat and the
// progress; the controller family's own parts are asked of its ControllerProtocol.
#include "machine/stream_engine.h"

#include "machine/gcode_writer.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvex {

namespace {

// A controller's line that never ends is noise (a wrong baud rate gives that), not a report.
constexpr std::size_t kLongestAnswer = 1024;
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

std::unique_ptr<ControllerProtocol> protocolFor(const MachineProfile& profile) {
    auto protocol = makeProtocol(profile);
    if (!protocol)
        throw Error("The machine \"" + profile.name +
                    "\" is not streamed: its profile has no [stream] table");
    return protocol;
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
    : link_(profile), protocol_(protocolFor(profile)) {
    settle();
}

// ---------------------------------------------------------------- the connection

std::string StreamEngine::open(double now) {
    std::string out;
    opened_ = link_.lastHeard = now;
    link_.phase = StreamPhase::Connecting;
    link_.status.workKnown = false;
    alarmSinceReset_ = false;
    protocol_->open(link_, now, out);
    pump(out);
    settle();
    return out;
}

void StreamEngine::portLost(double now) {
    std::string ignored;
    const bool wasRunning = running();
    lose("The port has gone", now, ignored);
    summariseNoise(now, wasRunning);
    settle();
}

bool StreamEngine::running() const {
    return link_.streaming() || link_.phase == StreamPhase::Stopping;
}

void StreamEngine::lose(std::string message, double now, std::string& out) {
    if (link_.phase == StreamPhase::Lost)
        return;
    const bool wasRunning = running();
    if (heat_ != HeatState::Off || wasRunning)
        message += ": the wire may still be hot; turn its heat off at the machine";
    // Nothing more reaches the controller: whatever heat it had, or a program gave it, stays.
    if (heat_ == HeatState::On || link_.streaming()) {
        heat_ = HeatState::Unknown;
        heatConfirmed_ = false;
    }
    failure_ = message;
    if (wasRunning)
        end(EndWay::Blind, StreamOutcome::Failed, message, now, out);
    link_.phase = StreamPhase::Lost;
    link_.inFlight.clear();
    link_.queue.clear();
    stopStep_ = StopStep::None;
    endingProgram_ = false;
    heatOffAt_.reset();
    // Whatever still reaches a controller that has stopped answering: stop and heat off.
    out += protocol_->lastWords(link_);
}

std::string StreamEngine::received(std::string_view bytes, double now) {
    std::string out;
    const bool wasRunning = running();
    // What is sent from here on reaches the controller after these bytes left it: none of
    // them can answer it.
    ++link_.turn;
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
        if (text.empty() || link_.phase == StreamPhase::Lost)
            continue;
        // A line that never ends is noise (a wrong baud rate gives that), whatever it ends in.
        if (tooLong)
            noise(text.substr(0, 40) + "...", now);
        else
            line(text, now, out);
    }
    summariseNoise(now, wasRunning && !running());
    settle();
    return out;
}

void StreamEngine::line(std::string_view text, double now, std::string& out) {
    const Heard heard = protocol_->line(link_, text, now);
    // Only a line the controller's protocol has is a sign of life: noise is not.
    if (heard.what == Heard::What::Noise) {
        noise(text, now);
        return;
    }
    link_.lastHeard = now;
    switch (heard.what) {
    case Heard::What::Noise:
    case Heard::What::Handled:
        break;
    case Heard::What::Pump:
        pump(out);
        break;
    case Heard::What::Ok:
        answered(true, heard, now, out);
        break;
    case Heard::What::Error:
        answered(false, heard, now, out);
        break;
    case Heard::What::Unknown:
        unknownCommand(heard.text, now, out);
        break;
    case Heard::What::Alarm:
        alarm(heard.text, now, out);
        break;
    case Heard::What::Reset:
        controllerReset(now, out);
        break;
    case Heard::What::Status:
        statusReport(now, out);
        break;
    case Heard::What::Failure:
        fail(heard.text, now, out);
        break;
    }
}

void StreamEngine::noise(std::string_view text, double now) {
    if (noiseShown_ == 0 && noiseHidden_ == 0)
        noiseSince_ = now;
    if (noiseShown_ < kNoiseShown) {
        ++noiseShown_;
        link_.messages.emplace_back(text);
    } else {
        ++noiseHidden_;
    }
}

void StreamEngine::summariseNoise(double now, bool ended) {
    if (noiseShown_ == 0 || (!ended && now - noiseSince_ < kNoisePeriod))
        return;
    if (noiseHidden_ > 0)
        link_.messages.push_back(integerText(noiseHidden_) + " more unrecognised line" +
                                 (noiseHidden_ == 1 ? "" : "s"));
    noiseShown_ = 0;
    noiseHidden_ = 0;
}

void StreamEngine::statusReport(double now, std::string& out) {
    freshStatus_ = true;
    watchIdle(now, out);
    finishIfDone(now, out);
    if (link_.phase == StreamPhase::Stopping)
        stopStep(now, out);
    pump(out);
}

// An idle controller runs nothing: a line still waiting for its answer then, for longer than
// the line itself takes (a dwell), has lost its answer, and the stream would wait for ever.
void StreamEngine::watchIdle(double now, std::string& out) {
    if (link_.phase != StreamPhase::Streaming || link_.status.state != ControllerState::Idle ||
        link_.inFlight.empty()) {
        idleSince_.reset();
        idleReports_ = 0;
        return;
    }
    if (!idleSince_)
        idleSince_ = now;
    ++idleReports_;
    const SentLine& waiting = link_.inFlight.front();
    const bool program = waiting.kind == LineKind::Program;
    const double allowed = (program ? link_.lines[waiting.line].seconds : 0) + kSilenceMargin;
    if (idleReports_ < kIdleReportsForLostAnswer || now - *idleSince_ <= allowed)
        return;
    fail("The controller is idle, but " +
             (program ? link_.lineTitle(waiting.line) : "\"" + waiting.text + "\"") +
             " has had no answer for " + measuredText(now - *idleSince_) +
             ": its answer was lost, so the stream has stopped",
         now, out);
}

void StreamEngine::unknownCommand(const std::string& what, double now, std::string& out) {
    // Marlin answers the line with ok all the same; the program stops at it.
    const SentLine* waiting = link_.inFlight.empty() ? nullptr : &link_.inFlight.front();
    if (waiting && link_.streaming() && waiting->kind == LineKind::Program)
        fail(link_.lineTitle(waiting->line) + ": " + what, now, out);
    else
        link_.messages.push_back((waiting ? waiting->text + ": " : "") + what);
}

void StreamEngine::alarm(const std::string& meaning, double now, std::string& out) {
    alarmSinceReset_ = true;
    if (link_.streaming()) {
        // The alarm has stopped the wire already; only its heat is left to turn off.
        const std::size_t at = acknowledged_ < link_.lines.size() ? acknowledged_ : 0;
        end(EndWay::HeatOffOnly, StreamOutcome::Failed,
            meaning + " The stream has stopped at " + link_.lineTitle(at) +
                "; the wire may still be hot until its heat is off.",
            now, out);
    } else if (link_.phase == StreamPhase::Stopping) {
        // grbl's ALARM:3 after a reset whose hold had not brought the wire to rest: the stop
        // stays what it was, and the heat off it may have swallowed goes again.
        link_.messages.push_back(meaning +
                                 " It came during the stop: the wire's position may be lost, "
                                 "so homing is advised.");
        if (stopStep_ == StopStep::HeatOff)
            heatOffStep(now, out);
    } else {
        link_.messages.push_back(meaning);
    }
}

void StreamEngine::controllerReset(double now, std::string& out) {
    const bool own = protocol_->ownReset();
    const bool alarmed = std::exchange(alarmSinceReset_, false);
    link_.inFlight.clear();
    link_.queue.clear();
    // grbl's reset turns its spindle and coolant outputs off: after the engine's own soft
    // reset, or the one an alarm asks for, its banner says the heat is off.
    if (protocol_->resetTurnsHeatOff() && (own || alarmed)) {
        heat_ = HeatState::Off;
        heatConfirmed_ = true;
    }
    if (own) {
        heatOffStep(now, out);
        return;
    }
    if (running()) {
        const std::size_t at = acknowledged_ < link_.lines.size() ? acknowledged_ : 0;
        end(EndWay::HeatOffOnly, StreamOutcome::Failed,
            "The controller reset itself at " + link_.lineTitle(at) + ": the stream has stopped",
            now, out);
    } else if (link_.phase == StreamPhase::Ready) {
        link_.messages.push_back("The controller has reset");
    }
    protocol_->afterReset(link_, now);
    pump(out);
}

// ---------------------------------------------------------------- answers

bool StreamEngine::turnsHeatOn(const SentLine& sent) const {
    if (sent.kind == LineKind::HeatOn)
        return true;
    if (sent.kind == LineKind::Program)
        return link_.lines[sent.line].text == heatOnLine(link_.profile);
    return sent.kind == LineKind::Command && sent.text == heatOnLine(link_.profile);
}

void StreamEngine::heatOffAnswered(bool ok, const SentLine& done) {
    const std::string& text =
        done.kind == LineKind::Program ? link_.lines[done.line].text : done.text;
    const bool heatOff = done.kind == LineKind::HeatOff ||
                         ((done.kind == LineKind::Program || done.kind == LineKind::Command) &&
                          text == link_.profile.heatOff);
    if (!heatOff)
        return;
    if (!ok) {
        // Refused: whatever heat it had, it may still have, unless its reset turned it off.
        if (heat_ == HeatState::On)
            heat_ = HeatState::Unknown;
        return;
    }
    // A heat on sent after it, still unanswered, has the last word.
    for (const SentLine& later : link_.inFlight)
        if (turnsHeatOn(later))
            return;
    heat_ = HeatState::Off;
    heatConfirmed_ = true;
}

void StreamEngine::answered(bool ok, const Heard& heard, double now, std::string& out) {
    // A line sent during this call has not reached the controller yet: nothing it has says
    // can answer it.
    if (link_.inFlight.empty() || link_.inFlight.front().turn == link_.turn) {
        const std::string answer = ok ? "ok" : heard.raw;
        if (link_.streaming())
            // Taken as an answer, it would free room in the count that the controller's buffer
            // does not have.
            fail("The controller answered \"" + answer +
                     "\" with no line waiting for it: what its buffer holds is no longer known, "
                     "so the stream has stopped",
                 now, out);
        else
            link_.messages.push_back("An answer with no line waiting for it: " + answer);
        return;
    }
    const SentLine done = std::move(link_.inFlight.front());
    link_.inFlight.pop_front();
    idleSince_.reset(); // it is still working
    idleReports_ = 0;
    if (ok && done.kind == LineKind::Program) {
        acknowledged_ = std::max(acknowledged_, done.line + 1);
        if (endingProgram_ && lastEnd_)
            lastEnd_->line = std::min(acknowledged_, link_.lines.size());
    }
    heatOffAnswered(ok, done);
    if (ok) {
        protocol_->answered(link_, done, true, now, out);
        if (done.kind == LineKind::Drain && link_.phase == StreamPhase::Streaming)
            end(EndWay::Finished, StreamOutcome::Finished, "Finished", now, out);
    } else {
        protocol_->afterError(link_);
        if (link_.streaming() && (done.kind == LineKind::Program || done.kind == LineKind::Drain))
            fail((done.kind == LineKind::Program ? link_.lineTitle(done.line) : done.text) + ": " +
                     heard.text,
                 now, out);
        else
            link_.messages.push_back(done.text + ": " + heard.text);
    }
    if (done.kind == LineKind::HeatOff && stopStep_ == StopStep::HeatOff)
        endStop(now, out);
    pump(out);
    finishIfDone(now, out);
}

void StreamEngine::finishIfDone(double now, std::string& out) {
    if (link_.phase != StreamPhase::Streaming || next_ < link_.lines.size() || !link_.queue.empty())
        return;
    for (const SentLine& f : link_.inFlight)
        if (f.kind == LineKind::Program)
            return;
    if (!awaitingIdle_) {
        awaitingIdle_ = true;
        freshStatus_ = false;
        protocol_->askFinished(link_, now, out);
        pump(out);
        return;
    }
    if (freshStatus_ && link_.status.state == ControllerState::Idle)
        end(EndWay::Finished, StreamOutcome::Finished, "Finished", now, out);
}

// ---------------------------------------------------------------- the end of a program

// Every ending of a program comes here. The first reason is the one recorded: what the
// controller says while the wire stops (an alarm, a reset) is noted, not put in its place.
// The heat off goes whenever the controller still answers.
void StreamEngine::end(EndWay way, StreamOutcome outcome, std::string reason, double now,
                       std::string& out) {
    if (hasProgram_ && !lastEnd_) {
        outcome_ = outcome;
        if (outcome == StreamOutcome::Failed)
            failure_ = reason;
        lastEnd_ =
            StreamEnd{outcome, std::move(reason), std::min(acknowledged_, link_.lines.size()), now};
        ended_ = now;
        endingProgram_ = way != EndWay::Finished && way != EndWay::Blind;
    }
    awaitingIdle_ = false;
    switch (way) {
    case EndWay::Finished:
        link_.phase = StreamPhase::Ready;
        break;
    case EndWay::FullStop:
        if (link_.phase != StreamPhase::Stopping)
            startStop(now, out);
        break;
    case EndWay::HeatOffOnly:
        heatOffStep(now, out);
        break;
    case EndWay::Blind:
        break;
    }
}

void StreamEngine::fail(std::string message, double now, std::string& out) {
    end(EndWay::FullStop, StreamOutcome::Failed, std::move(message), now, out);
}

std::string StreamEngine::stop(double now) {
    std::string out;
    if (!allows(StreamAction::Stop))
        return out; // connecting, lost, or a stop already on its way
    if (link_.streaming())
        end(EndWay::FullStop, StreamOutcome::Stopped, "Stopped on request", now, out);
    else
        startStop(now, out);
    settle();
    return out;
}

void StreamEngine::startStop(double now, std::string& out) {
    link_.phase = StreamPhase::Stopping;
    heatOffAt_.reset();
    awaitingIdle_ = false;
    link_.queue.clear();
    if (!ended_)
        ended_ = now;
    stopStep_ = StopStep::Protocol;
    if (protocol_->beginStop(link_, now, out))
        heatOffStep(now, out);
}

void StreamEngine::heatOffStep(double now, std::string& out) {
    link_.phase = StreamPhase::Stopping;
    heatOffAt_.reset();
    link_.queueLine(link_.profile.heatOff, LineKind::HeatOff);
    stopStep_ = StopStep::HeatOff;
    stopDeadline_ = now + silenceLimit_;
    pump(out);
}

void StreamEngine::stopStep(double now, std::string& out) {
    if (stopStep_ == StopStep::Protocol) {
        if (protocol_->stopStep(link_, now, out))
            heatOffStep(now, out);
    } else if (stopStep_ == StopStep::HeatOff && now >= stopDeadline_) {
        link_.messages.push_back("Heat off was not answered");
        endStop(now, out);
    }
}

void StreamEngine::endStop(double, std::string& out) {
    stopStep_ = StopStep::None;
    // The failure is the last thing said: it must not leave out that the wire may be hot.
    if (std::exchange(endingProgram_, false) && outcome_ == StreamOutcome::Failed &&
        heat_ != HeatState::Off && failure_) {
        *failure_ += std::string(failure_->ends_with('.') ? " " : ". ") +
                     "Its heat off was not confirmed: the wire may still be hot; turn its heat "
                     "off at the machine";
        lastEnd_->reason = *failure_;
    }
    link_.phase = StreamPhase::Ready;
    // Where the wire stopped, for the report.
    protocol_->askWhere(link_, out);
    pump(out);
}

// ---------------------------------------------------------------- time

std::string StreamEngine::tick(double now) {
    std::string out;
    if (link_.phase == StreamPhase::Lost)
        return out;
    const bool wasRunning = running();
    if (link_.phase == StreamPhase::Connecting && now - opened_ > kConnectTimeout) {
        lose("No answer from the controller within " + secondsText(kConnectTimeout) + ": is it a " +
                 protocol_->family() + " controller, at this baud rate?",
             now, out);
        settle();
        return out;
    }
    if (protocol_->tick(link_, now, out))
        pump(out);
    if (heatOffAt_ && now >= *heatOffAt_) {
        heatOffAt_.reset();
        link_.queueLine(link_.profile.heatOff, LineKind::HeatOff);
        pump(out);
    }
    if (link_.phase == StreamPhase::Stopping)
        stopStep(now, out);
    // A controller that answers every poll is gone when silent; one that says nothing while it
    // works through a move unless asked only when a line waits.
    const bool waiting = running() || !link_.inFlight.empty();
    double limit = silenceLimit_;
    if (link_.phase == StreamPhase::Ready)
        limit = protocol_->readySilence();
    // A Marlin whose keep-alive is built in speaks while it works, however long a line takes.
    if (protocol_->keepAliveHeard())
        limit = std::min(limit, kLongestKeepAlive + kSilenceMargin);
    if ((protocol_->answersPolls() || waiting) && link_.phase != StreamPhase::Connecting &&
        now - link_.lastHeard > limit)
        lose("The controller has not answered for " + measuredText(now - link_.lastHeard), now,
             out);
    summariseNoise(now, wasRunning && !running());
    settle();
    return out;
}

// ---------------------------------------------------------------- sending

void StreamEngine::pump(std::string& out) {
    if (link_.phase == StreamPhase::Lost)
        return;
    while (sendOne(out)) {
    }
}

bool StreamEngine::sendOne(std::string& out) {
    if (protocol_->resend(link_, out))
        return true;
    SentLine next;
    bool fromQueue = false;
    if (!link_.queue.empty()) {
        next.text = link_.queue.front().text;
        next.kind = link_.queue.front().kind;
        fromQueue = true;
    } else if (link_.phase == StreamPhase::Streaming && next_ < link_.lines.size()) {
        next.text = link_.lines[next_].text;
        next.kind = LineKind::Program;
        next.line = next_;
    } else {
        return false;
    }
    next.bytes = next.text.size() + 1;
    // While a program runs, room for its longest line stays free besides: one ok too many,
    // answering a line still in the buffer, then cannot overfill it before the controller's
    // reports or the answers' end give it away.
    const bool streaming = link_.phase == StreamPhase::Streaming;
    const std::size_t reserve = link_.inFlightBytes() > 0 && streaming ? reserve_ : 0;
    if (!protocol_->fits(link_, next.bytes, reserve))
        return false;
    protocol_->frame(next);
    out += next.text + "\n";
    if (next.kind == LineKind::Program)
        ++next_;
    if (turnsHeatOn(next)) {
        heat_ = HeatState::On;
        heatConfirmed_ = false;
    }
    link_.push(std::move(next));
    if (fromQueue)
        link_.queue.pop_front();
    return true;
}

std::string StreamEngine::send(std::vector<ProgramLine> lines, double now, bool dryRun) {
    check(StreamAction::Send, "send a program");
    if (lines.empty())
        throw Error("The program has no lines to send");
    for (const ProgramLine& l : lines)
        checkLength(l.text);
    if (dryRun) {
        const std::string heatOn = heatOnLine(link_.profile);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text == heatOn)
                throw Error(programLineTitle(lines, i) +
                            " turns the heat on: a dry run sends no heat");
    }
    link_.lines = std::move(lines);
    remainingAfter_.assign(link_.lines.size() + 1, 0);
    double longest = 0;
    reserve_ = 0;
    for (std::size_t i = link_.lines.size(); i-- > 0;) {
        remainingAfter_[i] = remainingAfter_[i + 1] + link_.lines[i].seconds;
        longest = std::max(longest, link_.lines[i].seconds);
        reserve_ = std::max(reserve_, link_.lines[i].text.size() + 1);
    }
    silenceLimit_ = protocol_->programSilence(longest);
    next_ = acknowledged_ = 0;
    idleSince_.reset();
    idleReports_ = 0;
    outcome_ = StreamOutcome::None;
    failure_.reset();
    lastEnd_.reset();
    hasProgram_ = true;
    endingProgram_ = false;
    dryRun_ = dryRun;
    awaitingIdle_ = false;
    started_ = now;
    ended_.reset();
    link_.lastHeard = now;
    link_.phase = StreamPhase::Streaming;
    std::string out;
    protocol_->startProgram(link_);
    pump(out);
    settle();
    return out;
}

std::string StreamEngine::hold(double) {
    if (!allows(StreamAction::Pause))
        throw Error("No program is running to pause");
    link_.phase = StreamPhase::Holding;
    std::string out = protocol_->hold(link_);
    settle();
    return out;
}

std::string StreamEngine::resume(double) {
    if (!allows(StreamAction::Resume))
        throw Error("No program is paused");
    link_.phase = StreamPhase::Streaming;
    std::string out = protocol_->resume(link_);
    pump(out);
    settle();
    return out;
}

// ---------------------------------------------------------------- commands

bool StreamEngine::idle() const {
    return link_.phase == StreamPhase::Ready && link_.inFlight.empty() && link_.queue.empty() &&
           link_.status.state == ControllerState::Idle;
}

bool StreamEngine::allows(StreamAction action) const {
    const bool ready = link_.phase == StreamPhase::Ready;
    // Unlocking and homing are what an alarm asks for.
    const bool idleOrAlarm = idle() || (ready && link_.status.state == ControllerState::Alarm);
    switch (action) {
    case StreamAction::Send:
    case StreamAction::HeatTest:
        // A heat test's own heat off would come in the middle of what follows it.
        return idle() && !heatOffAt_;
    case StreamAction::Command:
    case StreamAction::Jog:
        return idle();
    case StreamAction::Pause:
        return link_.phase == StreamPhase::Streaming;
    case StreamAction::Resume:
        return link_.phase == StreamPhase::Holding;
    case StreamAction::Stop:
        return ready || link_.streaming();
    case StreamAction::Unlock:
        return protocol_->unlockCommand() && link_.profile.stream.unlock && idleOrAlarm;
    case StreamAction::Home:
        return link_.profile.stream.home && idleOrAlarm;
    case StreamAction::Disconnect:
        // Not while the wire moves or is hot: the stop comes first. A lost controller hears
        // nothing more, so there is nothing to wait for.
        return link_.phase == StreamPhase::Lost || (!running() && heat_ != HeatState::On);
    }
    return false;
}

// Throws the reason `action` is refused now, in the words of `what`.
void StreamEngine::check(StreamAction action, std::string_view what) const {
    if (allows(action))
        return;
    const std::string cannot = "Cannot " + std::string(what);
    if (link_.phase == StreamPhase::Connecting)
        throw Error(cannot + ": the controller has not answered yet");
    if (link_.phase == StreamPhase::Lost)
        throw Error(cannot + ": " + failure_.value_or("the connection is lost"));
    if (link_.phase != StreamPhase::Ready)
        throw Error(cannot + " while a program runs");
    if (heatOffAt_ && (action == StreamAction::Send || action == StreamAction::HeatTest))
        throw Error(cannot + " while a heat test runs: its heat off would follow in the middle");
    const ControllerStatus& status = link_.status;
    if (status.state == ControllerState::Alarm) {
        std::string way;
        if (const auto unlock = protocol_->unlockCommand(); unlock && link_.profile.stream.unlock)
            way = "unlock it (" + *unlock + ")";
        if (link_.profile.stream.home)
            way += std::string(way.empty() ? "" : " or ") + "home it (" + protocol_->homeCommand() +
                   ")";
        throw Error(cannot + ": the controller is in alarm" +
                    (way.empty() ? std::string() : "; " + way + " first"));
    }
    if (!status.stateWord.empty() && status.state != ControllerState::Idle)
        throw Error(cannot + ": the controller is not idle (" + status.stateWord + ")");
    throw Error(cannot + ": the controller is still answering the last command");
}

void StreamEngine::checkLength(std::string_view text) const {
    const std::size_t limit = streamLineLimit(link_.profile, protocol_->receiveBuffer());
    if (text.size() > limit)
        throw Error(lineExcerpt(text) + lineTooLongText(text.size(), limit));
}

std::string StreamEngine::queued(std::vector<std::string> lines) {
    for (std::string& l : lines)
        link_.queueLine(std::move(l), LineKind::Command);
    std::string out;
    pump(out);
    settle();
    return out;
}

std::string StreamEngine::command(std::string_view line, double) {
    check(StreamAction::Command, "send a command");
    checkLength(line);
    return queued({std::string(line)});
}

std::string StreamEngine::unlock(double) {
    const auto unlock = protocol_->unlockCommand();
    if (!unlock || !link_.profile.stream.unlock)
        throw Error("This machine has no unlock");
    check(StreamAction::Unlock, "unlock");
    return queued({*unlock});
}

std::string StreamEngine::home(double) {
    if (!link_.profile.stream.home)
        throw Error("This machine's profile does not offer homing");
    check(StreamAction::Home, "home");
    return queued({protocol_->homeCommand()});
}

std::string StreamEngine::jog(Axis axis, double distance, double feed, double) {
    check(StreamAction::Jog, "jog");
    if (!std::isfinite(distance) || distance == 0)
        throw Error("A jog needs a distance, not " + numberText(distance));
    if (!std::isfinite(feed) || !(feed > 0))
        throw Error("A jog needs a feed above 0, not " + numberText(feed));
    const MachineProfile& profile = link_.profile;
    const std::string move = std::string(1, profile.axes[static_cast<std::size_t>(axis)]) +
                             fixedText(distance, profile.decimals) + " F" +
                             fixedText(feed, profile.decimals);
    const std::string units = profile.units == Units::Inches ? "G20" : "G21";
    return queued(protocol_->jogLines(units, move));
}

std::string StreamEngine::heatTest(double seconds, double now) {
    check(StreamAction::HeatTest, "test the heat");
    if (!std::isfinite(seconds) || !(seconds > 0) || seconds > kLongestHeatTest)
        throw Error("A heat test lasts from 0 to " + numberText(kLongestHeatTest) +
                    " seconds, not " + numberText(seconds));
    link_.queueLine(heatOnLine(link_.profile), LineKind::HeatOn);
    heatOffAt_ = now + seconds;
    std::string out;
    pump(out);
    settle();
    return out;
}

// ---------------------------------------------------------------- reports

void StreamEngine::settle() {
    protocol_->settleState(link_);
}

std::optional<double> StreamEngine::heatTestLeft(double now) const {
    if (!heatOffAt_)
        return std::nullopt;
    return std::max(0.0, *heatOffAt_ - now);
}

StreamProgress StreamEngine::progress(double now) const {
    StreamProgress p;
    p.total = link_.lines.size();
    p.sent = next_;
    p.acknowledged = acknowledged_;
    if (!link_.lines.empty()) {
        p.elapsed = ended_.value_or(now) - started_;
        p.remaining = remainingAfter_[std::min(acknowledged_, link_.lines.size())];
    }
    return p;
}

std::vector<std::string> StreamEngine::takeMessages() {
    return std::exchange(link_.messages, {});
}

} // namespace korvex
