// Marlin's side of streaming: one numbered line at a time, M110, resends, its keep-alive,
// positions by M154 or M114, and a stop by M410.
#pragma once

#include "machine/controller_protocol.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvex {

// Marlin's keep-alive ("busy: processing") comes at least this often once it has been heard:
// M113 sets its interval to 60 s at most.
inline constexpr double kLongestKeepAlive = 60;
// A line Marlin asks for again more often than this never arrives whole: the stream stops.
inline constexpr int kMostResends = 5;
// Marlin says nothing while it homes or runs a long command unless its keep-alive is built in:
// a command gets this long before the controller counts as gone.
inline constexpr double kLongestCommand = 120;
// Marlin's own position reports, asked for once connected: every second, the shortest it
// offers. A build without them refuses the command, and is asked with M114 between lines.
inline constexpr std::string_view kMarlinAutoReport = "M154 S1";
// Marlin's position between lines: the steppers' own where the build offers it (R), the last
// line's end otherwise.
inline constexpr std::string_view kMarlinPositionQuery = "M114 R";

class MarlinProtocol final : public ControllerProtocol {
  public:
    explicit MarlinProtocol(const MachineProfile& profile);

    std::string family() const override { return "Marlin"; }
    void open(StreamLink& link, double now, std::string& out) override;
    Heard line(StreamLink& link, std::string_view text, double now) override;
    bool tick(StreamLink& link, double now, std::string& out) override;

    bool resend(StreamLink& link, std::string& out) override;
    bool fits(const StreamLink& link, std::size_t, std::size_t) const override {
        return link.inFlight.empty();
    }
    void frame(SentLine& line) override;
    std::size_t receiveBuffer() const override { return rxBuffer_; }

    void startProgram(StreamLink& link) override;
    double programSilence(double longest) const override { return longest + kSilenceMargin; }
    double readySilence() const override { return kLongestCommand; }
    bool answersPolls() const override { return false; }
    bool keepAliveHeard() const override { return keepAlive_; }

    void answered(StreamLink& link, const SentLine& done, bool ok, double now,
                  std::string& out) override;
    void afterError(StreamLink&) override {}
    void askFinished(StreamLink& link, double now, std::string& out) override;
    void afterReset(StreamLink& link, double now) override;
    bool resetTurnsHeatOff() const override { return false; }

    std::string hold(StreamLink& link) override;
    std::string resume(StreamLink&) override { return {}; }
    bool beginStop(StreamLink& link, double now, std::string& out) override;
    bool stopStep(StreamLink&, double, std::string&) override { return false; }
    bool ownReset() const override { return false; }
    void askWhere(StreamLink& link, std::string& out) override;
    std::string lastWords(const StreamLink& link) const override;
    void settleState(StreamLink& link) const override;

    std::optional<std::string> unlockCommand() const override { return std::nullopt; }
    std::string homeCommand() const override { return "G28"; }
    std::vector<std::string> jogLines(std::string_view units, std::string_view move) const override;
    bool autoReports() const override { return autoReport_; }

  private:
    Heard read(StreamLink& link, std::string_view text);
    Heard resendRequested(StreamLink& link, std::string_view text);
    void connected(StreamLink& link);
    bool askPosition(StreamLink& link, double now);

    std::size_t rxBuffer_;
    std::vector<SentLine> numbered_; // every numbered line sent, by its number, for a resend
    std::vector<int> resends_;       // the times each was asked for again
    bool keepAlive_ = false;         // its keep-alive has been heard
    std::int64_t resendFrom_ = 0;    // the next numbered line to send again, 0 for none
    bool resendAnswer_ = false;      // the ok that follows a resend request answers nothing
    int connectTries_ = 0;           // M110 N0 sent while connecting
    double lastConnectTry_ = 0;
    std::optional<double> settleUntil_; // answered; the other tries' oks may follow
    bool autoReport_ = false;           // M154 taken; its reports come by themselves
    bool autoReportRefused_ = false;    // M154 answered as an unknown command
};

} // namespace korvex
