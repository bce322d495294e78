// korvex-cli send: a G-code program streamed to a controller over a serial port.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "cli/sender.h"
#include "cli/serial_port.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"
#include "machine/stream_engine.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

struct SendArgs {
    std::string programPath;
    std::string port;
    std::string machine = "grbl-mega-5x";
    std::optional<int> baud;
};

SendArgs parseSend(CommandArgs args) {
    SendArgs a;
    std::string baud;
    CommandOptions options;
    const CLI::Option* port = options.value("--port", a.port);
    const CLI::Option* baudGiven = options.value("--baud", baud);
    options.value("--machine", a.machine);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"send takes one G-code program"};
    if (port->count() == 0)
        throw UsageError{"send needs --port DEV"};
    if (baudGiven->count() > 0) {
        int value = 0;
        const auto [end, ec] = std::from_chars(baud.data(), baud.data() + baud.size(), value);
        if (baud.empty() || ec != std::errc() || end != baud.data() + baud.size() || value < 1)
            throw UsageError{"--baud takes a whole number of bits per second, not " + baud};
        a.baud = value;
    }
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

// The stream has come to its end, or the controller is lost.
bool streamEnded(const korvex::StreamEngine& engine) {
    return engine.phase() == korvex::StreamPhase::Lost ||
           (engine.outcome() != korvex::StreamOutcome::None &&
            engine.phase() == korvex::StreamPhase::Ready);
}

// Opens the stream and waits for the controller to answer; throws for a stop asked for
// meanwhile and for a controller that never answers.
void waitForController(Sender& sender, korvex::StreamEngine& engine) {
    using korvex::StreamPhase;
    sender.write(engine.open(sender.now()));
    // Ready and idle, or at least answering: an alarm is for send() to refuse.
    sender.runUntil(
        [&] {
            return stopSignal.load() != 0 || engine.idle() || engine.phase() == StreamPhase::Lost ||
                   (engine.phase() == StreamPhase::Ready &&
                    engine.status().state == korvex::ControllerState::Alarm);
        },
        kReadyWait);
    if (const int signal = stopSignal.load())
        throw Error("stopped by " + signalName(signal) + " before the program started");
    if (engine.phase() == StreamPhase::Lost)
        throw Error(engine.failure().value_or("The controller is lost"));
}

// Where the wire came to rest, in machine positions, or why that is not known.
std::string restingPlace(const korvex::StreamEngine& engine,
                         const korvex::MachineProfile& profile) {
    if (engine.phase() == korvex::StreamPhase::Lost)
        return engine.failure().value_or("The controller is lost");
    return "The wire stopped at " + wirePosition(engine.status(), profile) + " (machine positions)";
}

// Stops the wire for `signal`, reports where it stopped and whether the heat is off, and
// throws the reason the program ended.
[[noreturn]] void stopStreaming(Sender& sender, korvex::StreamEngine& engine,
                                const korvex::MachineProfile& profile,
                                const std::vector<korvex::ProgramLine>& sent, int signal) {
    // The line the wire was on: the first one not yet acknowledged.
    const std::size_t at = engine.progress(sender.now()).acknowledged;
    sender.write(engine.stop(sender.now()));
    const bool stopConfirmed = sender.runUntil([&] { return streamEnded(engine); }, kStopWait);
    // The report of where the wire came to rest follows the stop's end.
    sender.runUntil([] { return false; }, 0.3);
    sender.showProgress(true);
    sender.print(restingPlace(engine, profile));
    sender.print(engine.heatMayBeOn() || !stopConfirmed
                     ? "The heat may still be on: turn it off at the machine"
                     : "The heat is off");
    // A failure that had begun stopping the wire before the signal is the reason.
    if (engine.outcome() == korvex::StreamOutcome::Failed && engine.failure())
        throw Error(*engine.failure());
    const korvex::ProgramLine& line = sent[std::min(at, sent.size() - 1)];
    throw Error("stopped by " + signalName(signal) + " at line " +
                korvex::integerText(static_cast<std::int64_t>(line.number)) + " (" + line.text +
                ")");
}

} // namespace

int runSend(CommandArgs argv) {
    const SendArgs args = parseSend(argv);
    const korvex::MachineProfile profile = machineFor(args.machine);
    korvex::StreamEngine engine(profile);
    // A program the controller cannot take is refused before anything reaches it.
    std::vector<korvex::ProgramLine> lines = korvex::readProgramLines(args.programPath, profile);
    SerialPort port(args.port, args.baud.value_or(static_cast<int>(profile.stream.baud)));
    catchStopSignals();
    Sender sender(port, engine, profile);
    waitForController(sender, engine);
    const std::vector<korvex::ProgramLine> sent = lines;
    sender.write(engine.send(std::move(lines), sender.now()));
    sender.startedStreaming();

    int signal = 0;
    sender.runUntil([&] { return streamEnded(engine) || (signal = stopSignal.load()) != 0; },
                    1e300);
    if (signal != 0 && !streamEnded(engine))
        stopStreaming(sender, engine, profile, sent, signal);
    sender.showProgress(true);
    if (engine.outcome() == korvex::StreamOutcome::Finished &&
        engine.phase() == korvex::StreamPhase::Ready)
        return 0;
    throw Error(engine.failure().value_or("The program did not finish"));
}

} // namespace korvex::cli
