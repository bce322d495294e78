// Streaming a program to a grbl-family or Marlin controller: a state machine fed with the
// program's lines, the bytes the controller sends and the time, that returns the bytes to write.
// It owns no port and no clock, so every rule can be tested with plain data; the window and
// korvex-cli carry bytes between it and a serial port.
#pragma once

#include "machine/grbl_reports.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// grbl's real-time commands: taken out of the stream as they arrive, never counted in its
// receive buffer.
inline constexpr char kGrblStatusQuery = '?';
inline constexpr char kGrblFeedHold = '!';
inline constexpr char kGrblCycleStart = '~';
inline constexpr char kGrblSoftReset = 0x18;
// Spindle stop, honoured only in a feed hold: the wire's heat off at once, before the reset.
inline constexpr char kGrblSpindleStop = static_cast<char>(0x9E);

// About five status reports a second, as the controllers' own senders ask.
inline constexpr double kStatusInterval = 0.2;
// During a stop, faster, so the reset follows the hold as soon as the wire has come to rest.
inline constexpr double kStopStatusInterval = 0.05;
// A grbl-family controller silent for longer than this is gone: it answers a status query even
// in a dwell. Marlin may say nothing while a line runs: the longest line's time is added.
inline constexpr double kSilenceMargin = 5;
// Marlin's keep-alive ("busy: processing") comes at least this often once it has been heard:
// M113 sets its interval to 60 s at most.
inline constexpr double kLongestKeepAlive = 60;
// A line Marlin asks for again more often than this never arrives whole: the stream stops.
inline constexpr int kMostResends = 5;
// Status reports in a row showing the controller idle while a line waits for its answer (for
// longer than that line takes plus kSilenceMargin) before the answer counts as lost.
inline constexpr int kIdleReportsForLostAnswer = 3;
// Of the controller's unrecognised lines, this many are shown in each kNoisePeriod; the rest are
// counted, and their number shown at the period's end or when the program ends.
inline constexpr int kNoiseShown = 3;
inline constexpr double kNoisePeriod = 10;
// A receive buffer a controller reports larger than this is noise, not a size.
inline constexpr std::size_t kLargestReceiveBuffer = std::size_t{1} << 20;
// Marlin says nothing while it homes or runs a long command unless its keep-alive is built in:
// a command gets this long before the controller counts as gone.
inline constexpr double kLongestCommand = 120;
// A port that opens onto no answering controller is given this long.
inline constexpr double kConnectTimeout = 10;
// The longest the wire takes to come to rest in a feed hold before the reset goes anyway.
inline constexpr double kHoldTimeout = 5;
// Marlin's own position reports, asked for once connected: every second, the shortest it
// offers. A build without them refuses the command, and is asked with M114 between lines.
inline constexpr std::string_view kMarlinAutoReport = "M154 S1";
// Marlin's position between lines: the steppers' own where the build offers it (R), the last
// line's end otherwise.
inline constexpr std::string_view kMarlinPositionQuery = "M114 R";

enum class StreamPhase {
    Connecting, // the port is open; no answer yet
    Ready,      // connected, no program running: commands, jogs and heat tests when idle
    Streaming,  // the program's lines are going out
    Holding,    // paused in a feed hold: the wire is hot and in the foam
    Stopping,   // feed hold, heat off, soft reset
    Lost,       // the controller stopped answering or the port went: nothing more can be sent
};

// How the last program ended.
enum class StreamOutcome {
    None,     // none has ended yet
    Finished, // every line acknowledged and the controller idle
    Stopped,  // stopped on request
    Failed,   // an error, an alarm, a lost controller: failure() says which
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
    // controller idle and not in alarm.
    std::string send(std::vector<ProgramLine> lines, double now);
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

    StreamPhase phase() const { return phase_; }
    StreamOutcome outcome() const { return outcome_; }
    // Why the last program failed, or why the connection was lost; none otherwise.
    const std::optional<std::string>& failure() const { return failure_; }
    const ControllerStatus& status() const { return status_; }
    StreamProgress progress(double now) const;
    // The receive buffer's size the engine counts against (grbl family): the profile's, or less
    // where the controller's answer to $I reported less of itself.
    std::size_t receiveBuffer() const { return rxBuffer_; }
    // The bytes sent and not yet answered, counted against receiveBuffer().
    std::size_t bytesInFlight() const { return inFlightBytes(); }
    // Whether the wire may be hot: heat was sent on and no heat off has been answered since.
    bool heatMayBeOn() const { return heatMayBeOn_; }
    // Whether commands, jogs and heat tests are taken now.
    bool idle() const;
    // Marlin: whether it reports its position by itself (M154), so that no M114 goes between
    // a program's lines.
    bool autoReports() const { return autoReport_; }
    // The controller's lines that are neither answers nor reports ([MSG:...], echo:...), the
    // first few of those it does not recognise and the count of the rest, and the engine's own
    // notes, since the last call.
    std::vector<std::string> takeMessages();

  private:
    // Internal: the engine's own ($I, M110, an empty line clearing a latched error); Drain:
    // Marlin's M400, answered once every move has run.
    enum class Kind { Program, Command, HeatOn, HeatOff, Internal, Drain };
    struct InFlight {
        std::size_t bytes = 0;
        Kind kind = Kind::Command;
        std::size_t line = 0; // the program line's index, for Program
        std::string text;
        std::uint64_t turn = 0; // the received() call during which it was sent
    };
    struct Queued {
        std::string text;
        Kind kind = Kind::Command;
    };
    enum class StopStep { None, WaitHold, WaitReset, WaitHeatOff };

    bool grbl() const { return profile_.stream.protocol == StreamProtocol::Grbl; }
    bool running() const;
    void line(std::string_view text, double now, std::string& out);
    // Each handles one line of the controller's; false for one it does not recognise.
    bool grblLine(std::string_view text, double now, std::string& out);
    bool grblStatus(std::string_view text, double now, std::string& out);
    bool marlinLine(std::string_view text, double now, std::string& out);
    void resendRequested(std::string_view text, double now, std::string& out);
    void answered(bool ok, std::string_view error, double now, std::string& out);
    void checkReportedBuffer(double now, std::string& out);
    void watchIdle(double now, std::string& out);
    void noise(std::string_view text, double now);
    void summariseNoise(double now, bool ended);
    void status(double now, std::string& out);
    void pump(std::string& out);
    bool sendOne(std::string& out);
    void queue(std::string text, Kind kind);
    void startStop(double now, std::string& out);
    void stopStep(double now, std::string& out);
    void endStop(double now, std::string& out);
    void fail(std::string message, double now, std::string& out);
    void controllerReset(double now, std::string& out);
    void finishIfDone(double now, std::string& out);
    bool askPosition(double now);
    void checkIdle(std::string_view what, bool inAlarmToo = false) const;
    void finish(double now);
    void connected(std::string& out);
    void lose(std::string message, double now, std::string& out);
    void checkLength(std::string_view text) const;
    std::string lineTitle(std::size_t index) const;
    std::size_t inFlightBytes() const;
    void push(InFlight sent);

    MachineProfile profile_;
    std::optional<std::array<int, 4>> axisIndices_;
    std::size_t rxBuffer_;
    std::optional<std::size_t> reportedRx_; // the size the controller's $I gave, believed
    std::size_t reserve_ = 0; // bytes kept free while a program runs: its longest line's
    double silenceLimit_ = kSilenceMargin;

    StreamPhase phase_ = StreamPhase::Connecting;
    StreamOutcome outcome_ = StreamOutcome::None;
    std::optional<std::string> failure_;
    ControllerStatus status_;
    std::array<double, 4> workOffset_{};
    std::vector<std::string> messages_;
    std::string partial_; // the controller's line still arriving
    bool partialTooLong_ = false;
    std::uint64_t turn_ = 0; // received() calls so far
    int noiseShown_ = 0;     // unrecognised lines shown in this period
    std::int64_t noiseHidden_ = 0;
    double noiseSince_ = 0;

    std::vector<ProgramLine> lines_;
    std::size_t next_ = 0;         // the next program line to send
    std::size_t acknowledged_ = 0; // program lines answered with ok
    std::deque<InFlight> inFlight_;
    std::deque<Queued> queue_;  // commands that go before the program's next line
    bool awaitingIdle_ = false; // every line answered: the controller's idle ends the program
    bool freshStatus_ = false;  // a status report has come since awaitingIdle_ was set
    std::vector<double> remainingAfter_; // seconds of the program from each line on, and 0
    std::optional<double> idleSince_;    // the controller idle while a line waits for its answer
    int idleReports_ = 0;

    // Marlin: every numbered line sent, by its number, for a resend.
    std::vector<InFlight> numbered_;
    std::vector<int> resends_;          // the times each was asked for again
    bool keepAlive_ = false;            // its keep-alive has been heard
    std::int64_t resendFrom_ = 0;       // the next numbered line to send again, 0 for none
    bool resendAnswer_ = false;         // the ok that follows a resend request acknowledges nothing
    int connectTries_ = 0;              // Marlin: M110 N0 sent while connecting
    std::optional<double> settleUntil_; // Marlin: answered; the other tries' oks may follow
    bool autoReport_ = false;           // Marlin: M154 taken; its reports come by themselves
    bool autoReportRefused_ = false;    // Marlin: M154 answered as an unknown command

    double opened_ = 0;
    double started_ = 0;
    std::optional<double> ended_;
    double lastConnectTry_ = 0;
    double lastHeard_ = 0;
    double lastPoll_ = -1e300;
    std::optional<double> heatOffAt_;
    bool heatMayBeOn_ = false;
    StopStep stopStep_ = StopStep::None;
    double stopDeadline_ = 0;
    bool stopFailed_ = false; // the stop follows a failure, not the operator's request
};

std::string streamPhaseName(StreamPhase phase);

} // namespace korvex
