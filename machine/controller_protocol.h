// One controller family's side of streaming, behind one interface: how its lines are framed and
// paced, what its answers and reports mean, and the bytes of its hold, resume and stop. The
// engine keeps the program, its phases, its end, the heat and the progress, and asks the
// protocol for the rest.
#pragma once

#include "machine/grbl_reports.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex {

// About five status reports a second, as the controllers' own senders ask.
inline constexpr double kStatusInterval = 0.2;
// A grbl-family controller silent for longer than this is gone: it answers a status query even
// in a dwell. Marlin may say nothing while a line runs: the longest line's time is added.
inline constexpr double kSilenceMargin = 5;

enum class StreamPhase {
    Connecting, // the port is open; no answer yet
    Ready,      // connected, no program running: commands, jogs and heat tests when idle
    Streaming,  // the program's lines are going out
    Holding,    // paused in a feed hold: the wire is hot and in the foam
    Stopping,   // feed hold, heat off, soft reset
    Lost,       // the controller stopped answering or the port went: nothing more can be sent
};

// Internal: the engine's own ($I, M110, an empty line clearing a latched error); Drain:
// Marlin's M400, answered once every move has run.
enum class LineKind { Program, Command, HeatOn, HeatOff, Internal, Drain };

struct SentLine {
    std::size_t bytes = 0;
    LineKind kind = LineKind::Command;
    std::size_t line = 0; // the program line's index, for Program
    std::string text;
    std::uint64_t turn = 0; // the received() call during which it was sent
};

struct QueuedLine {
    std::string text;
    LineKind kind = LineKind::Command;
};

// "Line 12 (G1 X3)" for the program line at `index`, or "the program's end" past its last.
std::string programLineTitle(const std::vector<ProgramLine>& lines, std::size_t index);

// What the engine and its protocol share: the connection's phase, the controller's status, the
// lines sent and waiting, and the program.
struct StreamLink {
    explicit StreamLink(MachineProfile p) : profile(std::move(p)) {}

    MachineProfile profile;
    StreamPhase phase = StreamPhase::Connecting;
    ControllerStatus status;
    std::deque<SentLine> inFlight;
    std::deque<QueuedLine> queue; // lines that go before the program's next
    std::vector<std::string> messages;
    std::vector<ProgramLine> lines;
    std::uint64_t turn = 0; // received() calls so far
    double lastPoll = -1e300;
    double lastHeard = 0;

    // The program's lines are going out, paused or not.
    bool streaming() const {
        return phase == StreamPhase::Streaming || phase == StreamPhase::Holding;
    }
    void queueLine(std::string text, LineKind kind) { queue.push_back({std::move(text), kind}); }
    void push(SentLine sent) {
        sent.turn = turn;
        inFlight.push_back(std::move(sent));
    }
    std::size_t inFlightBytes() const;
    // "Line 12 (G1 X3)", or "the program's end" past its last line.
    std::string lineTitle(std::size_t index) const { return programLineTitle(lines, index); }
};

// A controller's line as its protocol reads it.
struct Heard {
    enum class What {
        Noise,   // not of this protocol: no sign of life
        Handled, // the protocol's own business, done
        Pump,    // the protocol's own business, after which waiting lines may go
        Ok,      // the answer to the oldest line in flight
        Error,   // the oldest line refused: `text` as shown, `raw` as received
        Unknown, // Marlin: the line in flight is unknown to it, `text` says so; its ok follows
        Alarm,   // the controller has stopped in alarm: `text` its meaning
        Reset,   // the controller has started again
        Status,  // a status report has updated the link's status
        Failure, // the stream must stop: `text` says why
    };
    What what = What::Noise;
    std::string text;
    std::string raw;
};

class ControllerProtocol {
  public:
    virtual ~ControllerProtocol() = default;

    // "grbl-family" or "Marlin", for the messages that name the kind of controller.
    virtual std::string family() const = 0;
    // The port has just opened: what to send first (or queue in the link).
    virtual void open(StreamLink& link, double now, std::string& out) = 0;
    // One whole line from the controller.
    virtual Heard line(StreamLink& link, std::string_view text, double now) = 0;
    // The passing of time: polls and connecting; true where waiting lines may go.
    virtual bool tick(StreamLink& link, double now, std::string& out) = 0;

    // Sending: a line taken again ahead of all others (Marlin's resend), whether `bytes` more
    // fit beside what is in flight and `reserve` kept free, and a program line's framing.
    virtual bool resend(StreamLink& link, std::string& out) = 0;
    virtual bool fits(const StreamLink& link, std::size_t bytes, std::size_t reserve) const = 0;
    virtual void frame(SentLine& line) = 0;
    virtual std::size_t receiveBuffer() const = 0;

    // A program starts: what goes before its first line (queued in the link).
    virtual void startProgram(StreamLink& link) = 0;
    // The longest silence while a program runs whose longest line takes `longest` seconds.
    virtual double programSilence(double longest) const = 0;
    // The longest silence while no program runs, and whether any silence counts even with
    // nothing waiting for an answer (a controller that answers every poll).
    virtual double readySilence() const = 0;
    virtual bool answersPolls() const = 0;
    // Marlin's keep-alive has been heard: it speaks at least every kLongestKeepAlive.
    virtual bool keepAliveHeard() const = 0;

    // A line answered (ok or not), after the engine has taken it out of the link's in-flight.
    virtual void answered(StreamLink& link, const SentLine& done, bool ok, double now,
                          std::string& out) = 0;
    // What follows an error answer in the link (grblHAL's latch wants an empty line).
    virtual void afterError(StreamLink& link) = 0;
    // Every program line answered: ask for the sign that every move has run.
    virtual void askFinished(StreamLink& link, double now, std::string& out) = 0;
    // The controller has reset, not at the engine's own asking: what follows in the link.
    virtual void afterReset(StreamLink& link, double now) = 0;
    // Whether a reset turns this controller's heat outputs off (its banner then confirms it).
    virtual bool resetTurnsHeatOff() const = 0;

    // Pause and resume bytes.
    virtual std::string hold(StreamLink& link) = 0;
    virtual std::string resume(StreamLink& link) = 0;
    // The stop's own steps before its heat off: true where the heat off may go at once.
    virtual bool beginStop(StreamLink& link, double now, std::string& out) = 0;
    // Called with time and reports while its steps run; true once the heat off may go.
    virtual bool stopStep(StreamLink& link, double now, std::string& out) = 0;
    // Whether the controller's last reset was the one the stop's steps asked for.
    virtual bool ownReset() const = 0;
    // After a stop or a failure: ask where the wire came to rest.
    virtual void askWhere(StreamLink& link, std::string& out) = 0;
    // What still goes to a controller that no longer answers: stop and heat off.
    virtual std::string lastWords(const StreamLink& link) const = 0;
    // Sets the link's state where the controller reports none of its own.
    virtual void settleState(StreamLink& link) const = 0;

    // Commands: its unlock (none where it has none), homing, and a jog's lines.
    virtual std::optional<std::string> unlockCommand() const = 0;
    virtual std::string homeCommand() const = 0;
    virtual std::vector<std::string> jogLines(std::string_view units,
                                              std::string_view move) const = 0;
    // Marlin: whether it reports its position by itself.
    virtual bool autoReports() const = 0;
};

// The protocol the profile's [stream] table names; none for a profile without one.
std::unique_ptr<ControllerProtocol> makeProtocol(const MachineProfile& profile);

} // namespace korvex
