// grbl's side of streaming (grbl, grblHAL, FluidNC): characters counted against its receive
// buffer, its reports, its real-time bytes and a stop by feed hold and soft reset.
#pragma once

#include "machine/controller_protocol.h"

#include <array>
#include <cstddef>
#include <optional>

namespace korvex {

// grbl's real-time commands: taken out of the stream as they arrive, never counted in its
// receive buffer.
inline constexpr char kGrblStatusQuery = '?';
inline constexpr char kGrblFeedHold = '!';
inline constexpr char kGrblCycleStart = '~';
inline constexpr char kGrblSoftReset = 0x18;
// Spindle stop, honoured only in a feed hold: the wire's heat off at once, before the reset.
inline constexpr char kGrblSpindleStop = static_cast<char>(0x9E);

// During a stop, faster, so the reset follows the hold as soon as the wire has come to rest.
inline constexpr double kStopStatusInterval = 0.05;
// A receive buffer a controller reports larger than this is noise, not a size.
inline constexpr std::size_t kLargestReceiveBuffer = std::size_t{1} << 20;
// The longest the wire takes to come to rest in a feed hold before the reset goes anyway.
inline constexpr double kHoldTimeout = 5;

class GrblProtocol final : public ControllerProtocol {
  public:
    explicit GrblProtocol(const MachineProfile& profile);

    std::string family() const override { return "grbl-family"; }
    void open(StreamLink& link, double now, std::string& out) override;
    Heard line(StreamLink& link, std::string_view text, double now) override;
    bool tick(StreamLink& link, double now, std::string& out) override;

    bool resend(StreamLink&, std::string&) override { return false; }
    bool fits(const StreamLink& link, std::size_t bytes, std::size_t reserve) const override;
    void frame(SentLine&) override {}
    std::size_t receiveBuffer() const override { return rxBuffer_; }

    void startProgram(StreamLink&) override {}
    double programSilence(double) const override { return kSilenceMargin; }
    double readySilence() const override { return kSilenceMargin; }
    bool answersPolls() const override { return true; }
    bool keepAliveHeard() const override { return false; }

    void answered(StreamLink&, const SentLine&, bool, double, std::string&) override {}
    void afterError(StreamLink& link) override;
    void askFinished(StreamLink& link, double now, std::string& out) override;
    void afterReset(StreamLink& link, double now) override;
    bool resetTurnsHeatOff() const override { return true; }

    std::string hold(StreamLink& link) override;
    std::string resume(StreamLink& link) override;
    bool beginStop(StreamLink& link, double now, std::string& out) override;
    bool stopStep(StreamLink& link, double now, std::string& out) override;
    bool ownReset() const override { return ownReset_; }
    void askWhere(StreamLink& link, std::string& out) override;
    std::string lastWords(const StreamLink& link) const override;
    void settleState(StreamLink&) const override {}

    std::optional<std::string> unlockCommand() const override { return "$X"; }
    std::string homeCommand() const override { return "$H"; }
    std::vector<std::string> jogLines(std::string_view units, std::string_view move) const override;
    bool autoReports() const override { return false; }

  private:
    enum class Step { None, WaitHold, WaitReset };

    Heard status(StreamLink& link, std::string_view text);
    std::optional<std::string> checkReportedBuffer(const StreamLink& link) const;

    std::optional<std::array<int, 4>> axisIndices_;
    std::size_t profileRx_;
    std::size_t rxBuffer_;
    std::optional<std::size_t> reportedRx_; // the size the controller's $I gave, believed
    bool latchedErrors_;
    std::array<double, 4> workOffset_{};
    bool freshSinceHold_ = false; // a status report has come since the stop's hold
    Step step_ = Step::None;
    bool ownReset_ = false;
    double deadline_ = 0;
};

} // namespace korvex
