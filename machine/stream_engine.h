// Streaming a program to a grbl-family or Marlin controller: a state machine fed with the
// program's lines, the bytes the controller sends and the time, that returns the bytes to write.
// It owns no port and no clock, so every rule can be tested with plain data; the window and
// korvex-cli carry bytes between it and a serial port. The controller family's own parts sit
// behind ControllerProtocol; the engine keeps the program, its phases, its end and the heat.
#pragma once

#include "machine/controller_protocol.h"
#include "machine/grbl_protocol.h"
#include "machine/marlin_protocol.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// Of the controller's unrecognised lines, this many are shown in each kNoisePeriod; the rest are
// counted, and their number shown at the period's end or when the program ends.
inline constexpr int kNoiseShown = 3;
inline constexpr double kNoisePeriod = 10;
// Status reports in a row showing the controller idle while a line waits for its answer (for
// longer than that line takes plus kSilenceMargin) before the answer counts as lost.
inline constexpr int kIdleReportsForLostAnswer = 3;
// A port that opens onto no answering controller is given this long.
inline constexpr double kConnectTimeout = 10;

// How the last program ended.
enum class StreamOutcome {
    None,     // none has ended yet
    Finished, // every line acknowledged and the controller idle
    Stopped,  // stopped on request
    Failed,   // an error, an alarm, a lost controller: failure() says which
};

// The last program's end, recorded once, by its first reason.
struct StreamEnd {
    StreamOutcome outcome = StreamOutcome::None;
    std::string reason;   // "Finished", "Stopped on request", or what failure() says
    std::size_t line = 0; // the index of the first program line not known to be done
    double at = 0;        // when it ended
    friend bool operator==(const StreamEnd&, const StreamEnd&) = default;
};

// Off: Korvex has turned it off or never on; heatConfirmed() says whether the controller said
// so. Unknown: it may be hot (a heat off refused, or the controller gone while it was on).
enum class HeatState { Off, On, Unknown };

// What may be asked of the engine: the one table the window's buttons, korvex-cli and the
// engine's own refusals read.
enum class StreamAction {
    Send,
    Pause,
    Resume,
    Stop,
    Command,
    Jog,
    HeatTest,
    Unlock,
    Home,
    Disconnect
};

struct StreamProgress {
    std::size_t total = 0;        // the program's lines
    std::size_t sent = 0;         // sent at least once
    std::size_t acknowledged = 0; // answered with ok
    double elapsed = 0;           // seconds since the program started
    double remaining = 0;         // seconds the lines not yet acknowledged take, by their times
};

class StreamEngine {
  public:
    // For a profile with a [stream] table; throws Error for one without.
    explicit StreamEngine(const MachineProfile& profile);

    // The port has just opened: what to send first.
    std::string open(double now);
    // Bytes from the controller, in any pieces; returns what to send in answer.
    std::string received(std::string_view bytes, double now);
    // The passing of time: status polls, the heat test's end, the stop sequence, silence. Call
    // it every few tens of milliseconds.
    std::string tick(double now);
    // The port has gone (unplugged, closed by the system).
    void portLost(double now);

    // Starts a program. Throws Error, sending nothing, unless connected, not streaming, and the
    // controller idle and not in alarm. A dry run refuses a program that turns the heat on.
    std::string send(std::vector<ProgramLine> lines, double now, bool dryRun = false);
    // Feed hold, and cycle start after it. Marlin has no feed hold: its pause sends nothing
    // more, and the moves already in its planner run to their end.
    std::string hold(double now);
    std::string resume(double now);
    // Feed hold, heat off, soft reset (grbl family); quick stop and heat off (Marlin). From any
    // phase but Lost; a heat test ends at once.
    std::string stop(double now);

    // One line for the controller while no program runs and it is idle (grbl's $X, $H, a jog).
    // Throws Error otherwise, or for a line the controller would refuse by its length.
    std::string command(std::string_view line, double now);
    std::string unlock(double now); // $X; throws where the profile does not offer it
    std::string home(double now);   // $H or G28; throws where the profile does not offer it
    // Moves one wire-end axis by `distance` at `feed` machine units per minute: "$J=G91 ..."
    // for the grbl family, G91 G1 ... G90 for Marlin.
    std::string jog(Axis axis, double distance, double feed, double now);
    // Heat on now, off after `seconds`.
    std::string heatTest(double seconds, double now);

    StreamPhase phase() const { return link_.phase; }
    StreamOutcome outcome() const { return outcome_; }
    // Why the last program failed, or why the connection was lost; none otherwise.
    const std::optional<std::string>& failure() const { return failure_; }
    // How the last program ended; none while it runs and before the first (send() clears it).
    const std::optional<StreamEnd>& lastEnd() const { return lastEnd_; }
    const ControllerStatus& status() const { return link_.status; }
    StreamProgress progress(double now) const;
    // The receive buffer's size the engine counts against (grbl family): the profile's, or less
    // where the controller's answer to $I reported less of itself.
    std::size_t receiveBuffer() const { return protocol_->receiveBuffer(); }
    // The bytes sent and not yet answered, counted against receiveBuffer().
    std::size_t bytesInFlight() const { return link_.inFlightBytes(); }

    HeatState heat() const { return heat_; }
    // Whether the last Off came from the controller: a heat off answered ok, or the reset
    // that turns a grbl-family controller's outputs off.
    bool heatConfirmed() const { return heatConfirmed_; }
    // Whether the wire may be hot: On or Unknown.
    bool heatMayBeOn() const { return heat_ != HeatState::Off; }
    // Seconds until a heat test's heat off goes; none when no heat test runs.
    std::optional<double> heatTestLeft(double now) const;
    // Whether the program running, or the last one, was sent as a dry run.
    bool dryRun() const { return dryRun_; }

    // Whether commands, jogs and heat tests are taken now.
    bool idle() const;
    bool allows(StreamAction action) const;
    // Marlin: whether it reports its position by itself (M154), so that no M114 goes between
    // a program's lines.
    bool autoReports() const { return protocol_->autoReports(); }
    // The controller's lines that are neither answers nor reports ([MSG:...], echo:...), the
    // first few of those it does not recognise and the count of the rest, and the engine's own
    // notes, since the last call.
    std::vector<std::string> takeMessages();

  private:
    // How an ending reaches the controller: not at all (finished), by the protocol's whole stop
    // (hold and reset, or quick stop) then heat off, by heat off alone (the controller has
    // stopped by itself), or by last words sent blind (it no longer answers).
    enum class EndWay { Finished, FullStop, HeatOffOnly, Blind };
    // Protocol: the protocol's own steps; HeatOff: waiting for the heat off's answer.
    enum class StopStep { None, Protocol, HeatOff };

    bool running() const;
    void line(std::string_view text, double now, std::string& out);
    void answered(bool ok, const Heard& heard, double now, std::string& out);
    void unknownCommand(const std::string& what, double now, std::string& out);
    void alarm(const std::string& meaning, double now, std::string& out);
    void controllerReset(double now, std::string& out);
    void statusReport(double now, std::string& out);
    void watchIdle(double now, std::string& out);
    void noise(std::string_view text, double now);
    void summariseNoise(double now, bool ended);
    void pump(std::string& out);
    bool sendOne(std::string& out);
    bool turnsHeatOn(const SentLine& sent) const;
    void heatOffAnswered(bool ok, const SentLine& done);

    void end(EndWay way, StreamOutcome outcome, std::string reason, double now, std::string& out);
    void fail(std::string message, double now, std::string& out);
    void startStop(double now, std::string& out);
    void stopStep(double now, std::string& out);
    void heatOffStep(double now, std::string& out);
    void endStop(double now, std::string& out);
    void finishIfDone(double now, std::string& out);
    void lose(std::string message, double now, std::string& out);
    void settle();

    void check(StreamAction action, std::string_view what) const;
    void checkLength(std::string_view text) const;
    std::string queued(std::vector<std::string> lines);

    StreamLink link_;
    std::unique_ptr<ControllerProtocol> protocol_;
    std::size_t reserve_ = 0; // bytes kept free while a program runs: its longest line's
    double silenceLimit_ = kSilenceMargin;

    StreamOutcome outcome_ = StreamOutcome::None;
    std::optional<std::string> failure_;
    std::optional<StreamEnd> lastEnd_;
    bool hasProgram_ = false; // a program has been sent since the engine was made
    bool dryRun_ = false;
    std::string partial_; // the controller's line still arriving
    bool partialTooLong_ = false;
    int noiseShown_ = 0; // unrecognised lines shown in this period
    std::int64_t noiseHidden_ = 0;
    double noiseSince_ = 0;

    std::size_t next_ = 0;         // the next program line to send
    std::size_t acknowledged_ = 0; // program lines answered with ok
    bool awaitingIdle_ = false;    // every line answered: the controller's idle ends the program
    bool freshStatus_ = false;     // a status report has come since awaitingIdle_ was set
    std::vector<double> remainingAfter_; // seconds of the program from each line on, and 0
    std::optional<double> idleSince_;    // the controller idle while a line waits for its answer
    int idleReports_ = 0;

    double opened_ = 0;
    double started_ = 0;
    std::optional<double> ended_;
    std::optional<double> heatOffAt_;
    HeatState heat_ = HeatState::Off;
    bool heatConfirmed_ = false;
    bool alarmSinceReset_ = false; // an alarm has come since the controller last started
    StopStep stopStep_ = StopStep::None;
    double stopDeadline_ = 0;
    bool endingProgram_ = false; // the stop running is the end of a program
};

std::string streamPhaseName(StreamPhase phase);

} // namespace korvex
