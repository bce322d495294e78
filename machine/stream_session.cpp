// The streaming layer: the engine with the program it runs, the choice it was sent under, and
// the texts both edges show.
#include "machine/stream_session.h"

#include "machine/resume_plan.h"
#include "machine/stream_report.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>

namespace korvex {

namespace {

// After a program ends the engine asks where the wire came to rest; the answer comes within a
// status poll or two.
constexpr double kRestReportWait = 0.5;
// How often the wire's reported position is placed on the program's path, for the time left.
constexpr double kFollowInterval = 0.5;

// Keeps the state of the last program sent beside the engine and words both for the operator.
// prepare() builds the lines, and send() hands them to the engine and resets the tracking. From
// then on received() and tick() let the engine act first, then followWire() places the wire and
// watchEnd() looks for the end. Once that settles, makeReport() fixes the report that
// endReportLines() words. Positions are looked up in the whole program, while the time left is
// counted over the lines streamed; line numbers join the two.
std::string lineText(const ProgramLine& line) {
    return "line " + integerText(static_cast<std::int64_t>(line.number)) + " (" + line.text + ")";
}

} // namespace

std::string wirePosition(const ControllerStatus& status, const MachineProfile& profile) {
    std::string where;
    for (std::size_t i = 0; i < 4; ++i)
        where += (i ? " " : "") + std::string(1, profile.axes[i]) + " " +
                 fixedText(status.machine[i], profile.decimals);
    return where;
}

StreamSession::StreamSession(const MachineProfile& profile) : profile_(profile), engine_(profile) {}

std::string StreamSession::received(std::string_view bytes, double now) {
    // The engine goes first, so that the two calls after it see the status and phase these bytes
    // brought.
    std::string out = engine_.received(bytes, now);
    followWire(now);
    watchEnd(now);
    return out;
}

std::string StreamSession::tick(double now) {
    std::string out = engine_.tick(now);
    followWire(now);
    watchEnd(now);
    return out;
}

// The wire only goes forward through a program: a later pass near an earlier one (a trailing
// edge) never takes the line back.
void StreamSession::followWire(double now) {
    const StreamPhase phase = engine_.phase();
    const ControllerStatus& status = engine_.status();
    if ((phase != StreamPhase::Streaming && phase != StreamPhase::Holding) || path_.empty() ||
        !status.hasPosition || !status.workKnown || now - lastFollow_ < kFollowInterval)
        return;
    // Noted before the lookup, so a position off the path also waits out the interval before the
    // next try.
    lastFollow_ = now;
    const auto index = standingIndex(path_, profile_, status.work);
    if (!index)
        return;
    // The index found in path_ is used on program_, so path_ must hold one entry for each program
    // line, in the same order.
    const std::size_t number = program_[*index].number;
    // Starting at wireLine_ is what keeps the wire from going back: at 40, a position whose number
    // was streamed only at 35 finds nothing, and 40 stands.
    for (std::size_t i = wireLine_; i < streamed_.size(); ++i)
        if (streamed_[i].number == number) {
            wireLine_ = i;
            wirePlaced_ = true;
            return;
        }
}

double StreamSession::remaining(double now) const {
    const StreamProgress progress = engine_.progress(now);
    // Without a placed wire, or once the program has ended, the engine's own estimate is all there
    // is.
    if (!wirePlaced_ || engine_.lastEnd() || wireLine_ >= secondsAfter_.size())
        return progress.remaining;
    // The larger wins, as acknowledgements run ahead of the wire: 20 s unacknowledged but 90 s
    // from the wire's line on gives 90.
    return std::max(progress.remaining, secondsAfter_[wireLine_]);
}

void StreamSession::portLost(double now) {
    engine_.portLost(now);
    watchEnd(now);
}

void StreamSession::watchEnd(double now) {
    // Once settled, the report stays as it is until the next send(), whatever the controller says
    // later.
    if (settledAt_ || !engine_.lastEnd())
        return;
    const StreamPhase phase = engine_.phase();
    // A lost port settles at once, as no rest position can still come; any other end waits for
    // Ready.
    if (phase != StreamPhase::Lost) {
        if (phase != StreamPhase::Ready)
            return;
        // Set on the first sight only, so that repeated calls measure the wait from the same
        // moment.
        if (!endSeenAt_)
            endSeenAt_ = now;
        // A finished program has no report to wait for. Another end first seen at 10.0 is still
        // open at 10.3 and settles at 10.5.
        if (engine_.lastEnd()->outcome != StreamOutcome::Finished &&
            now - *endSeenAt_ < kRestReportWait)
            return;
    }
    settledAt_ = now;
    report_ = makeReport();
}

bool StreamSession::busy() const {
    const StreamPhase phase = engine_.phase();
    if (phase == StreamPhase::Lost)
        return false; // nothing reaches it any more; its message said to turn the heat off
    // Unknown heat counts as on, so a session with no program running stays busy until the engine
    // has the heat as Off.
    return phase == StreamPhase::Streaming || phase == StreamPhase::Holding ||
           phase == StreamPhase::Stopping || engine_.heat() != HeatState::Off;
}

PreparedSend StreamSession::prepare(const std::vector<ProgramLine>& program,
                                    const SendChoice& choice) const {
    PreparedSend prepared;
    prepared.dryRun = choice.dryRun;
    if (choice.fromLine) {
        const ControllerStatus& status = engine_.status();
        std::optional<std::array<double, 4>> wireAt;
        if (status.hasPosition && status.workKnown)
            wireAt = status.work;
        ResumePlan plan = resumePlan(program, profile_, *choice.fromLine, wireAt);
        prepared.lines = std::move(plan.lines);
        prepared.steps = std::move(plan.steps);
    } else {
        prepared.lines = program;
    }
    // Done after the resume plan, so that heat lines the plan holds are left out too.
    if (choice.dryRun) {
        const std::size_t before = prepared.lines.size();
        prepared.lines = dryRunLines(prepared.lines, profile_);
        // The count is the difference in size, 310 lines less 306 giving 4, which holds only while
        // dryRunLines removes lines and adds none.
        const auto left = static_cast<std::int64_t>(before - prepared.lines.size());
        prepared.steps.push_back("DRY RUN: " + integerText(left) + " heat line" +
                                 (left == 1 ? "" : "s") +
                                 " left out; the wire stays cold, for checking travel and "
                                 "clearances without foam");
    }
    return prepared;
}

std::string StreamSession::send(const std::vector<ProgramLine>& program,
                                const PreparedSend& prepared, double now) {
    // Called before anything is stored: if it throws, the last program and its report stay as they
    // were.
    std::string out = engine_.send(prepared.lines, now, prepared.dryRun);
    program_ = program;
    streamed_ = prepared.lines;
    // Summed from the back with a 0 at the end: lines of 2, 3 and 5 s give 10, 8, 5, 0.
    secondsAfter_.assign(streamed_.size() + 1, 0);
    for (std::size_t i = streamed_.size(); i-- > 0;)
        secondsAfter_[i] = secondsAfter_[i + 1] + streamed_[i].seconds;
    wireLine_ = 0;
    wirePlaced_ = false;
    lastFollow_ = -1e300;
    try {
        // Read from the whole program, not the lines streamed, so a resumed or dry run is placed
        // by the same path.
        path_ = programPath(program_, profile_);
    } catch (const Error&) {
        path_.clear(); // a program the path cannot read is followed by its answers alone
    }
    dryRun_ = prepared.dryRun;
    endSeenAt_.reset();
    // Without this reset watchEnd() would return at once and the previous program's report would
    // stand for this one.
    settledAt_.reset();
    report_.reset();
    return out;
}

std::string StreamSession::heatText(double now) const {
    switch (engine_.heat()) {
    case HeatState::On:
        // Rounded up, so 2.1 s reads 3 and a running test never shows 0 while time is left.
        if (const auto left = engine_.heatTestLeft(now))
            return "HEAT ON: test, " + integerText(static_cast<std::int64_t>(std::ceil(*left))) +
                   " s left";
        return "HEAT ON";
    case HeatState::Off:
        return "Heat off";
    case HeatState::Unknown:
        break;
    }
    return "HEAT UNKNOWN: may be hot";
}

std::string StreamSession::progressLine(double now) const {
    StreamProgress progress = engine_.progress(now);
    // Replaces the engine's estimate with the one that takes the wire's position into account.
    progress.remaining = remaining(now);
    std::string line = progressText(progress);
    switch (engine_.heat()) {
    case HeatState::On:
        line += ", heat on";
        break;
    case HeatState::Off:
        line += ", heat off";
        break;
    case HeatState::Unknown:
        line += ", heat unknown (may be hot)";
        break;
    }
    if (engine_.status().hasPosition && engine_.phase() != StreamPhase::Lost)
        line += ", wire at " + wirePosition(engine_.status(), profile_);
    return dryRun_ ? "DRY RUN (no heat): " + line : line;
}

std::optional<EndReport> StreamSession::makeReport() const {
    const auto& end = engine_.lastEnd();
    if (!end || end->outcome == StreamOutcome::Finished)
        return std::nullopt;
    EndReport report;
    report.outcome = end->outcome;
    report.reason = end->reason;
    report.heat = engine_.heat();
    report.heatConfirmed = engine_.heatConfirmed();
    const ControllerStatus& status = engine_.status();
    // After a loss the last position is only where the wire was last heard of, so it is not
    // reported as its place.
    const bool placed = engine_.phase() != StreamPhase::Lost && status.hasPosition;
    if (placed)
        report.wire = wirePosition(status, profile_);
    if (placed && status.workKnown)
        if (const auto on = standingLine(program_, profile_, status.work))
            for (const ProgramLine& l : program_)
                if (l.number == *on) {
                    report.line = l;
                    report.onPath = true;
                }
    // Otherwise the engine's own: the first line not known to be done.
    if (!report.line && end->line < streamed_.size() && streamed_[end->line].number > 0)
        report.line = streamed_[end->line];
    // Offered only where going on would be taken; otherwise the report says why not.
    if (report.line && placed && !dryRun_) {
        // The plan is built only to see whether it is refused, and its lines are dropped. A throw
        // skips continueFrom, so at most one of continueFrom and noContinue is set.
        try {
            resumePlan(program_, profile_, report.line->number,
                       status.workKnown ? std::optional(status.work) : std::nullopt);
            report.continueFrom = report.line->number;
        } catch (const Error& e) {
            report.noContinue = e.what();
        }
    }
    return report;
}

std::vector<std::string> StreamSession::endReportLines() const {
    const auto report = endReport();
    if (!report)
        return {};
    std::vector<std::string> lines;
    if (report->line)
        lines.push_back((report->onPath ? "The wire stands on " : "The stream stopped at ") +
                        lineText(*report->line));
    lines.push_back(report->wire ? "The wire stopped at " + *report->wire + " (machine positions)"
                                 : std::string("Where the wire stands is not known"));
    switch (report->heat) {
    case HeatState::Off:
        lines.push_back(report->heatConfirmed ? "The heat is off (confirmed by the controller)"
                                              : "The heat is off (it was not turned on)");
        break;
    case HeatState::On: // its heat off went out, unanswered
    case HeatState::Unknown:
        lines.push_back("The heat may still be on: turn it off at the machine");
        break;
    }
    // Neither is set after a dry run, a lost port or an end without a known line or position; then
    // nothing is said of going on.
    if (report->continueFrom)
        lines.push_back("It can go on from line " +
                        integerText(static_cast<std::int64_t>(*report->continueFrom)));
    else if (report->noContinue)
        lines.push_back("It cannot go on from there: " + *report->noContinue);
    return lines;
}

} // namespace korvex
