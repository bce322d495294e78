// The one streaming layer the machine panel and korvex-cli share, over the engine: what is
// sent (the program, its dry run, or the way back into a stopped cut), what may be done now,
// and what is said of it: progress, heat, and how a program ended.
#pragma once

#include "machine/machine_profile.h"
#include "machine/program_lines.h"
#include "machine/program_path.h"
#include "machine/stream_engine.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// How a program is to be sent.
struct SendChoice {
    bool dryRun = false;                 // the heat lines left out
    std::optional<std::size_t> fromLine; // go on from this line of the program's file
};

// What will go out for a program under a choice, and what to show before it starts.
struct PreparedSend {
    std::vector<ProgramLine> lines;
    std::vector<std::string> steps; // one line each; empty for a plain send
    bool dryRun = false;
};

// Everything said of a program that ended other than by finishing.
struct EndReport {
    StreamOutcome outcome = StreamOutcome::None;
    std::string reason;
    // The program's line the wire stands on, or where the stream stopped when that is not known.
    std::optional<ProgramLine> line;
    bool onPath = false;             // `line` is the move the reported position lies on
    std::optional<std::string> wire; // where it stands, in the profile's axis letters
    HeatState heat = HeatState::Unknown;
    bool heatConfirmed = false;
    // The line a resume would go on from: known only where the wire is on the program's path.
    std::optional<std::size_t> continueFrom;
    std::optional<std::string> noContinue; // why going on from `line` would be refused
};

class StreamSession {
  public:
    // For a profile with a [stream] table; throws Error for one without.
    explicit StreamSession(const MachineProfile& profile);

    const MachineProfile& profile() const { return profile_; }
    const StreamEngine& engine() const { return engine_; }

    std::string open(double now) { return engine_.open(now); }
    std::string received(std::string_view bytes, double now);
    std::string tick(double now);
    void portLost(double now);

    // The lines to stream for `program` under `choice`: the program itself, its dry run, or the
    // rebuilt state, the way back along the cut and the rest. Throws Error with the reason a
    // resume is refused (the position unknown or off the path, a line in the approach, ...).
    PreparedSend prepare(const std::vector<ProgramLine>& program, const SendChoice& choice) const;
    // Starts it; `program` is kept for the reports and for going on after a stop.
    std::string send(const std::vector<ProgramLine>& program, const PreparedSend& prepared,
                     double now);

    std::string hold(double now) { return engine_.hold(now); }
    std::string resume(double now) { return engine_.resume(now); }
    std::string stop(double now) { return engine_.stop(now); }
    std::string command(std::string_view line, double now) { return engine_.command(line, now); }
    std::string unlock(double now) { return engine_.unlock(now); }
    std::string home(double now) { return engine_.home(now); }
    std::string jog(Axis axis, double distance, double feed, double now) {
        return engine_.jog(axis, distance, feed, now);
    }
    std::string heatTest(double seconds, double now) { return engine_.heatTest(seconds, now); }

    // The controller's lines that are neither answers nor reports, and the engine's notes.
    std::vector<std::string> takeMessages() { return engine_.takeMessages(); }

    bool allows(StreamAction action) const { return engine_.allows(action); }
    // A program runs, or the heat may be on while the controller still answers.
    bool busy() const;
    // The last program has come to its end and the controller has had time to say where the
    // wire came to rest (or is lost); none has ended since the last send().
    bool settled() const { return settledAt_.has_value(); }
    bool dryRun() const { return dryRun_; }

    // Seconds of the program still to run: from the line the wire stands on where the
    // controller's position puts it on the program's path, else from the first line not yet
    // acknowledged (which a controller with a deep planner acknowledges long before it runs).
    double remaining(double now) const;
    // "Sent 120/310, acknowledged 112/310 (36 %), elapsed 1:05, remaining 3:40, heat on, wire
    // at X ...", with "DRY RUN (no heat): " before it in a dry run.
    std::string progressLine(double now) const;
    // "HEAT ON", "HEAT ON: test, 3 s left", "Heat off", "HEAT UNKNOWN: may be hot".
    std::string heatText(double now) const;
    // How the last program ended, once settled(); none for one that finished, or none ended.
    const std::optional<EndReport>& endReport() const { return report_; }
    // The report's details in lines to show below its reason: the line, where the wire stands,
    // the heat, and whether it can go on.
    std::vector<std::string> endReportLines() const;
    // The program last sent, as its file has it.
    const std::vector<ProgramLine>& program() const { return program_; }

  private:
    void watchEnd(double now);
    void followWire(double now);
    std::optional<EndReport> makeReport() const;

    MachineProfile profile_;
    StreamEngine engine_;
    std::vector<ProgramLine> program_;
    std::vector<ProgramLine> streamed_; // what went out for it
    std::vector<PathLine> path_;        // the program's path, for where the wire stands
    std::vector<double> secondsAfter_;  // of streamed_, from each line on, and 0
    std::size_t wireLine_ = 0;          // the streamed line the wire is on, by its position
    bool wirePlaced_ = false;
    double lastFollow_ = -1e300;
    bool dryRun_ = false;
    std::optional<double> endSeenAt_; // when the engine was first seen ready after an end
    std::optional<double> settledAt_;
    std::optional<EndReport> report_;
};

// The wire's machine positions by the profile's axis letters: "X 1.000 Y 2.000 U 3.000 V 4.000".
std::string wirePosition(const ControllerStatus& status, const MachineProfile& profile);

} // namespace korvex
