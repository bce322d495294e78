// Marlin's numbered lines, resends, keep-alive, position reports and quick stop.
#include "machine/marlin_protocol.h"

#include "machine/marlin_reports.h"
#include "model/number_text.h"

#include <algorithm>
#include <utility>

namespace korvex {

namespace {

// Marlin on an Arduino resets when its port opens and takes a second or two to start listening:
// M110 goes again until it is answered.
constexpr double kMarlinConnectRetry = 2;
// After the last answer to an M110 sent more than once, this long without a word means no
// other answer is on its way.
constexpr double kMarlinSettle = 0.5;

bool marlinReportLine(std::string_view text) {
    // Its messages (echo:, //action:), temperatures, the build's answers to M115, the idle "wait".
    for (const std::string_view start :
         {"echo:", "//", "T:", "B:", "FIRMWARE_NAME:", "Cap:", "wait", "Marlin", "Not SD"})
        if (text.starts_with(start))
            return true;
    return false;
}

// The digits of a resend request that no whole number holds, for its message.
std::string_view digitsOf(std::string_view text) {
    const std::size_t from = std::min(text.find_first_of("0123456789"), text.size());
    const std::size_t to = std::min(text.find_first_not_of("0123456789", from), text.size());
    return text.substr(from, to - from);
}

} // namespace

MarlinProtocol::MarlinProtocol(const MachineProfile& profile)
    : rxBuffer_(profile.stream.rxBuffer) {}

void MarlinProtocol::open(StreamLink& link, double now, std::string&) {
    lastConnectTry_ = now;
    connectTries_ = 1;
    keepAlive_ = false;
    settleUntil_.reset();
    autoReport_ = autoReportRefused_ = false;
    link.queueLine("M110 N0", LineKind::Internal);
}

Heard MarlinProtocol::line(StreamLink& link, std::string_view text, double now) {
    Heard heard = read(link, text);
    if (heard.what != Heard::What::Noise && settleUntil_) // still talking: more may follow
        settleUntil_ = std::max(*settleUntil_, now + kMarlinSettle);
    return heard;
}

Heard MarlinProtocol::read(StreamLink& link, std::string_view text) {
    using What = Heard::What;
    const bool settling = link.inFlight.empty() && settleUntil_;
    if (text.starts_with("ok")) {
        // The ok after a resend request answers the request, not a line.
        if (std::exchange(resendAnswer_, false))
            return {What::Pump, {}, {}};
        if (settling) // the answer to an M110 sent twice while connecting
            return {What::Handled, {}, {}};
        return {What::Ok, {}, std::string(text)};
    }
    if (marlinResendRequest(text))
        return resendRequested(link, text);
    if (text.starts_with("Error:")) {
        // A damaged line is followed by a resend request; anything else stops the program.
        if (text.find("checksum") != std::string_view::npos ||
            text.find("Line Number") != std::string_view::npos ||
            text.find("Last Line") != std::string_view::npos) {
            link.messages.emplace_back(text);
            return {What::Handled, {}, {}};
        }
        if (settling)
            return {What::Handled, {}, {}};
        return {What::Error, "Marlin: " + std::string(text), std::string(text)};
    }
    if (text.starts_with("echo:Unknown command")) {
        if (!link.inFlight.empty() && link.inFlight.front().kind == LineKind::Internal &&
            link.inFlight.front().text == kMarlinAutoReport) {
            // A build without position reports of its own: asked for between lines instead.
            autoReportRefused_ = true;
            link.messages.push_back("Marlin does not report its position by itself (M154): it "
                                    "is asked for between the program's lines");
            return {What::Handled, {}, {}};
        }
        // Marlin answers the line with ok all the same.
        return {What::Unknown, "Marlin: " + std::string(text.substr(5)), std::string(text)};
    }
    if (text.find("busy:") != std::string_view::npos) {
        // Marlin's keep-alive while a long move runs: the line is still being worked on.
        keepAlive_ = true;
        return {What::Handled, {}, {}};
    }
    if (text == "start")
        return {What::Reset, {}, {}};
    if (readMarlinPosition(text, link.profile.axes, link.status)) {
        link.status.workKnown = true;
        return {What::Handled, {}, {}};
    }
    if (marlinReportLine(text)) {
        link.messages.emplace_back(text);
        return {What::Handled, {}, {}};
    }
    return {};
}

Heard MarlinProtocol::resendRequested(StreamLink& link, std::string_view text) {
    // The line in flight did not arrive whole; the ok that follows answers the request.
    while (!link.inFlight.empty() && link.inFlight.front().kind == LineKind::Program)
        link.inFlight.pop_front();
    resendAnswer_ = true;
    // Outside a program nothing goes again: a stop or a finished program must not move the
    // wire.
    if (!link.streaming()) {
        link.messages.emplace_back(text);
        return {Heard::What::Handled, {}, {}};
    }
    const auto number = marlinResend(text);
    if (!number || *number < 1 || *number >= static_cast<std::int64_t>(numbered_.size()))
        return {Heard::What::Failure,
                "Marlin asked for line " +
                    (number ? integerText(*number) : std::string(digitsOf(text))) +
                    " again, which was never sent",
                {}};
    const auto n = static_cast<std::size_t>(*number);
    resends_.resize(numbered_.size());
    if (++resends_[n] > kMostResends)
        return {Heard::What::Failure,
                "Marlin asked for " + link.lineTitle(numbered_[n].line) + " again " +
                    integerText(resends_[n]) +
                    " times: it never arrives whole, so the stream has stopped",
                {}};
    resendFrom_ = *number;
    return {Heard::What::Handled, {}, {}};
}

bool MarlinProtocol::tick(StreamLink& link, double now, std::string&) {
    bool more = false;
    // Only a controller that has said nothing since the last M110 may have lost it: one that
    // talks (busy:, echo:) has heard it, and another would bring an ok too many, which would
    // acknowledge every later line one early.
    if (settleUntil_ && now >= *settleUntil_) {
        settleUntil_.reset();
        connected(link);
        more = true;
    }
    if (link.phase == StreamPhase::Connecting && !settleUntil_ &&
        link.lastHeard <= lastConnectTry_ && now - lastConnectTry_ >= kMarlinConnectRetry) {
        link.inFlight.clear();
        link.queue.clear();
        link.queueLine("M110 N0", LineKind::Internal);
        lastConnectTry_ = now;
        ++connectTries_;
        more = true;
    }
    // Marlin runs the moves it holds to their end while paused: the wire still moves.
    if (link.phase == StreamPhase::Holding && askPosition(link, now))
        more = true;
    return more;
}

void MarlinProtocol::connected(StreamLink& link) {
    link.phase = StreamPhase::Ready;
    link.queueLine("M114", LineKind::Internal);
    link.queueLine(std::string(kMarlinAutoReport), LineKind::Internal);
}

bool MarlinProtocol::resend(StreamLink& link, std::string& out) {
    if (resendFrom_ <= 0 || !link.inFlight.empty())
        return false;
    SentLine again = numbered_[static_cast<std::size_t>(resendFrom_)];
    resendFrom_ =
        resendFrom_ + 1 < static_cast<std::int64_t>(numbered_.size()) ? resendFrom_ + 1 : 0;
    out += again.text + "\n";
    link.push(std::move(again));
    return true;
}

void MarlinProtocol::frame(SentLine& line) {
    if (line.kind != LineKind::Program)
        return;
    line.text = marlinNumberedLine(static_cast<std::int64_t>(numbered_.size()), line.text);
    line.bytes = line.text.size() + 1;
    numbered_.push_back(line);
}

void MarlinProtocol::startProgram(StreamLink& link) {
    // Numbering starts again with every program, N1 its first line.
    numbered_.assign(1, SentLine{});
    resends_.clear();
    link.queueLine("M110 N0", LineKind::Internal);
}

void MarlinProtocol::answered(StreamLink& link, const SentLine& done, bool ok, double now,
                              std::string&) {
    if (!ok)
        return;
    if (link.phase == StreamPhase::Connecting && done.kind == LineKind::Internal) {
        // M110 N0: it listens. Where M110 went more than once, a slow controller may answer
        // each: the others' oks are let pass before any line goes, or each later line would be
        // taken as answered one early.
        if (connectTries_ > 1)
            settleUntil_ = now + kMarlinSettle;
        else
            connected(link);
    }
    if (done.kind == LineKind::Internal && done.text == kMarlinAutoReport)
        autoReport_ = !std::exchange(autoReportRefused_, false);
    if (done.kind == LineKind::Program)
        askPosition(link, now);
}

// Marlin without reports of its own is asked where the wire is between the program's lines,
// where nothing waits for its answer, as often as grbl is polled. The query goes unnumbered:
// Marlin takes such a line between numbered ones without counting it, so the numbering and any
// resend stay the program's alone, and a damaged query moves nothing.
bool MarlinProtocol::askPosition(StreamLink& link, double now) {
    if (autoReport_ || !link.streaming() || !link.inFlight.empty() || !link.queue.empty() ||
        resendFrom_ > 0 || now - link.lastPoll < kStatusInterval)
        return false;
    link.lastPoll = now;
    link.queueLine(std::string(kMarlinPositionQuery), LineKind::Internal);
    return true;
}

void MarlinProtocol::askFinished(StreamLink& link, double, std::string&) {
    link.queueLine("M400", LineKind::Drain); // answered once every move has run
}

void MarlinProtocol::afterReset(StreamLink& link, double now) {
    resendFrom_ = 0;
    resendAnswer_ = false;
    link.queueLine("M110 N0", LineKind::Internal);
    lastConnectTry_ = now;
    connectTries_ = 1; // what was sent before the reset is gone: no answer will come
    settleUntil_.reset();
    // A reset forgets the position reports asked for: asked for again once it listens.
    autoReport_ = autoReportRefused_ = false;
    if (link.phase != StreamPhase::Connecting)
        link.queueLine(std::string(kMarlinAutoReport), LineKind::Internal);
}

std::string MarlinProtocol::hold(StreamLink& link) {
    link.messages.push_back("Marlin has no feed hold: the moves it holds already run to their "
                            "end, then the wire waits in the foam");
    return {};
}

bool MarlinProtocol::beginStop(StreamLink& link, double, std::string& out) {
    // M410 empties its planner at once where its emergency parser is built in, and in turn
    // otherwise; it is answered in turn all the same.
    out += "M410\n";
    link.push({6, LineKind::Internal, 0, "M410", 0});
    return true;
}

void MarlinProtocol::askWhere(StreamLink& link, std::string&) {
    link.queueLine("M114", LineKind::Internal);
}

std::string MarlinProtocol::lastWords(const StreamLink& link) const {
    return "M410\n" + link.profile.heatOff + "\n";
}

// Marlin reports no state of its own: it runs while a program does or a line waits.
void MarlinProtocol::settleState(StreamLink& link) const {
    ControllerState state = ControllerState::Run;
    if (link.phase == StreamPhase::Connecting || link.phase == StreamPhase::Lost)
        state = ControllerState::Unknown;
    else if (link.phase == StreamPhase::Ready && link.inFlight.empty() && link.queue.empty())
        state = ControllerState::Idle;
    link.status.state = state;
}

std::vector<std::string> MarlinProtocol::jogLines(std::string_view, std::string_view move) const {
    return {"G91", "G1 " + std::string(move), "G90"};
}

} // namespace korvex
