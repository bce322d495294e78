// korvex-cli send: a G-code program streamed to a controller over a serial port.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "cli/sender.h"
#include "cli/serial_port.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"
#include "machine/serial_settings.h"
#include "machine/stream_session.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvex::cli {

namespace {

struct SendArgs {
    std::string programPath;
    std::string port;
    std::string machine = "grbl-mega-5x";
    std::optional<int> baud;
    korvex::SendChoice choice;
    bool yes = false;
};

std::size_t lineNumberOption(const std::string& text) {
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 1)
        throw UsageError{"--from-line takes a line number of the program, not " + text};
    return n;
}

SendArgs parseSend(CommandArgs args) {
    SendArgs a;
    std::string baud;
    std::string fromLine;
    CommandOptions options(commandNamed("send"));
    const CLI::Option* port = options.value("--port", a.port);
    const CLI::Option* baudGiven = options.value("--baud", baud);
    options.value("--machine", a.machine);
    const CLI::Option* from = options.value("--from-line", fromLine);
    options.flag("--dry-run", a.choice.dryRun);
    options.flag("--yes", a.yes);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"send takes one G-code program"};
    if (port->count() == 0)
        throw UsageError{"send needs --port DEV"};
    if (baudGiven->count() > 0) {
        try {
            a.baud = korvex::readBaudRate(baud);
        } catch (const Error& e) {
            throw UsageError{std::string("--baud: ") + e.what()};
        }
    }
    if (from->count() > 0)
        a.choice.fromLine = lineNumberOption(fromLine);
    a.programPath = options.files()[0];
    return a;
}

// Set by SIGINT and SIGTERM; the streaming loop stops the wire when it sees it.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int signal) {
    stopSignal.store(signal);
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The longest wait for the controller's first answers, a little over the engine's own limit.
constexpr double kReadyWait = 12;
// The longest a stop may take: feed hold, reset and heat off, each with its own limit.
constexpr double kStopWait = 15;

std::string signalName(int signal) {
    return signal == SIGINT ? "Ctrl+C" : "SIGTERM";
}

// Opens the stream and waits for the controller to answer, and where going on needs it, to say
// where the wire stands; throws for a stop asked for meanwhile and for a controller that never
// answers.
void waitForController(Sender& sender, korvex::StreamSession& session, bool needPosition) {
    using korvex::StreamPhase;
    const korvex::StreamEngine& engine = session.engine();
    sender.write(session.open(sender.now()));
    // Ready and idle, or at least answering: an alarm is for send() to refuse.
    auto ready = [&] {
        const korvex::ControllerStatus& status = engine.status();
        return (engine.idle() && (!needPosition || (status.hasPosition && status.workKnown))) ||
               (engine.phase() == StreamPhase::Ready &&
                status.state == korvex::ControllerState::Alarm);
    };
    sender.runUntil(
        [&] { return stopSignal.load() != 0 || engine.phase() == StreamPhase::Lost || ready(); },
        kReadyWait);
    if (const int signal = stopSignal.load())
        throw Error("stopped by " + signalName(signal) + " before the program started");
    if (engine.phase() == StreamPhase::Lost)
        throw Error(engine.failure().value_or("The controller is lost"));
}

// What going on will do, and on a terminal the operator's yes before any of it.
void confirmSteps(Sender& sender, const korvex::PreparedSend& prepared, bool ask) {
    for (const std::string& step : prepared.steps)
        sender.print(step);
    if (!ask || isatty(0) == 0)
        return;
    sender.print("Start? [y/N]");
    std::string answer;
    char c = 0;
    while (::read(0, &c, 1) == 1 && c != '\n')
        answer += c;
    if (stopSignal.load() != 0 || (answer != "y" && answer != "Y" && answer != "yes"))
        throw Error("not started: nothing was sent");
}

// The report of how the program ended: the line, where the wire stopped, the heat, and how to
// go on.
void printReport(Sender& sender, const korvex::StreamSession& session, const SendArgs& args) {
    for (const std::string& line : session.endReportLines())
        sender.print(line);
    const auto& report = session.endReport();
    if (report && report->continueFrom)
        sender.print("To go on: korvex-cli send " + args.programPath + " --port " + args.port +
                     " --machine " + args.machine + " --from-line " +
                     korvex::integerText(static_cast<std::int64_t>(*report->continueFrom)));
}

// Stops the wire for `signal` and waits for the stop's end; the reason it ended is thrown after
// the report.
void stopStreaming(Sender& sender, korvex::StreamSession& session) {
    sender.write(session.stop(sender.now()));
    sender.runUntil([&] { return session.settled(); }, kStopWait);
}

} // namespace

int runSend(CommandArgs argv) {
    const SendArgs args = parseSend(argv);
    const korvex::MachineProfile profile = machineFor(args.machine);
    korvex::StreamSession session(profile);
    // A program the controller cannot take is refused before anything reaches it.
    const std::vector<korvex::ProgramLine> lines =
        korvex::readProgramLines(args.programPath, profile);
    // So is a dry run of one whose heat cannot be left out.
    if (args.choice.dryRun && !args.choice.fromLine)
        session.prepare(lines, args.choice);
    SerialPort port(args.port, args.baud.value_or(static_cast<int>(profile.stream.baud)));
    catchStopSignals();
    Sender sender(port, session);
    waitForController(sender, session, args.choice.fromLine.has_value());
    const korvex::PreparedSend prepared = session.prepare(lines, args.choice);
    confirmSteps(sender, prepared, args.choice.fromLine && !args.yes);
    sender.write(session.send(lines, prepared, sender.now()));
    sender.startedStreaming();

    int signal = 0;
    sender.runUntil([&] { return session.settled() || (signal = stopSignal.load()) != 0; }, 1e300);
    if (signal != 0 && !session.settled())
        stopStreaming(sender, session);
    sender.showProgress(true);
    printReport(sender, session, args);
    const korvex::StreamEngine& engine = session.engine();
    if (engine.outcome() == korvex::StreamOutcome::Finished &&
        engine.phase() == korvex::StreamPhase::Ready)
        return 0;
    // A failure that had begun stopping the wire before the signal is the reason.
    if (engine.outcome() == korvex::StreamOutcome::Failed || signal == 0 || !session.endReport())
        throw Error(engine.failure().value_or("The program did not finish"));
    const auto& report = session.endReport();
    std::string at;
    if (report->line)
        at = " at line " + korvex::integerText(static_cast<std::int64_t>(report->line->number)) +
             " (" + report->line->text + ")";
    throw Error("stopped by " + signalName(signal) + at);
}

} // namespace korvex::cli
