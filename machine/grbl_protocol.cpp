// grbl's character counting, reports, real-time bytes and the hold-and-reset stop.
#include "machine/grbl_protocol.h"

#include "model/number_text.h"

#include <algorithm>

namespace korvex {

namespace {

std::string secondsText(double seconds) {
    return fixedText(seconds, 1) + " s";
}

bool grblFamilyLine(std::string_view text) {
    // Messages in brackets ([MSG:...], [VER:...], [GC:...]), settings ($110=500) and the echo of
    // a startup line (>G54:ok).
    return (text.front() == '[' && text.back() == ']') || text.front() == '$' ||
           text.front() == '>';
}

} // namespace

GrblProtocol::GrblProtocol(const MachineProfile& profile)
    : axisIndices_(grblAxisIndices(profile.axes)), profileRx_(profile.stream.rxBuffer),
      rxBuffer_(profile.stream.rxBuffer), latchedErrors_(profile.stream.latchedErrors) {}

void GrblProtocol::open(StreamLink& link, double now, std::string& out) {
    reportedRx_.reset();
    rxBuffer_ = profileRx_;
    step_ = Step::None;
    out += kGrblStatusQuery;
    link.lastPoll = now;
}

Heard GrblProtocol::line(StreamLink& link, std::string_view text, double) {
    if (text == "ok")
        return {Heard::What::Ok, {}, std::string(text)};
    if (text.starts_with("error:"))
        return {Heard::What::Error,
                "error " + std::string(text.substr(6)) + ": " +
                    grblErrorMeaning(reportWhole(text.substr(6)).value_or(0)),
                std::string(text)};
    if (text.starts_with("ALARM:")) {
        link.status.stateWord = "Alarm";
        link.status.state = ControllerState::Alarm;
        // An alarm empties grbl's buffers and stops the wire where it is.
        link.inFlight.clear();
        link.queue.clear();
        return {Heard::What::Alarm,
                std::string(text) + ": " +
                    grblAlarmMeaning(reportWhole(text.substr(6)).value_or(0)),
                std::string(text)};
    }
    if (text.front() == '<')
        return status(link, text);
    if (const auto size = grblReceiveBuffer(text)) {
        // Only the answer to the engine's own $I gives the size, a smaller one than the
        // profile's taking its place: a larger one, or one at another time, may be noise, and
        // an overfilled buffer loses characters.
        const bool asked = link.phase == StreamPhase::Ready && !link.inFlight.empty() &&
                           link.inFlight.front().text == "$I" &&
                           link.inFlight.front().turn != link.turn;
        if (asked && *size >= 2 && static_cast<std::size_t>(*size) <= kLargestReceiveBuffer) {
            reportedRx_ = static_cast<std::size_t>(*size);
            rxBuffer_ = std::min(profileRx_, *reportedRx_);
        }
        return {Heard::What::Handled, {}, {}};
    }
    if (text.starts_with("Grbl")) { // the banner a reset prints
        ownReset_ = step_ == Step::WaitReset;
        step_ = Step::None;
        // A reset forgets G92 and may load other offsets: the work offset is known again
        // only once reported.
        link.status.workKnown = false;
        return {Heard::What::Reset, {}, {}};
    }
    if (grblFamilyLine(text)) {
        link.messages.emplace_back(text);
        return {Heard::What::Handled, {}, {}};
    }
    return {};
}

Heard GrblProtocol::status(StreamLink& link, std::string_view text) {
    const std::array<int, 4> identity{0, 1, 2, 3};
    if (!readGrblStatus(text, axisIndices_.value_or(identity), workOffset_, link.status))
        return {};
    if (link.phase == StreamPhase::Connecting) {
        link.phase = StreamPhase::Ready;
        link.queueLine("$I", LineKind::Internal); // the build options give the buffer's size
    }
    freshSinceHold_ = true;
    if (auto failure = checkReportedBuffer(link))
        return {Heard::What::Failure, std::move(*failure), {}};
    return {Heard::What::Status, {}, {}};
}

// What the controller holds can never be more than what was sent and not yet answered: more
// means it answered a line it did not run, and the count that keeps its buffer from
// overfilling is wrong.
std::optional<std::string> GrblProtocol::checkReportedBuffer(const StreamLink& link) const {
    // Only where the size the controller gave is the one counted with: a larger one may be
    // untrue, and the free bytes of an untrue size tell nothing.
    const int bufferFree = link.status.bufferFree;
    if (!link.streaming() || !reportedRx_ || *reportedRx_ != rxBuffer_ || bufferFree < 0)
        return std::nullopt;
    const auto free = static_cast<std::size_t>(bufferFree);
    const std::size_t held = rxBuffer_ > free ? rxBuffer_ - free : 0;
    const std::size_t sent = link.inFlightBytes();
    // grbl's count runs a byte high while its ring has wrapped.
    if (held <= sent + 1)
        return std::nullopt;
    return "The controller holds " + integerText(static_cast<std::int64_t>(held)) +
           " bytes, more than the " + integerText(static_cast<std::int64_t>(sent)) +
           " sent and not yet answered: it has answered a line it did not take, so the stream "
           "has stopped";
}

bool GrblProtocol::tick(StreamLink& link, double now, std::string& out) {
    const double interval =
        link.phase == StreamPhase::Stopping ? kStopStatusInterval : kStatusInterval;
    if (now - link.lastPoll >= interval) {
        out += kGrblStatusQuery;
        link.lastPoll = now;
    }
    return false;
}

bool GrblProtocol::fits(const StreamLink& link, std::size_t bytes, std::size_t reserve) const {
    // grbl's ring buffer holds one byte less than its size.
    return link.inFlightBytes() + bytes + reserve <= rxBuffer_ - 1;
}

void GrblProtocol::afterError(StreamLink& link) {
    // grblHAL refuses every line after an error until it gets an empty one.
    if (latchedErrors_)
        link.queue.push_front({"", LineKind::Internal});
}

void GrblProtocol::askFinished(StreamLink& link, double now, std::string& out) {
    // Only a report asked for after the last line counts: an older Idle is stale.
    out += kGrblStatusQuery;
    link.lastPoll = now;
}

void GrblProtocol::afterReset(StreamLink& link, double) {
    step_ = Step::None;
    if (link.phase == StreamPhase::Connecting)
        link.phase = StreamPhase::Ready;
    link.queueLine("$I", LineKind::Internal);
}

std::string GrblProtocol::hold(StreamLink&) {
    return std::string(1, kGrblFeedHold);
}

std::string GrblProtocol::resume(StreamLink&) {
    return std::string(1, kGrblCycleStart);
}

bool GrblProtocol::beginStop(StreamLink& link, double now, std::string& out) {
    out += kGrblFeedHold;
    out += kGrblStatusQuery;
    link.lastPoll = now;
    freshSinceHold_ = false; // only a report after the hold tells whether the wire is at rest
    step_ = Step::WaitHold;
    deadline_ = now + kHoldTimeout;
    return false;
}

bool GrblProtocol::stopStep(StreamLink& link, double now, std::string& out) {
    if (step_ == Step::WaitHold) {
        const ControllerState state = link.status.state;
        const bool held = state == ControllerState::Hold || state == ControllerState::HoldDone;
        const bool atRest =
            freshSinceHold_ && (state == ControllerState::HoldDone ||
                                state == ControllerState::Idle || state == ControllerState::Alarm);
        if (!atRest && now < deadline_)
            return false;
        if (!atRest)
            link.messages.push_back("The wire had not come to rest after " +
                                    secondsText(kHoldTimeout) +
                                    " of feed hold: reset all the same");
        if (held)
            out += kGrblSpindleStop;
        out += kGrblSoftReset;
        // The answers still on their way were sent before the reset reached it: they answer
        // lines in flight until its banner, which empties them.
        link.queue.clear();
        step_ = Step::WaitReset;
        deadline_ = now + kHoldTimeout;
    } else if (step_ == Step::WaitReset && now >= deadline_) {
        link.messages.push_back("No banner after the soft reset: heat off all the same");
        link.inFlight.clear();
        step_ = Step::None;
        return true;
    }
    return false;
}

void GrblProtocol::askWhere(StreamLink&, std::string& out) {
    out += kGrblStatusQuery;
}

std::string GrblProtocol::lastWords(const StreamLink&) const {
    return {kGrblFeedHold, kGrblSoftReset};
}

std::vector<std::string> GrblProtocol::jogLines(std::string_view units,
                                                std::string_view move) const {
    return {"$J=G91 " + std::string(units) + " " + std::string(move)};
}

} // namespace korvex
