// The streaming engine's rules as exchanges of bytes: grbl's reports, character counting against
// a small buffer, errors, latches, alarms, hold, resume and stop; Marlin's numbering, checksums,
// resends and keep-alives; silence and refusals.
#include "machine/gcode_writer.h"
#include "machine/marlin_reports.h"
#include "machine/stream_engine.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

MachineProfile grblMachine(std::size_t rxBuffer = 128, bool latched = false) {
    MachineProfile p = builtInMachine("grbl-mega-5x");
    p.stream.rxBuffer = rxBuffer;
    p.stream.latchedErrors = latched;
    return p;
}

std::vector<ProgramLine> program(std::initializer_list<const char*> texts) {
    std::vector<ProgramLine> lines;
    std::size_t number = 1;
    for (const char* t : texts)
        lines.push_back({t, number++, 1});
    return lines;
}

// An idle report with four positions but neither `Bf` nor `WCO`, so it tells the engine nothing
// about buffer room or the work offset. It serves twice: as the first answer at connect and as the
// report that lets a fully answered program finish.
constexpr const char* kIdle = "<Idle|MPos:0.000,0.000,0.000,0.000|FS:0,0>\r\n";

// A connected grbl engine, its $I answered with a receive buffer of `rxBuffer`.
StreamEngine connectedGrbl(const MachineProfile& profile, double& now) {
    // Plays the whole handshake: "?" goes out, the first status report makes the engine Ready and
    // brings $I, and the ok after the build lines leaves it idle. `now` is the caller's clock and
    // moves on by 0.02 s here, so times checked in the tests start from that, not from zero. The
    // checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    StreamEngine e(profile);
    EXPECT_EQ(e.open(now), "?");
    EXPECT_EQ(e.phase(), StreamPhase::Connecting);
    EXPECT_EQ(e.received(kIdle, now += 0.01), "$I\n");
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
    // The third field of `OPT` is the receive buffer. It repeats the profile's own value here, so
    // the size under test is the same whichever of the two the engine takes.
    EXPECT_EQ(e.received("[VER:1.1h.20190825:]\r\n[OPT:V,15," +
                             std::to_string(profile.stream.rxBuffer) + "]\r\nok\r\n",
                         now += 0.01),
              "");
    EXPECT_TRUE(e.idle());
    e.takeMessages(); // the build's version
    return e;
}

// ---------------------------------------------------------------- grbl's reports

TEST(GrblReports, status_reports_give_state_positions_feed_and_buffer) {
    // The result holds, for each letter asked for, its place in the report's position list, in the
    // order of the request and not in the order of the report.
    const std::array<int, 4> xyza = *grblAxisIndices({'X', 'Y', 'Z', 'A'});
    EXPECT_EQ(xyza, (std::array<int, 4>{0, 1, 2, 3}));
    // An XYUV machine on a build with U and V as its fourth and fifth axes.
    EXPECT_EQ(*grblAxisIndices({'X', 'Y', 'U', 'V'}), (std::array<int, 4>{0, 1, 3, 4}));
    // A is the fourth value and B the fifth, so a request in the order A, X, B, Y gives 3, 0, 4,
    // 1. U and V above land on the same two places.
    EXPECT_EQ(*grblAxisIndices({'A', 'X', 'B', 'Y'}), (std::array<int, 4>{3, 0, 4, 1}));
    // One letter that has no place makes the whole answer empty; no partial list comes back.
    EXPECT_EQ(grblAxisIndices({'X', 'Y', 'Q', 'V'}), std::nullopt);

    // `offset` is state carried by the caller from one report to the next. A report need not
    // repeat the work offset, so the reader stores it here when `WCO` arrives and uses it for
    // later reports without one. It starts at zero, which is why work equals machine in the first
    // report.
    std::array<double, 4> offset{};
    ControllerStatus s;
    EXPECT_TRUE(readGrblStatus("<Run|MPos:10.000,20.500,-3.000,4.250|Bf:12,100|FS:600,1000>", xyza,
                               offset, s));
    EXPECT_EQ(s.stateWord, "Run");
    EXPECT_EQ(s.state, ControllerState::Run);
    EXPECT_FALSE(s.workKnown) << "machine positions only, no work offset yet";
    EXPECT_EQ(s.machine, (std::array<double, 4>{10, 20.5, -3, 4.25}));
    EXPECT_EQ(s.work, s.machine) << "no work offset reported yet";
    EXPECT_EQ(s.feed, 600);
    // The first number of `Bf` is the free planner blocks and the second the free receive bytes.
    // Swapping them would give the flow control 12 bytes instead of 100.
    EXPECT_EQ(s.plannerFree, 12);
    EXPECT_EQ(s.bufferFree, 100);
    // WPos with a work offset: the machine position follows; the offset is kept for later.
    EXPECT_TRUE(readGrblStatus("<Hold:0|WPos:1,2,3,4|WCO:10,10,10,10|F:0|Ov:100,100,100>", xyza,
                               offset, s));
    EXPECT_EQ(s.stateWord, "Hold:0");
    // The digit after "Hold:" matters: 0 means the motion has come to rest, and it is what the
    // engine waits for before it resets the controller in a stop.
    EXPECT_EQ(s.state, ControllerState::HoldDone);
    EXPECT_TRUE(s.workKnown);
    EXPECT_EQ(s.work, (std::array<double, 4>{1, 2, 3, 4}));
    // Machine is work plus offset: 1 + 10 = 11 on the first axis, up to 4 + 10 = 14 on the last.
    EXPECT_EQ(s.machine, (std::array<double, 4>{11, 12, 13, 14}));
    EXPECT_TRUE(readGrblStatus("<Idle|MPos:11,12,13,14>", xyza, offset, s));
    // This report has machine positions only, so work is worked out backwards with the offset kept
    // from the report before: 11 - 10 = 1.
    EXPECT_EQ(s.work, (std::array<double, 4>{1, 2, 3, 4}));
    // A five-axis report read for XYUV.
    ControllerStatus five;
    std::array<double, 4> none{};
    // The indices 0, 1, 3, 4 pick 1, 2, 3 and 4 out of the five values and pass over the 0 in the
    // third place. `none` is a separate offset, so the tens stored above do not leak into this
    // reading.
    EXPECT_TRUE(readGrblStatus("<Idle|MPos:1,2,0,3,4>", {0, 1, 3, 4}, none, five));
    EXPECT_EQ(five.machine, (std::array<double, 4>{1, 2, 3, 4}));
    // Not reports, or broken fields: the position stays as it was.
    for (const char* line : {"ok", "<Idle", "[MSG:Caution: Unlocked]", ""})
        EXPECT_FALSE(readGrblStatus(line, xyza, offset, s)) << line;
    // A broken position field does not reject the report: the state is still taken, because an
    // alarm must not be missed over one bad number. The positions are replaced together or not at
    // all, so the machine stays at 11, 12, 13, 14 although the first value, 1, was readable.
    EXPECT_TRUE(readGrblStatus("<Alarm|MPos:1,x,3,4>", xyza, offset, s));
    EXPECT_EQ(s.stateWord, "Alarm");
    EXPECT_EQ(s.state, ControllerState::Alarm);
    EXPECT_EQ(s.machine, (std::array<double, 4>{11, 12, 13, 14}));
}

TEST(GrblReports, build_options_and_meanings) {
    // The size is read from the third comma-separated field, and fields after it, as in the next
    // line, do not disturb it. With two fields there is no size to read, and the answer is empty
    // rather than zero, so the caller can fall back on the profile.
    EXPECT_EQ(grblReceiveBuffer("[OPT:V,15,128]"), 128);
    EXPECT_EQ(grblReceiveBuffer("[OPT:VNMSL,35,1024,4,0]"), 1024);
    EXPECT_EQ(grblReceiveBuffer("[OPT:V,15]"), std::nullopt);
    EXPECT_EQ(grblReceiveBuffer("[VER:1.1h.20190825:]"), std::nullopt);
    EXPECT_EQ(grblErrorMeaning(20), "Unsupported or invalid g-code command found in block.");
    EXPECT_EQ(grblErrorMeaning(9), "G-code locked out during alarm or jog state.");
    // A number outside the table gives a fixed text instead of failing, so a failure message can
    // be put together from whatever the controller sends. Alarm 0 below is handled the same way.
    EXPECT_EQ(grblErrorMeaning(79), "unknown to grbl 1.1");
    EXPECT_EQ(grblAlarmMeaning(1).substr(0, 21), "Hard limit triggered.");
    EXPECT_EQ(grblAlarmMeaning(0), "unknown to grbl 1.1");
}

// ---------------------------------------------------------------- Marlin's lines

TEST(MarlinReports, numbered_lines_resends_and_positions) {
    // Checksums worked out by hand: the XOR of the bytes before '*'.
    EXPECT_EQ(marlinNumberedLine(1, "G1 X1 Y2 F600"), "N1 G1 X1 Y2 F600*123");
    // The checksum covers the N word and the spaces too. Traced in hex: N and 2 give 7C, the space
    // 5C, G 1B, 1 2A, the space 0A, X 52, 3 61, the space 41, Y 18 and 4 2C, which is 44.
    EXPECT_EQ(marlinNumberedLine(2, "G1 X3 Y4"), "N2 G1 X3 Y4*44");
    // With no bytes to combine, the XOR keeps its starting value, zero.
    EXPECT_EQ(marlinChecksum(""), 0);
    struct Case {
        const char* line;
        std::optional<std::int64_t> number;
    };
    // The request has to open the line, so "echo:Resend" is none. Both the long form and the short
    // "rs" are read, with or without a space or an N before the number. Where no digits follow,
    // the result is empty and not 0, since 0 is a number Marlin's numbering can have.
    const Case cases[] = {{"Resend: 12", 12}, {"Resend:7", 7}, {"rs N3", 3},
                          {"Resend: ", {}},   {"ok", {}},      {"Resend: x2", {}},
                          {"echo:Resend", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(marlinResend(c.line), c.number) << c.line;

    ControllerStatus s;
    EXPECT_TRUE(
        readMarlinPosition("X:10.00 Y:-2.50 Z:0.00 U:3.00 V:4.00 E:0.00 Count X:800 Y:-200 Z:0",
                           {'X', 'Y', 'U', 'V'}, s));
    // The letters are looked up by name: Z and E are in the report but were not asked for, so 3
    // and 4 come from U and V although they stand fourth and fifth.
    EXPECT_EQ(s.machine, (std::array<double, 4>{10, -2.5, 3, 4}));
    // Here U and V occur only after "Count". Reading on past that word would take 2 and 3 steps
    // for millimetres, so the reader has to stop there and then finds two of the four axes
    // missing.
    EXPECT_FALSE(readMarlinPosition("X:1.00 Y:2.00 Z:0.00 E:0.00 Count X:1 U:2 V:3",
                                    {'X', 'Y', 'U', 'V'}, s))
        << "counts are steps, not positions";
    EXPECT_FALSE(readMarlinPosition("echo:busy: processing", {'X', 'Y', 'U', 'V'}, s));
}

// ---------------------------------------------------------------- grbl streaming

// A grbl stand-in that holds what it receives in a buffer of its size, takes lines out of it
// when told, and answers each with ok.
struct GrblSim {
    // The size of the ring, of which one byte cannot be used; `take` therefore allows `size` - 1
    // bytes, 127 for a size of 128.
    std::size_t size;
    std::string buffer; // bytes received and not yet taken out as lines
    std::vector<std::string> lines;
    std::size_t most = 0;

    void take(const std::string& bytes) {
        // Goes byte by byte because real-time characters can stand anywhere in what the engine
        // sends, even between two lines. grbl picks them out on arrival, so they take up no buffer
        // space and must not be counted.
        for (const char c : bytes) {
            if (c == kGrblStatusQuery || c == kGrblFeedHold || c == kGrblCycleStart ||
                c == kGrblSoftReset)
                continue; // real-time: never in the buffer
            buffer += c;
        }
        most = std::max(most, buffer.size());
        // An ASSERT here leaves only `take`, not the calling test, but it still marks the test as
        // failed.
        ASSERT_LE(buffer.size(), size - 1) << "the receive buffer overflowed";
    }
    // Takes out up to `count` lines; the answers to them.
    std::string process(std::size_t count) {
        // Answers only complete lines. When no line end is left it stops early, so it can return
        // fewer than `count` answers, or none at all, and part of a line stays in the buffer for
        // the next call.
        std::string answers;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t end = buffer.find('\n');
            if (end == std::string::npos)
                break;
            lines.push_back(buffer.substr(0, end));
            // The line end is removed with the text. It took a byte in the buffer as well, so the
            // engine must count each line as its length plus one for the two sides to agree.
            buffer.erase(0, end + 1);
            answers += "ok\r\n";
        }
        return answers;
    }
};

TEST(StreamEngine, grbl_keeps_a_small_buffer_full_and_never_overflows_it) {
    double now = 0;
    const MachineProfile profile = grblMachine(128);
    StreamEngine e = connectedGrbl(profile, now);
    EXPECT_EQ(e.receiveBuffer(), 128u);
    // Room for the longest line, 47 bytes with its end, stays free: of grbl's 127 (its ring
    // holds one byte less than its size) five lines of 16 bytes fill the rest.
    std::vector<ProgramLine> lines(6, {"G1 X1.234 Y5.67", 0, 0.5});
    // The padding of 0 to 36 zeros makes line lengths vary, so counting lines instead of bytes
    // would soon overflow the buffer or leave it half empty.
    for (std::size_t i = 6; i < 300; ++i)
        lines.push_back(
            {"G1 X" + std::to_string(i) + std::string(i % 37, '0') + " Y1", i + 1, 0.5});
    // The longest line made above: 4 characters of "G1 X", a three-digit number, 36 zeros, 3
    // characters of " Y1" and the line end, 4 + 3 + 36 + 3 + 1 = 47.
    const std::size_t reserve = 47;
    const std::vector<ProgramLine> sent = lines;
    GrblSim sim{128, {}, {}, 0};
    sim.take(e.send(lines, now));
    // 127 - 47 leaves 80 bytes, which five 16-byte lines fill exactly. The sixth short line is
    // there to show that the engine stops at this limit and not at the end of the short lines.
    EXPECT_EQ(sim.buffer.size(), 80u);
    // The controller takes a varying number of lines at a time, as its planner frees.
    std::uint32_t seed = 12345;
    while (sim.lines.size() < sent.size()) {
        // A small generator with a fixed seed, so each run takes the same sequence and a failure
        // can be repeated. The unsigned arithmetic wraps by design, and the upper bits are used
        // because the low bits of such a generator repeat quickly. The expression below gives 1 to
        // 3 lines.
        seed = seed * 1103515245u + 12345u;
        const std::string answers = sim.process(1 + (seed >> 16) % 3);
        // No answers here means that the buffer holds no complete line while some are still to
        // come. Neither side would then move again, so the loop has to be left by an assertion.
        ASSERT_FALSE(answers.empty()) << "the engine left the controller with nothing to do";
        sim.take(e.received(answers, now += 0.01));
        // Full: the next line would not fit beside the room kept free, or none is left.
        const StreamProgress p = e.progress(now);
        // `p.sent` is also the index of the next line to go, so it may be used only while it is
        // below the total. After the first send the sum is 80 + 16 + 47 = 143, above 127, so
        // waiting is right. With only four lines it would be 64 + 16 + 47 = 127, and the fifth
        // still had to go.
        if (p.sent < p.total) {
            EXPECT_GT(sim.buffer.size() + sent[p.sent].text.size() + 1 + reserve, 127u);
        }
    }
    ASSERT_EQ(sim.lines.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(sim.lines[i], sent[i].text) << "line " << i;
    // An ok from grbl says that a line was taken, not that its motion is done. All 300 are
    // acknowledged here, yet the outcome stays open until an idle report arrives; a Run report in
    // between must not end the program.
    EXPECT_EQ(e.progress(now).acknowledged, sent.size());
    EXPECT_EQ(e.outcome(), StreamOutcome::None) << "not before the controller reports idle";
    EXPECT_EQ(e.received("<Run|MPos:1,1,0,0>\r\n", now += 0.1), "");
    EXPECT_EQ(e.outcome(), StreamOutcome::None);
    e.received(kIdle, now += 0.1);
    EXPECT_EQ(e.outcome(), StreamOutcome::Finished);
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
}

// Follows one failure through each step of a stop: feed hold with a status query, a wait for
// Hold:0, spindle stop and reset, the heat off after the banner, and a last query once that is
// answered. The outcome is set at the first step, while the engine is Ready again only after the
// last.
TEST(StreamEngine, grbl_error_stops_with_hold_heat_off_and_reset) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    const std::string first = e.send(program({"M3 S1000", "G1 X1 F100", "G5 X2", "G1 X3"}), now);
    // The four lines take 9 + 11 + 6 + 6 = 32 bytes, so all of them are already in the
    // controller's buffer when the error comes. That is why a stop needs a reset: the lines after
    // the bad one cannot be called back.
    EXPECT_EQ(first, "M3 S1000\nG1 X1 F100\nG5 X2\nG1 X3\n");
    EXPECT_TRUE(e.heatMayBeOn());
    EXPECT_EQ(e.received("ok\r\nok\r\n", now += 0.1), "");
    // The error answers the third line: the program stops at once.
    EXPECT_EQ(e.received("error:20\r\n", now += 0.1), "!?");
    EXPECT_EQ(e.phase(), StreamPhase::Stopping);
    EXPECT_EQ(e.outcome(), StreamOutcome::Failed);
    EXPECT_EQ(*e.failure(),
              "Line 3 (G5 X2): error 20: Unsupported or invalid g-code command found in block.");
    // Still moving: the reset waits for the wire to come to rest.
    EXPECT_EQ(e.received("<Hold:1|MPos:1,0,0,0>\r\n", now += 0.05), "");
    // The order of the two bytes matters: the spindle stop takes the heat away while the
    // controller is still holding, and the reset then empties the buffer and planner.
    EXPECT_EQ(e.received("<Hold:0|MPos:1,0,0,0>\r\n", now += 0.05),
              (std::string{kGrblSpindleStop, kGrblSoftReset}));
    // The banner shows that the reset has happened, so M5 is sent only now; sent earlier it would
    // have been wiped out with the rest of the buffer.
    EXPECT_EQ(e.received("\r\nGrbl 1.1h ['$' for help]\r\n", now += 0.5), "M5\n");
    EXPECT_EQ(e.heat(), HeatState::Off) << "the reset turns grbl's spindle output off";
    EXPECT_TRUE(e.heatConfirmed());
    EXPECT_EQ(e.received("ok\r\n", now += 0.01), "?") << "where it stopped, for the report";
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
    EXPECT_EQ(e.outcome(), StreamOutcome::Failed);
    // The line answered with an error is not counted as acknowledged, so the count stays at the
    // two lines that were accepted.
    EXPECT_EQ(e.progress(now).acknowledged, 2u);
}

TEST(StreamEngine, stop_on_request_and_a_hold_that_never_ends) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    e.send(program({"M3 S1000", "G1 X1 F100"}), now);
    // The stop begins at 1.02 s on the test's clock: 0.02 s from the connection and 1 s here. The
    // time limit of the hold runs from this moment.
    EXPECT_EQ(e.stop(now += 1), "!?");
    EXPECT_EQ(e.outcome(), StreamOutcome::Stopped);
    EXPECT_EQ(e.stop(now), "") << "a second Stop changes nothing";
    // No report says the wire is at rest: the reset goes once the hold has had its time.
    EXPECT_EQ(e.tick(now += 1), "?");
    std::string late;
    // Reports that say Hold:1 again and again keep the controller alive but never at rest, so only
    // the time limit can end the wait. The loop ends when the reset appears in the output, or
    // after 200 turns of 0.05 s, 10 s in all, so that a reset that fails to come cannot hang the
    // test.
    for (int i = 0; i < 200 && late.find(kGrblSoftReset) == std::string::npos; ++i) {
        late += e.received("<Hold:1|MPos:0,0,0,0>\r\n", now += 0.05);
        late += e.tick(now);
    }
    // The reset has to come at least 4.88 s after the stop at 1.02 s. Coming sooner would cut the
    // hold short and reset a controller that is still moving.
    EXPECT_GE(now, 5.9) << "not before the hold's time is up";
    EXPECT_NE(late.find(kGrblSoftReset), std::string::npos);
    EXPECT_NE(late.find(kGrblSpindleStop), std::string::npos) << "in a hold: heat off at once";
    EXPECT_EQ(e.received("Grbl 1.1h ['$' for help]\r\n", now += 0.1), "M5\n");
    e.received("ok\r\n", now += 0.1);
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
    EXPECT_EQ(e.outcome(), StreamOutcome::Stopped);
    // A requested stop is an outcome of its own and leaves no failure text.
    EXPECT_FALSE(e.failure());
}

// grbl answers a reset while the wire still moves with ALARM:3 before its banner: the stop it
// came from is still a stop, and its heat off still goes.
TEST(StreamEngine, stop_whose_reset_raises_an_alarm_stays_a_stop_and_turns_the_heat_off) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    e.send(program({"M3 S1000", "G1 X1 F100"}), now);
    EXPECT_EQ(e.stop(now += 1), "!?");
    std::string late;
    for (int i = 0; i < 200 && late.find(kGrblSoftReset) == std::string::npos; ++i) {
        late += e.received("<Hold:1|MPos:0,0,0,0>\r\n", now += 0.05);
        late += e.tick(now);
    }
    // The rest of the test plays the answer to a reset, so it makes no sense without one; hence an
    // ASSERT here.
    ASSERT_NE(late.find(kGrblSoftReset), std::string::npos);
    e.takeMessages();
    // Alarm and banner come in one piece and must bring a single M5. An alarm in a running stream
    // also sends the heat off, so reacting to both would leave a second M5 whose answer nothing
    // below supplies.
    EXPECT_EQ(e.received("ALARM:3\r\nGrbl 1.1h ['$' for help]\r\n[MSG:'$H'|'$X' to unlock]\r\n",
                         now += 0.1),
              "M5\n");
    // The refusal answers the M5 and closes the stop just as an ok would. Waiting for an ok would
    // not end, since the controller refuses lines while it is in alarm.
    EXPECT_EQ(e.received("error:9\r\n", now += 0.1), "?") << "refused in alarm: the stop ends";
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
    EXPECT_EQ(e.outcome(), StreamOutcome::Stopped);
    EXPECT_FALSE(e.failure());
    EXPECT_FALSE(e.heatMayBeOn()) << "the reset's banner turned the heat off";
}

TEST(StreamEngine, hold_and_resume_send_nothing_more_in_between) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(48), now);
    // 40 bytes: one line and a bit at a time in a 48-byte buffer.
    const std::string long1 = "G1 X1.00000000000000000000000000000000";
    // Two of these lines do not fit into the 47 usable bytes together, so one is in flight and the
    // others wait in the engine. That makes the lines sent after the hold easy to tell apart from
    // those sent before.
    e.send(program({long1.c_str(), long1.c_str(), long1.c_str()}), now);
    EXPECT_EQ(e.hold(now), "!");
    EXPECT_EQ(e.phase(), StreamPhase::Holding);
    // The ok frees the whole buffer, which would normally bring the next line at once. The engine
    // has to count the answer and still send nothing.
    EXPECT_EQ(e.received("ok\r\n", now += 0.1), "") << "held: the next line waits";
    // The cycle start goes before the line, and only one line follows, as the buffer has no room
    // for the third.
    EXPECT_EQ(e.resume(now), "~" + long1 + "\n");
    EXPECT_EQ(e.phase(), StreamPhase::Streaming);
    EXPECT_EQ(errorOf([&] { e.resume(now); }), "No program is paused");
}

TEST(StreamEngine, alarm_stops_the_stream_and_asks_for_unlock) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    e.send(program({"G1 X1 F100", "G1 X900"}), now);
    // The ok is counted first, then the alarm ends the program. No hold and no reset are sent,
    // unlike after an error.
    EXPECT_EQ(e.received("ok\r\nALARM:2\r\n", now += 0.1), "M5\n")
        << "the alarm has stopped the wire: only the heat off goes";
    EXPECT_EQ(e.phase(), StreamPhase::Stopping);
    // With the alarm the engine drops its count of lines in flight. This error is therefore
    // matched to the M5 just sent and not to "G1 X900", which was still unanswered.
    EXPECT_EQ(e.received("error:9\r\n", now += 0.1), "?");
    EXPECT_EQ(e.takeMessages(),
              std::vector<std::string>{"M5: error 9: G-code locked out during alarm or jog state."})
        << "its refusal in alarm is no second failure";
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
    EXPECT_EQ(e.outcome(), StreamOutcome::Failed);
    EXPECT_EQ(e.heat(), HeatState::Off) << "no heat was ever on";
    EXPECT_EQ(e.failure()->substr(0, 51), "ALARM:2: G-code motion target exceeds machine trave");
    // The line named is the first one without an answer. The alarm carries no line of its own, so
    // this is the nearest the engine can say.
    EXPECT_NE(e.failure()->find("Line 2 (G1 X900)"), std::string::npos);
    e.received("[MSG:Reset to continue]\r\n<Alarm|MPos:1,0,0,0>\r\n", now += 0.1);
    EXPECT_EQ(e.takeMessages(), std::vector<std::string>{"[MSG:Reset to continue]"});
    // The phase is Ready again, but the alarm state is kept separately and still blocks programs
    // and jogs. Unlocking and homing stay possible, being the ways out of it.
    EXPECT_EQ(errorOf([&] { e.send(program({"G1 X0"}), now); }),
              "Cannot send a program: the controller is in alarm; unlock it ($X) or home it "
              "($H) first");
    EXPECT_EQ(errorOf([&] { e.jog(Axis::XG, 1, 100, now); }),
              "Cannot jog: the controller is in alarm; unlock it ($X) or home it ($H) first");
    EXPECT_EQ(e.unlock(now), "$X\n");
}

// grblHAL refuses every line after an error until it gets an empty one; grbl does not need it.
TEST(StreamEngine, latched_error_is_cleared_with_an_empty_line) {
    // The same exchange runs on both kinds of controller, so the only difference allowed is the
    // empty line after the error.
    for (const bool latched : {true, false}) {
        SCOPED_TRACE(latched ? "latched" : "not latched");
        double now = 0;
        StreamEngine e = connectedGrbl(grblMachine(128, latched), now);
        EXPECT_EQ(e.jog(Axis::YD, -2.5, 300, now), "$J=G91 G21 A-2.5 F300\n");
        // Without latched errors the engine must stay silent: an empty line would be answered with
        // an ok of its own, which nothing here needs.
        EXPECT_EQ(e.received("error:15\r\n", now += 0.1), latched ? "\n" : "");
        EXPECT_EQ(e.takeMessages(),
                  std::vector<std::string>{"$J=G91 G21 A-2.5 F300: error 15: Jog target exceeds "
                                           "machine travel. Command ignored."});
        // The empty line counts as a line in flight, so the engine is idle only once its ok is in.
        if (latched)
            e.received("ok\r\n", now += 0.1);
        EXPECT_TRUE(e.idle());
        EXPECT_EQ(e.outcome(), StreamOutcome::None) << "a command's error is no program's";
    }
}

TEST(StreamEngine, refusals_say_why_and_send_nothing) {
    double now = 0;
    StreamEngine connecting(grblMachine());
    connecting.open(now);
    EXPECT_EQ(errorOf([&] { connecting.send(program({"G1 X1"}), now); }),
              "Cannot send a program: the controller has not answered yet");
    // A buffer of 64 holds 63 bytes and the line end takes one of them, which leaves 62
    // characters. The 63 used below are just one too many.
    StreamEngine e = connectedGrbl(grblMachine(64), now);
    const std::string longLine(63, 'X');
    // The over-long line is the second, so the lengths have to be checked before anything goes
    // out; otherwise "G0 X0" would already be on its way when the program is refused.
    EXPECT_EQ(errorOf([&] {
                  e.send(program({"G0 X0", longLine.c_str()}), now);
              }),
              "\"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX...\" is 63 characters long: the "
              "controller takes lines up to 62");
    EXPECT_EQ(errorOf([&] { e.send({}, now); }), "The program has no lines to send");
    // Puts the controller in motion without any program of the engine's own. A heat test is
    // refused on the strength of the reported state alone, and the idle report further down lifts
    // that again.
    e.received("<Run|MPos:0,0,0,0>\r\n", now);
    EXPECT_EQ(errorOf([&] { e.heatTest(3, now); }),
              "Cannot test the heat: the controller is not idle (Run)");
    e.received(kIdle, now);
    e.send(program({"G1 X1 F100"}), now);
    EXPECT_EQ(errorOf([&] { e.command("$H", now); }), "Cannot send a command while a program runs");
    // A profile without stream settings is refused in the constructor, so an engine for a machine
    // it cannot drive does not come into being.
    EXPECT_EQ(errorOf([] { StreamEngine{builtInMachine("linuxcnc")}; }),
              "The machine \"linuxcnc\" is not streamed: its profile has no [stream] table");
}

// Covers three ways to lose a controller: silence during a program, the port going away, and no
// answer at connect. Each ends in a failure text of its own, and silence gets the longest wait at
// connect, 10 s instead of 5.
TEST(StreamEngine, silence_loses_the_controller_and_warns_of_the_heat) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    std::vector<ProgramLine> lines = program({"M3 S1000", "G1 X1 F100"});
    lines[1].seconds = 20; // grbl answers status queries in a long step too: 5 s are allowed
    e.send(lines, now);
    for (int i = 0; i < 4; ++i)
        e.tick(now += 1);
    EXPECT_EQ(e.phase(), StreamPhase::Streaming);
    // The last sign of life was at 0.02 s and the clock now stands at 5.52 s, hence the 5.5 s in
    // the text. At 4.02 s, after the four ticks above, the 5 s were not yet used up.
    const std::string last = e.tick(now += 1.5);
    EXPECT_EQ(e.phase(), StreamPhase::Lost);
    EXPECT_EQ(e.outcome(), StreamOutcome::Failed);
    EXPECT_EQ(*e.failure(), "The controller has not answered for 5.5 s: the wire may still be "
                            "hot; turn its heat off at the machine");
    EXPECT_NE(last.find(kGrblSoftReset), std::string::npos) << "a stop, should it still hear";
    // Once the controller is lost, ticks send nothing more; the reset goes out once, at the moment
    // of the loss.
    EXPECT_EQ(e.tick(now += 1), "");
    StreamEngine unplugged = connectedGrbl(grblMachine(), now);
    // No program was running and no heat was on, so the text is only that the port has gone. With
    // a hot wire the warning to turn off the heat is added to it.
    unplugged.portLost(now);
    EXPECT_EQ(*unplugged.failure(), "The port has gone");
    StreamEngine mute(grblMachine());
    mute.open(0);
    mute.tick(10.5);
    EXPECT_EQ(*mute.failure(), "No answer from the controller within 10 s: is it a "
                               "grbl-family controller, at this baud rate?");
}

TEST(StreamEngine, heat_test_turns_off_on_time_and_progress_counts_time) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    // The end of the heat test is fixed at its start: 1 s plus 3 s is 4 s on the clock. The tick
    // at 3.9 s therefore brings only a status query, and the one at 4.0 s the M5.
    EXPECT_EQ(e.heatTest(3, now = 1), "M3 S1000\n");
    EXPECT_TRUE(e.heatMayBeOn());
    e.received("ok\r\n", now += 0.1);
    EXPECT_EQ(e.tick(now = 3.9), "?");
    EXPECT_EQ(e.tick(now = 4.0), "M5\n");
    e.received("ok\r\n" + std::string(kIdle), now += 0.05);
    EXPECT_FALSE(e.heatMayBeOn());

    std::vector<ProgramLine> lines = program({"G1 X1 F100", "G1 X2", "G1 X3"});
    lines[0].seconds = 1.5;
    lines[1].seconds = 2;
    lines[2].seconds = 4;
    e.send(lines, now = 10);
    // Nothing is answered yet, so all three lines count: 1.5 + 2 + 4 = 7.5 s.
    EXPECT_EQ(e.progress(now).remaining, 7.5);
    e.received("ok\r\nok\r\n", now = 12);
    const StreamProgress p = e.progress(now);
    EXPECT_EQ(p.sent, 3u);
    EXPECT_EQ(p.acknowledged, 2u);
    EXPECT_EQ(p.elapsed, 2);
    // The remaining time is the sum over the lines not yet acknowledged, here the 4 s of the
    // third. Taking the 2 s elapsed away from 7.5 would give 5.5, so the clock alone does not
    // decide it.
    EXPECT_EQ(p.remaining, 4);
}

// ---------------------------------------------------------------- Marlin streaming

// A connected Marlin engine; `autoReports`: the build takes M154, or refuses it as unknown.
StreamEngine connectedMarlin(double& now, bool autoReports = true) {
    // Plays Marlin's handshake: M110 to set the line number, M114 for the position, M154 to ask
    // for reports by itself. Each goes only after the ok of the one before. It takes 1.3 s of the
    // caller's clock and leaves the machine at 0, 0, 1, 2, which later tests expect until a new
    // report comes.
    StreamEngine e(builtInMachine("marlin"));
    EXPECT_EQ(e.open(now), "M110 N0\n");
    // An Arduino resets as its port opens: the first M110 is lost, and sent again.
    EXPECT_EQ(e.received("start\necho:Marlin 2.1.2\n", now += 1), "M110 N0\n");
    // M110 went twice, but the "start" line showed that the first was lost in the reset. One ok is
    // therefore enough to go on, without the wait that a repeat after mere silence needs.
    EXPECT_EQ(e.received("ok\n", now += 0.1), "M114\n");
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
    EXPECT_EQ(
        e.received("X:0.00 Y:0.00 Z:0.00 U:1.00 V:2.00 E:0.00 Count X:0 Y:0 Z:0\nok\n", now += 0.1),
        "M154 S1\n");
    EXPECT_EQ(e.status().machine, (std::array<double, 4>{0, 0, 1, 2}));
    EXPECT_FALSE(e.idle()) << "M154 waits for its ok";
    e.takeMessages(); // the build's banner
    // Marlin follows its complaint about an unknown command with an ok. Only that ok ends the wait
    // for M154; the echo before it decides whether the build reports by itself.
    EXPECT_EQ(
        e.received(autoReports ? "ok\n" : "echo:Unknown command: \"M154 S1\"\nok\n", now += 0.1),
        "");
    EXPECT_EQ(e.autoReports(), autoReports);
    EXPECT_TRUE(e.idle());
    EXPECT_EQ(e.takeMessages(),
              autoReports ? std::vector<std::string>{}
                          : std::vector<std::string>{
                                "Marlin does not report its position by itself (M154): it is "
                                "asked for between the program's lines"});
    return e;
}

// Marlin's position report, as M114 and M154 give it: its counts are steps, not positions.
std::string marlinReport(double x, double y, double u, double v) {
    // Z stands between Y and U, as on a real report, so the reader has to skip it. The counts are
    // 80 times the position, far enough off for a mix-up of steps and millimetres to show at once.
    return "X:" + fixedText(x, 2) + " Y:" + fixedText(y, 2) + " Z:0.00 U:" + fixedText(u, 2) +
           " V:" + fixedText(v, 2) +
           " E:0.00 Count X:" + integerText(static_cast<std::int64_t>(x * 80)) +
           " Y:" + integerText(static_cast<std::int64_t>(y * 80)) + " Z:0\n";
}

// One turn of a scripted Marlin exchange: what arrives, after how long, what goes in answer,
// and what the engine then knows.
struct MarlinTurn {
    // What arrives in this turn. It may hold several lines, or part of one, since a serial port
    // delivers bytes without regard for line ends.
    std::string bytes;
    double after = 0.1;
    // The exact bytes the engine must answer with. Empty means that it has to stay silent, which
    // is checked too.
    std::string sent;
    // The total for the program so far, not the number answered in this turn.
    std::size_t acknowledged = 0;
    std::array<double, 4> at{};
};

void play(StreamEngine& e, double& now, const std::vector<MarlinTurn>& turns) {
    // An empty script would pass without checking anything.
    ASSERT_FALSE(turns.empty());
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const MarlinTurn& t = turns[i];
        SCOPED_TRACE("turn " + std::to_string(i) + ": " + t.bytes);
        // The clock is moved on before the bytes are handed over, so `after` is the time since the
        // previous turn, and the checks that follow use the new time.
        EXPECT_EQ(e.received(t.bytes, now += t.after), t.sent);
        EXPECT_EQ(e.progress(now).acknowledged, t.acknowledged);
        EXPECT_EQ(e.status().machine, t.at);
    }
}

const std::vector<ProgramLine> kFourAxisMoves =
    program({"G1 X1 Y2 U3 V4 F600", "G1 X5 Y6 U7 V8", "M5"});

// Takes Marlin's line number, which starts at 1, and turns it into an index that starts at 0. `n`
// has to be from 1 to 3, the lines there are.
std::string numbered(std::int64_t n) {
    return marlinNumberedLine(n, kFourAxisMoves[static_cast<std::size_t>(n - 1)].text) + "\n";
}

TEST(StreamEngine, marlin_numbers_each_line_and_waits_for_its_ok) {
    double now = 0;
    StreamEngine e = connectedMarlin(now);
    EXPECT_EQ(e.send(program({"G1 X1 Y2 F600", "G1 X3 Y4", "M5"}), now), "M110 N0\n");
    // The numbering is set back to zero first, and N1 waits for the ok to that. The M110's ok
    // counts for no program line.
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N1 G1 X1 Y2 F600*123\n");
    // A keep-alive shows that Marlin is working on the line and nothing else. Taking it for an
    // answer would send N2 too early.
    EXPECT_EQ(e.received("echo:busy: processing\n", now += 2), "") << "still working on it";
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N2 G1 X3 Y4*44\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N3 M5*37\n");
    // All three oks only say that the lines were accepted. M400 is answered once the planned moves
    // have been run, so its ok, and not the third line's, makes the program finished.
    EXPECT_EQ(e.received("ok\n", now += 0.1), "M400\n") << "every move run, then idle";
    EXPECT_EQ(e.outcome(), StreamOutcome::None);
    e.received("ok\n", now += 3);
    EXPECT_EQ(e.outcome(), StreamOutcome::Finished);
    EXPECT_EQ(e.progress(now).acknowledged, 3u);
    EXPECT_TRUE(e.idle());
}

// A build with M154 reports by itself, between lines and while one waits: a report is no
// answer, whole or in pieces, and nothing is asked for between lines.
TEST(StreamEngine, marlin_position_reports_move_the_wire_and_answer_no_line) {
    double now = 0;
    StreamEngine e = connectedMarlin(now);
    EXPECT_EQ(e.send(kFourAxisMoves, now), "M110 N0\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), numbered(1));
    // Cut after 20 characters, the report ends just behind Z, so U and V are still to come.
    const std::string half = marlinReport(1, 2, 3, 4);
    // The third turn has to leave the position at the old values, since the report has no line end
    // yet; the fourth completes it and carries the ok as well. The turns after that put the ok
    // once before and once after a report, and the count moves by one each time, with the oks
    // alone.
    play(e, now,
         {
             {marlinReport(0.5, 1, 1.5, 2), 1, "", 0, {0.5, 1, 1.5, 2}},
             {half.substr(0, 20), 0.3, "", 0, {0.5, 1, 1.5, 2}},
             {half.substr(20) + "ok\n", 0.3, numbered(2), 1, {1, 2, 3, 4}},
             {"ok\n" + marlinReport(5, 6, 7, 8), 0.5, numbered(3), 2, {5, 6, 7, 8}},
             {marlinReport(5, 6, 7, 8) + "ok\n", 1, "M400\n", 3, {5, 6, 7, 8}},
             {"ok\n", 0.5, "", 3, {5, 6, 7, 8}},
         });
    EXPECT_EQ(e.outcome(), StreamOutcome::Finished);
    // A reset forgets M154: it is asked for again once Marlin listens.
    EXPECT_EQ(e.received("start\n", now += 1), "M110 N0\n");
    // The setting lives in the controller and is gone with its reset, so the engine drops its own
    // note too. Keeping it would mean waiting for reports that no longer come.
    EXPECT_FALSE(e.autoReports());
    EXPECT_EQ(e.received("ok\n", now += 0.1), "M154 S1\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "");
    EXPECT_TRUE(e.autoReports());
    EXPECT_TRUE(e.idle());
}

// A build without M154 is asked with M114, unnumbered, only where no line waits for its ok,
// and no more often than grbl is polled; its report and its ok acknowledge no program line,
// and a resend goes before it. In a pause it is asked while the planner's moves run out.
TEST(StreamEngine, marlin_without_position_reports_is_asked_between_lines) {
    double now = 0;
    StreamEngine e = connectedMarlin(now, false);
    EXPECT_EQ(e.send(kFourAxisMoves, now), "M110 N0\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), numbered(1)) << "M110's ok ends no line";
    // Position queries are fitted in between program lines here. After 0.3 s the ok to N1 brings
    // M114 R instead of N2, and N2 follows only after the query's own ok, with the count still at
    // 1. The resend then repeats N2 at once. The ok 0.05 s later brings N3 directly, because the
    // last query is still recent.
    play(e, now,
         {
             {"ok\n", 0.3, "M114 R\n", 1, {0, 0, 1, 2}},
             {marlinReport(1, 2, 3, 4), 0.05, "", 1, {1, 2, 3, 4}},
             {"ok\n", 0.05, numbered(2), 1, {1, 2, 3, 4}},
             {"Error:checksum mismatch, Last Line: 1\nResend: 2\nok\n",
              0.03,
              numbered(2),
              1,
              {1, 2, 3, 4}},
             {"ok\n", 0.05, numbered(3), 2, {1, 2, 3, 4}},
             {"ok\n", 0.3, "M114 R\n", 3, {1, 2, 3, 4}},
             {marlinReport(5, 6, 7, 8) + "ok\n", 0.05, "M400\n", 3, {5, 6, 7, 8}},
             {"ok\n", 0.5, "", 3, {5, 6, 7, 8}},
         });
    EXPECT_EQ(e.outcome(), StreamOutcome::Finished);

    EXPECT_EQ(e.send(kFourAxisMoves, now), "M110 N0\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), numbered(1));
    // Marlin gets no hold character: a pause only means that no further lines are sent, while
    // moves already planned run on. That is why the position is still asked for during the pause.
    EXPECT_EQ(e.hold(now), "");
    EXPECT_EQ(e.tick(now += 0.3), "") << "N1 waits for its ok";
    play(e, now,
         {
             {"ok\n", 0.05, "M114 R\n", 1, {5, 6, 7, 8}},
             {marlinReport(1, 2, 3, 4) + "ok\n", 0.05, "", 1, {1, 2, 3, 4}},
         });
    EXPECT_EQ(e.tick(now += 0.1), "") << "asked 0.1 s ago";
    EXPECT_EQ(e.tick(now += 0.15), "M114 R\n");
    EXPECT_EQ(e.tick(now += 0.3), "") << "its answer still to come";
    // Resuming changes the phase but may not send N2 yet. Two lines would then be waiting, and the
    // ok to the query could be taken for the program line's.
    EXPECT_EQ(e.resume(now), "") << "nothing goes while the query waits";
    EXPECT_EQ(e.received(marlinReport(1, 2, 3, 4) + "ok\n", now += 0.05), numbered(2));
    // The two queries in the pause and their oks have left the count at one.
    EXPECT_EQ(e.progress(now).acknowledged, 1u);
}

TEST(StreamEngine, marlin_connect_retries_only_a_silent_controller) {
    double now = 0;
    StreamEngine e(builtInMachine("marlin"));
    EXPECT_EQ(e.open(now), "M110 N0\n");
    // No answer and nothing heard: the M110 was lost, and goes again.
    EXPECT_EQ(e.tick(now += 2.1), "M110 N0\n");
    // A controller that talks has heard it and answers in turn: another M110 would bring an
    // ok too many, taken for the next line's.
    EXPECT_EQ(e.received("echo:busy: processing\n", now += 1.5), "");
    // Two ticks, 3 s together, pass without a third M110, because the controller has been heard in
    // the meantime.
    EXPECT_EQ(e.tick(now += 1), "");
    EXPECT_EQ(e.tick(now += 2), "");
    // M110 went twice: the first's ok may still follow, so nothing goes until it has had time.
    EXPECT_EQ(e.received("ok\n", now += 0.1), "");
    EXPECT_EQ(e.tick(now += 0.4), "");
    // 0.4 s after the ok is too soon and 0.6 s is long enough for a second ok to have shown up.
    // Only then does M114 go, so that the next ok can belong to nothing else.
    EXPECT_EQ(e.tick(now += 0.2), "M114\n");
    EXPECT_EQ(
        e.received("X:0.00 Y:0.00 Z:0.00 U:0.00 V:0.00 E:0.00 Count X:0 Y:0 Z:0\nok\n", now += 0.1),
        "M154 S1\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "");
    EXPECT_TRUE(e.idle());
    EXPECT_EQ(e.send(program({"G1 X1 Y2 F600"}), now), "M110 N0\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N1 G1 X1 Y2 F600*123\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "M400\n");
    EXPECT_EQ(e.outcome(), StreamOutcome::None) << "M400 is still running";
    e.received("ok\n", now += 0.1);
    EXPECT_EQ(e.outcome(), StreamOutcome::Finished);
    // A stray ok would have left a message about an answer with no line waiting for it; the empty
    // list shows that the counting came out even.
    EXPECT_EQ(e.takeMessages(), std::vector<std::string>{}) << "every ok had its line";
}

// A controller that heard both M110s but answers late and in silence: the second ok must not
// be taken for the next line's.
TEST(StreamEngine, marlin_connect_lets_the_second_answer_pass) {
    double now = 0;
    StreamEngine e(builtInMachine("marlin"));
    e.open(now);
    EXPECT_EQ(e.tick(now += 2.1), "M110 N0\n");
    // The ok alone does not make the engine Ready, as M110 was sent twice and the second answer
    // may still be under way.
    EXPECT_EQ(e.received("ok\n", now += 0.3), "");
    EXPECT_EQ(e.phase(), StreamPhase::Connecting);
    EXPECT_EQ(e.received("ok\n", now += 0.3), "") << "the other M110's";
    // The wait starts again with each thing heard: 0.6 s have passed since the first ok, but only
    // 0.3 s since the second, so M114 still has to hold back.
    EXPECT_EQ(e.tick(now += 0.3), "") << "it spoke 0.3 s ago";
    EXPECT_EQ(e.tick(now += 0.3), "M114\n");
    e.received("X:0.00 Y:0.00 Z:0.00 U:0.00 V:0.00 E:0.00\nok\n", now += 0.1);
    e.received("ok\n", now += 0.1); // M154's
    e.send(program({"G1 X1 Y2 F600", "G1 X3 Y4"}), now);
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N1 G1 X1 Y2 F600*123\n");
    e.received("ok\n", now += 0.1);
    // Had the spare ok from connecting been left over, it would have been counted for a program
    // line here and the total would be 2.
    EXPECT_EQ(e.progress(now).acknowledged, 1u) << "one line answered, not two";
    EXPECT_TRUE(e.takeMessages().empty());
}

TEST(StreamEngine, marlin_resends_from_the_line_it_asks_for) {
    double now = 0;
    StreamEngine e = connectedMarlin(now);
    e.send(program({"G1 X1 Y2 F600", "G1 X3 Y4", "M5"}), now);
    e.received("ok\n", now += 0.1);
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N2 G1 X3 Y4*44\n");
    // The request alone sends nothing. Marlin follows it with an ok, and the repeat waits for
    // that; sending at once would put a line out before Marlin is ready for it.
    EXPECT_EQ(e.received("Error:checksum mismatch, Last Line: 1\nResend: 2\n", now += 0.1), "");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N2 G1 X3 Y4*44\n") << "the same line again";
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N3 M5*37\n");
    // The repeated line counts once: N1 and N2 are acknowledged, N3 is still waiting, although
    // four oks have come in since the M110.
    EXPECT_EQ(e.progress(now).acknowledged, 2u);
    EXPECT_EQ(e.outcome(), StreamOutcome::None);
    EXPECT_EQ(e.received("Resend: 9\nok\n", now += 0.1).find("M410"), 0u);
    EXPECT_EQ(*e.failure(), "Marlin asked for line 9 again, which was never sent");
}

TEST(StreamEngine, marlin_unknown_command_stops_with_quick_stop_and_heat_off) {
    double now = 0;
    StreamEngine e = connectedMarlin(now);
    // Taken from the profile and not written out, so the test follows the heat-on command that the
    // engine itself recognises.
    const std::string heatOn = heatOnLine(builtInMachine("marlin"));
    e.send(program({heatOn.c_str(), "G5"}), now);
    e.received("ok\n", now += 0.1);
    EXPECT_EQ(e.received("ok\n", now += 0.1), "N2 G5*46\n");
    EXPECT_TRUE(e.heatMayBeOn());
    // Marlin reports an unknown command but goes on, so the engine has to stop the program itself.
    // M410 is the quick stop, and the M5 after it waits for its turn.
    EXPECT_EQ(e.received("echo:Unknown command: \"G5\"\n", now += 0.1), "M410\n");
    EXPECT_EQ(*e.failure(), "Line 2 (G5): Marlin: Unknown command: \"G5\"");
    // Three oks follow and each has its own owner: the unknown line, M410 and M5. Counting the
    // first for M410 would send the heat off too early and call the heat off before M5 was
    // answered.
    EXPECT_EQ(e.received("ok\n", now += 0.1), "") << "the unknown line's own ok";
    EXPECT_EQ(e.received("ok\n", now += 0.1), "M5\n") << "M410's";
    EXPECT_EQ(e.received("ok\n", now += 0.1), "M114\n");
    EXPECT_FALSE(e.heatMayBeOn());
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
    EXPECT_EQ(e.outcome(), StreamOutcome::Failed);
    EXPECT_EQ(e.received("X:0 Y:0 Z:0 U:0 V:0 E:0\nok\n", now += 0.1), "");
    // A jog on Marlin takes three lines, each after the ok to the one before: relative mode, the
    // move, and absolute mode again. Without the G90 the next program's coordinates would be read
    // as distances.
    EXPECT_EQ(e.jog(Axis::XD, -2, 300, now), "G91\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "G1 U-2 F300\n");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "G90\n");
}

// The heat is followed through the program's own lines, on both controllers: it may be on as soon
// as the heat-on line has been sent, and is off only when the M5 has been answered.
TEST(StreamEngine, program_heat_off_answered_leaves_the_wire_cold) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    e.send(program({"M3 S1000", "G1 X1 F100", "M5", "M2"}), now);
    EXPECT_TRUE(e.heatMayBeOn());
    e.received("ok\r\nok\r\n", now += 0.1);
    EXPECT_TRUE(e.heatMayBeOn()) << "M5 sent but not yet answered";
    e.received("ok\r\nok\r\n", now += 0.1);
    e.received(kIdle, now += 0.1);
    EXPECT_EQ(e.outcome(), StreamOutcome::Finished);
    EXPECT_FALSE(e.heatMayBeOn());

    double marlinNow = 0;
    StreamEngine m = connectedMarlin(marlinNow);
    const std::string heatOn = heatOnLine(builtInMachine("marlin"));
    m.send(program({heatOn.c_str(), "M5"}), marlinNow);
    m.received("ok\n", marlinNow += 0.1); // M110 N0: the heat-on line goes
    EXPECT_TRUE(m.heatMayBeOn());
    m.received("ok\n", marlinNow += 0.1);
    // This ok answers the program's M5, and the heat is off from here, although the program has
    // not yet been reported finished.
    m.received("ok\n", marlinNow += 0.1);
    EXPECT_FALSE(m.heatMayBeOn());
}

// ---------------------------------------------------------------- a misbehaving controller

// Numbers beyond int's range in a report are no numbers, never converted out of range.
TEST(GrblReports, numbers_beyond_int_are_refused_not_converted) {
    // The four axes in order, written out so that these cases do not depend on the index lookup.
    const std::array<int, 4> xyza{0, 1, 2, 3};
    struct Case {
        const char* report;
        int plannerFree, bufferFree;
    };
    // The two numbers of `Bf` are judged separately: one that is not usable reads as -1, and the
    // other is kept. 3000000000 is above int's largest and -2147483649 one below its smallest.
    // 15.5 is no whole number, whereas 1e2 is exactly 100 and accepted.
    const Case cases[] = {
        {"<Idle|MPos:0,0,0,0|Bf:15,1e300>", 15, -1},
        {"<Idle|MPos:0,0,0,0|Bf:3000000000,100>", -1, 100},
        {"<Idle|MPos:0,0,0,0|Bf:-2147483649,-1e20>", -1, -1},
        {"<Idle|MPos:0,0,0,0|Bf:15.5,1e2>", -1, 100},
        {"<Idle|MPos:0,0,0,0|Bf:15,2147483647>", 15, 2147483647},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        std::array<double, 4> offset{};
        ControllerStatus s;
        ASSERT_TRUE(readGrblStatus(c.report, xyza, offset, s));
        EXPECT_EQ(s.plannerFree, c.plannerFree);
        EXPECT_EQ(s.bufferFree, c.bufferFree);
    }
    EXPECT_EQ(reportWhole("2147483648"), std::nullopt);
    // The smallest int is still in range; the refusal starts one beyond it, as the line above
    // shows for the upper end.
    EXPECT_EQ(reportWhole("-2147483648"), -2147483648LL);
    EXPECT_EQ(grblReceiveBuffer("[OPT:V,15,1e12]"), std::nullopt);
    // 4294967424 is 2^32 + 128. Cut to 32 bits it would read as a believable 128, so the range has
    // to be checked before the conversion.
    EXPECT_EQ(grblReceiveBuffer("[OPT:V,15,4294967424]"), std::nullopt);
    EXPECT_EQ(marlinResend("Resend: 99999999999999999999"), std::nullopt);
    // The number cannot be read, but the line is still recognised as a request. The engine needs
    // that difference: overlooking the request would leave Marlin waiting for a line that does not
    // come.
    EXPECT_TRUE(marlinResendRequest("Resend: 99999999999999999999"));
    // The largest 64-bit number is read exactly. By way of a double it would round up to 2^63 and
    // no longer fit.
    EXPECT_EQ(marlinResend("Resend: 9223372036854775807"), INT64_MAX);
}

TEST(StreamEngine, alarm_and_error_numbers_beyond_int_read_as_unknown) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    e.send(program({"G1 X1 F100"}), now);
    e.received("error:1e300\r\n", now += 0.1);
    // The number is quoted as it was received, not converted and printed again, so the text shows
    // what the controller really said.
    EXPECT_EQ(*e.failure(), "Line 1 (G1 X1 F100): error 1e300: unknown to grbl 1.1");
    StreamEngine a = connectedGrbl(grblMachine(), now);
    a.received("ALARM:99999999999\r\n", now += 0.1);
    // With no program running there is nothing to fail, so an alarm becomes a message only.
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"ALARM:99999999999: unknown to grbl 1.1"});
}

TEST(StreamEngine, marlin_resend_of_a_number_beyond_any_line_stops) {
    double now = 0;
    StreamEngine e = connectedMarlin(now);
    e.send(program({"G1 X1 Y2 F600", "G1 X3 Y4"}), now);
    e.received("ok\n", now += 0.1);
    // The program has only two lines and the number cannot be read at all. The engine treats it
    // like any other line that was never sent and stops, instead of guessing what to repeat.
    EXPECT_EQ(e.received("Resend: 99999999999999999999\nok\n", now += 0.1), "M410\n");
    EXPECT_EQ(*e.failure(),
              "Marlin asked for line 99999999999999999999 again, which was never sent");
}

// An answer that no line the controller has could have brought would free room in the count
// that its buffer does not have: the stream stops, the wire held and cold.
TEST(StreamEngine, an_answer_with_no_line_waiting_stops_the_stream) {
    struct Case {
        const char* name;
        // Each string is one delivery, given to the engine 0.1 s after the last. The split
        // matters, since answers are compared with the lines that were in flight when the delivery
        // arrived.
        std::vector<std::string> chunks; // after the program has gone out
        std::string failure;
    };
    const std::string one = "The controller answered \"ok\" with no line waiting for it: what "
                            "its buffer holds is no longer known, so the stream has stopped";
    const Case cases[] = {
        // Three lines in flight, four oks: the fourth would answer a line sent a moment ago.
        {"an ok too many in one piece", {"ok\r\nok\r\nok\r\nok\r\n"}, one},
        {"an ok after every line is answered",
         {"ok\r\nok\r\nok\r\n", "ok\r\nok\r\n", "ok\r\n"},
         one},
        {"an error with no line",
         {"ok\r\nok\r\nok\r\n", "ok\r\nok\r\n", "error:20\r\n"},
         "The controller answered \"error:20\" with no line waiting for it: what its buffer "
         "holds is no longer known, so the stream has stopped"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 0;
        // 79 usable bytes less the 16 kept free leave 63, enough for three lines of 16 bytes but
        // not for a fourth, which would make 64.
        StreamEngine e = connectedGrbl(grblMachine(80), now);
        const std::vector<ProgramLine> lines(5, {"G1 X1.234 Y5.67", 0, 0.5});
        const std::string first = e.send(lines, now);
        EXPECT_EQ(first.size(), 48u) << "three lines of 16 bytes, and room for one more";
        std::string out;
        for (const std::string& chunk : c.chunks)
            out += e.received(chunk, now += 0.1);
        EXPECT_EQ(e.phase(), StreamPhase::Stopping);
        EXPECT_EQ(e.outcome(), StreamOutcome::Failed);
        EXPECT_EQ(e.failure().value_or(""), c.failure);
        // The hold has to be the last thing sent. Lines may go out before it, for answers that
        // were in order, but none after it.
        EXPECT_TRUE(out.ends_with("!?")) << out;
    }
    // Marlin answering one line twice: the second ok is not the next line's.
    double now = 0;
    StreamEngine m = connectedMarlin(now);
    EXPECT_EQ(m.send(program({"G1 X1 Y2 F600", "G1 X3 Y4"}), now), "M110 N0\n");
    // The first ok belongs to M110 and sends N1. The second arrived in the same piece, before
    // Marlin could have seen N1, so it cannot be the answer to it, and the count below stays at 0.
    EXPECT_EQ(m.received("ok\nok\n", now += 0.1), "N1 G1 X1 Y2 F600*123\nM410\n");
    EXPECT_EQ(m.failure().value_or(""), one);
    EXPECT_EQ(m.progress(now).acknowledged, 0u);
    // With no program running, a stray ok is only noted.
    StreamEngine ready = connectedGrbl(grblMachine(), now);
    // Outside a program no buffer count depends on the answer, so it does no harm there and the
    // engine stays idle.
    EXPECT_EQ(ready.received("ok\r\n", now += 0.1), "");
    EXPECT_EQ(ready.takeMessages(),
              std::vector<std::string>{"An answer with no line waiting for it: ok"});
    EXPECT_TRUE(ready.idle());
}

TEST(StreamEngine, a_report_of_more_bytes_held_than_sent_stops_the_stream) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    // 11 + 6 + 6 = 23 bytes; the first ok takes away 11 and leaves 12 as the most the controller
    // can still hold.
    e.send(program({"G1 X1 F100", "G1 X2", "G1 X3"}), now); // 11 + 6 + 6 bytes in flight
    e.received("ok\r\n", now += 0.1);
    EXPECT_EQ(e.received("<Run|MPos:0,0,0,0|Bf:15,115>\r\n", now += 0.1), "")
        << "13 bytes held, 12 sent: one high, as grbl's wrapped ring counts";
    EXPECT_EQ(e.phase(), StreamPhase::Streaming);
    // 128 - 100 = 28 bytes held against 12 sent. One byte too many is let pass, as just shown, but
    // this much means that the controller still holds a line it has already answered, and the room
    // counted as free is not there.
    EXPECT_EQ(e.received("<Run|MPos:0,0,0,0|Bf:15,100>\r\n", now += 0.1), "!?");
    EXPECT_EQ(*e.failure(), "The controller holds 28 bytes, more than the 12 sent and not yet "
                            "answered: it has answered a line it did not take, so the stream has "
                            "stopped");
}

// A connected grbl engine whose $I is answered with `opt`, then an idle report `idle`.
StreamEngine grblAnswering(const MachineProfile& profile, const std::string& opt,
                           const std::string& idle, double& now) {
    StreamEngine e(profile);
    e.open(now);
    EXPECT_EQ(e.received(kIdle, now += 0.01), "$I\n");
    // The build lines, the ok and the extra report arrive as one delivery. `idle` may be empty,
    // and then no report follows and `OPT` alone decides the size.
    e.received("[VER:1.1h.20190825:]\r\n" + opt + "\r\nok\r\n" + idle, now += 0.01);
    EXPECT_TRUE(e.idle());
    e.takeMessages();
    return e;
}

TEST(StreamEngine, reported_buffer_sizes_are_believed_only_up_to_the_profiles) {
    struct Case {
        const char* name;
        std::string opt, idle;
        std::size_t buffer;
    };
    // The smaller of the reported size and the profile's is used, so a report can lower the size
    // but not raise it. With no size in `OPT` the profile's stands, whatever the `Bf` of an idle
    // report claims.
    const Case cases[] = {
        {"an idle report's free bytes", "[OPT:V,15,128]", "<Idle|MPos:0,0,0,0|Bf:15,1280>\r\n",
         128},
        {"an idle report of int's largest", "[OPT:V,15]",
         "<Idle|MPos:0,0,0,0|Bf:15,2147483647>\r\n", 128},
        {"a build larger than the profile", "[OPT:V,15,1280]", "", 128},
        {"a build of int's largest", "[OPT:V,15,2147483647]", "", 128},
        {"a build smaller than the profile", "[OPT:V,15,64]", "", 64},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 0;
        StreamEngine e = grblAnswering(grblMachine(128), c.opt, c.idle, now);
        EXPECT_EQ(e.receiveBuffer(), c.buffer);
        // 300 lines of 16 bytes are more than any of these sizes can take, so the amount sent
        // shows the size that the engine really works with.
        std::vector<ProgramLine> lines(300, {"G1 X1.234 Y5.67", 0, 0.5});
        const std::string out = e.send(lines, now);
        // With 128 the engine sends 6 lines, 96 bytes: 96 + 16 = 112 fits into 127, while 96 + 32
        // = 128 does not. With 64 it sends 2 lines: 32 + 16 = 48 fits into 63, and 32 + 32 = 64
        // does not.
        EXPECT_LE(out.size() + 16, c.buffer - 1) << "room for one line kept free";
        EXPECT_GT(out.size() + 32, c.buffer - 1) << "and full but for it";
    }
    // A build options line nobody asked for changes nothing.
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(128), now);
    // The size is taken only from the answer to $I. Changing it at any other moment would upset
    // the count of what is in flight.
    e.received("[OPT:V,15,64]\r\n", now += 0.1);
    EXPECT_EQ(e.receiveBuffer(), 128u);
}

// The controller idle, nothing running, and a line still unanswered: its ok was lost (noise
// glued to it), and without a stop the stream would wait for ever.
TEST(StreamEngine, idle_controller_with_a_line_unanswered_stops_the_stream) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    std::vector<ProgramLine> lines = program({"G1 X1 F100", "G4 P600", "G1 X2", "M2"});
    // The expected time of the unanswered line is what tells a dwell from a lost answer: idle
    // reports are normal while this line waits. The last line is set to 0 s, so for it only the
    // general allowance counts.
    lines[1].seconds = 600;
    lines[3].seconds = 0;
    e.send(lines, now);
    e.received("ok\r\n", now += 0.1);
    // The dwell: idle in grbl's reports, and its line waits its 600 s.
    for (int i = 0; i < 3000; ++i)
        e.received(kIdle, now += 0.2);
    // 3000 reports at 0.2 s make 600 s of idle reports with the dwell unanswered, and the stream
    // has to live through them.
    EXPECT_EQ(e.phase(), StreamPhase::Streaming);
    e.received("ok\r\nok\r\n", now += 0.1);
    // The last line's answer drowns in noise.
    e.received(std::string(4096, 'x') + "ok\r\n", now += 0.1);
    EXPECT_EQ(e.takeMessages(), std::vector<std::string>{std::string(40, 'x') + "..."});
    std::string out;
    // Seventeen reports 0.3 s apart span 16 gaps, or 4.8 s, counted from the first idle one: still
    // within the 5 s. The next report makes it 5.1 s, the figure in the failure text.
    for (int i = 0; i < 17 && e.phase() == StreamPhase::Streaming; ++i)
        out += e.received(kIdle, now += 0.3);
    EXPECT_EQ(e.phase(), StreamPhase::Streaming) << "5 s idle are allowed";
    for (int i = 0; i < 5 && e.phase() == StreamPhase::Streaming; ++i)
        out += e.received(kIdle, now += 0.3);
    EXPECT_EQ(e.phase(), StreamPhase::Stopping);
    EXPECT_TRUE(out.ends_with("!?"));
    EXPECT_EQ(*e.failure(), "The controller is idle, but Line 4 (M2) has had no answer for 5.1 s: "
                            "its answer was lost, so the stream has stopped");
    // The last line stays unacknowledged. The engine does not assume that it was carried out just
    // because the controller is idle.
    EXPECT_EQ(e.progress(now).acknowledged, 3u);
}

// Only lines of the controller's protocol are signs of life; noise is summarised.
TEST(StreamEngine, noise_is_no_sign_of_life_and_is_summarised) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    e.send(program({"M3 S1000", "G1 X1 F100"}), now);
    // A byte at a time without a line end, and a line that never ends.
    for (int i = 0; i < 40 && e.phase() != StreamPhase::Lost; ++i) {
        // Single bytes without a line end add up to one unfinished line. They arrive often enough
        // to look like a busy controller, yet must not put off the time limit.
        e.received("x", now += 0.1);
        e.tick(now);
    }
    for (int i = 0; i < 20 && e.phase() != StreamPhase::Lost; ++i) {
        // Every second piece ends its line, so both finished and unfinished noise are tried.
        e.received(std::string(100, 'y') + (i % 2 ? "\r\n" : ""), now += 0.1);
        e.tick(now);
    }
    EXPECT_EQ(e.phase(), StreamPhase::Lost);
    // The loss comes about 5 s after the program was sent at 0.02 s, just as if nothing had been
    // received at all.
    EXPECT_NEAR(now, 5.1, 0.05);
    EXPECT_TRUE(e.failure()->starts_with("The controller has not answered for 5.1 s"));

    // A flood of noise between its reports: a few lines shown, then their count.
    StreamEngine f = connectedGrbl(grblMachine(), now);
    for (int i = 0; i < 500; ++i)
        f.received("garbage " + std::to_string(i) + "\r\n" + (i % 50 ? "" : kIdle), now += 0.011);
    EXPECT_EQ(f.phase(), StreamPhase::Ready);
    // 500 lines arrive within 5.5 s and only the first three are shown; the other 497 are merely
    // counted until their summary is due.
    EXPECT_EQ(f.takeMessages(), (std::vector<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
    f.received(kIdle, now += 5);
    EXPECT_EQ(f.takeMessages(), std::vector<std::string>{"497 more unrecognised lines"})
        << "at the end of 10 s";
    // At the program's end the count so far is told at once.
    f.send(program({"G1 X1 F100"}), now);
    // Three lines are shown again, so the limit starts afresh for the new program. The other two
    // are told when it finishes, without waiting for the 10 s to pass.
    f.received("junk\r\njunk\r\njunk\r\njunk\r\njunk\r\n", now += 0.1);
    f.received("ok\r\n", now += 0.1);
    f.received(kIdle, now += 0.1);
    EXPECT_EQ(f.outcome(), StreamOutcome::Finished);
    EXPECT_EQ(f.takeMessages(),
              (std::vector<std::string>{"junk", "junk", "junk", "2 more unrecognised lines"}));
}

TEST(StreamEngine, marlin_resending_one_line_for_ever_stops_the_stream) {
    double now = 0;
    StreamEngine e = connectedMarlin(now);
    const std::string heatOn = heatOnLine(builtInMachine("marlin"));
    e.send(program({heatOn.c_str(), "G1 X1 Y2 F600", "G1 X3 Y4"}), now);
    e.received("ok\n", now += 0.1);
    const std::string n2 = marlinNumberedLine(2, "G1 X1 Y2 F600") + "\n";
    EXPECT_EQ(e.received("ok\n", now += 0.1), n2);
    // Each of these requests is met with the same line again. The next one is over the limit and
    // stops the stream; its text says 6 times, so the limit itself is 5.
    for (int i = 0; i < kMostResends; ++i) {
        EXPECT_EQ(e.received("Error:checksum mismatch, Last Line: 1\nResend: 2\nok\n", now += 0.1),
                  n2);
    }
    EXPECT_EQ(e.received("Error:checksum mismatch, Last Line: 1\nResend: 2\nok\n", now += 0.1),
              "M410\n");
    EXPECT_EQ(*e.failure(), "Marlin asked for Line 2 (G1 X1 Y2 F600) again 6 times: it never "
                            "arrives whole, so the stream has stopped");
    // Stopping: a request to resend moves nothing.
    EXPECT_EQ(e.received("Resend: 2\nok\n", now += 0.1), "");
    EXPECT_EQ(e.received("ok\n", now += 0.1), "M5\n") << "M410's ok: heat off";
    EXPECT_EQ(e.received("ok\n", now += 0.1), "M114\n");
    EXPECT_FALSE(e.heatMayBeOn());
}

// grbl answers status queries in a dwell: a long dwell allows no longer silence. Marlin with
// its keep-alive speaks in one too; without it, only the line's own time tells.
TEST(StreamEngine, a_long_dwell_does_not_hide_a_dead_controller) {
    {
        double now = 0;
        StreamEngine e = connectedGrbl(grblMachine(), now);
        std::vector<ProgramLine> lines = program({"M3 S1000", "G4 P600", "M5"});
        lines[1].seconds = 600;
        e.send(lines, now);
        e.received("ok\r\n", now += 0.1);
        // 100 s of dwell with an answer every 0.2 s: the stream goes on, although no line is
        // acknowledged in all that time.
        for (int i = 0; i < 500; ++i) {
            e.tick(now += 0.2);
            e.received("<Idle|MPos:0,0,0,0>\r\n", now);
        }
        EXPECT_EQ(e.phase(), StreamPhase::Streaming) << "answering in the dwell";
        for (int i = 0; i < 30; ++i)
            e.tick(now += 0.3);
        EXPECT_EQ(e.phase(), StreamPhase::Lost);
        // The silent ticks are 0.3 s apart, so the first one past the 5 s is at 5.1 s. The 600 s
        // of the dwell do not extend that.
        EXPECT_EQ(*e.failure(), "The controller has not answered for 5.1 s: the wire may still "
                                "be hot; turn its heat off at the machine");
    }
    // The engine learns from the traffic whether Marlin sends keep-alives. After it has heard
    // them, silence in a dwell counts against the controller. If none has come, 170 s of silence
    // are accepted, because the line itself is expected to take 600 s.
    for (const bool keepAlive : {true, false}) {
        SCOPED_TRACE(keepAlive ? "keep-alive" : "no keep-alive");
        double now = 0;
        StreamEngine m = connectedMarlin(now);
        std::vector<ProgramLine> lines = program({"G4 P600", "M5"});
        lines[0].seconds = 600;
        m.send(lines, now);
        m.received("ok\n", now += 0.1); // M110
        for (int i = 0; i < 50; ++i) {
            m.tick(now += 2);
            if (keepAlive)
                m.received("echo:busy: processing\n", now);
        }
        EXPECT_EQ(m.phase(), StreamPhase::Streaming);
        for (int i = 0; i < 70; ++i)
            m.tick(now += 1);
        EXPECT_EQ(m.phase(), keepAlive ? StreamPhase::Lost : StreamPhase::Streaming);
    }
}

TEST(StreamEngine, a_failure_whose_heat_off_goes_unanswered_says_the_wire_may_be_hot) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    e.send(program({"M3 S1000", "G5 X2", "G1 X3"}), now);
    // The ok answers the heat-on line and the error the second line, so the heat is known to be on
    // when the stop begins.
    e.received("ok\r\nerror:20\r\n", now += 0.1);
    e.received("<Hold:0|MPos:1,0,0,0>\r\n", now += 0.05);
    // No banner follows the reset, so nothing says the heat is off, and its M5 goes unanswered.
    std::string out;
    // The status reports keep the controller from counting as lost, so the stop has to end by its
    // own time limit and not by silence. The loop allows 12 s for that.
    for (int i = 0; i < 60 && e.phase() == StreamPhase::Stopping; ++i) {
        out += e.tick(now += 0.2);
        e.received("<Idle|MPos:1,0,0,0>\r\n", now);
    }
    // M5 goes out even though no banner came: the missing banner may not keep the heat off from
    // being tried.
    EXPECT_NE(out.find("M5\n"), std::string::npos);
    EXPECT_EQ(e.phase(), StreamPhase::Ready);
    // The heat stays On because nobody has answered the M5. A refused heat off reads differently,
    // as Unknown.
    EXPECT_EQ(e.heat(), HeatState::On);
    EXPECT_EQ(*e.failure(), "Line 2 (G5 X2): error 20: Unsupported or invalid g-code command "
                            "found in block. Its heat off was not confirmed: the wire may still "
                            "be hot; turn its heat off at the machine");
}

// ---------------------------------------------------------------- states, ends and heat

TEST(GrblReports, state_words_read_as_states) {
    struct Case {
        const char* word;
        ControllerState state;
    };
    // Whole words are compared, in the given case, so "idle", "Idler" and "Running" match nothing.
    // The number after the colon splits a hold into moving and at rest, while both doors shown
    // give one state.
    const Case cases[] = {
        {"Idle", ControllerState::Idle},       {"Run", ControllerState::Run},
        {"Hold:0", ControllerState::HoldDone}, {"Hold:1", ControllerState::Hold},
        {"Jog", ControllerState::Jog},         {"Home", ControllerState::Home},
        {"Alarm", ControllerState::Alarm},     {"Door:0", ControllerState::Door},
        {"Door:3", ControllerState::Door},     {"Check", ControllerState::Check},
        {"Sleep", ControllerState::Sleep},     {"Tool", ControllerState::Tool},
        {"", ControllerState::Unknown},        {"idle", ControllerState::Unknown},
        {"Running", ControllerState::Unknown}, {"Idler", ControllerState::Unknown},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases)
        EXPECT_EQ(controllerState(c.word), c.state) << c.word;
}

// Work positions are known from a work offset or work positions reported since the last
// reset, and from Marlin's position reports.
TEST(StreamEngine, work_positions_are_known_once_reported) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    EXPECT_FALSE(e.status().workKnown) << "machine positions only";
    e.received("<Idle|MPos:1,2,3,4|WCO:1,1,1,1>\r\n", now += 0.1);
    EXPECT_TRUE(e.status().workKnown);
    // Work is machine less offset: 1 - 1 = 0 up to 4 - 1 = 3.
    EXPECT_EQ(e.status().work, (std::array<double, 4>{0, 1, 2, 3}));
    e.received("Grbl 1.1h ['$' for help]\r\n", now += 0.1);
    // The banner makes the old offset void. Work positions count as unknown until the controller
    // reports an offset or work positions again, as the next report does.
    EXPECT_FALSE(e.status().workKnown) << "a reset may change the offset";
    e.received("ok\r\n<Idle|WPos:0,0,0,0>\r\n", now += 0.1);
    EXPECT_TRUE(e.status().workKnown);

    StreamEngine m = connectedMarlin(now);
    EXPECT_TRUE(m.status().workKnown) << "its M114 at connect";
    EXPECT_EQ(m.status().stateWord, "") << "Marlin has no state words";
    // With no state word to read, the state comes from the engine's own knowledge: idle with
    // nothing sent, running as soon as a program has gone out.
    EXPECT_EQ(m.status().state, ControllerState::Idle);
    m.send(program({"G1 X1 Y2 F600"}), now);
    EXPECT_EQ(m.status().state, ControllerState::Run);
    StreamEngine fresh(builtInMachine("marlin"));
    fresh.open(now);
    EXPECT_EQ(fresh.status().state, ControllerState::Unknown) << "before it answers";
}

// Every way a program ends: its outcome and reason recorded once, the line it ended at, and
// the heat after it, with whether the engine's own heat off went out.
TEST(StreamEngine, every_end_of_a_program_is_recorded_with_its_heat) {
    const MachineProfile marlin = builtInMachine("marlin");
    const std::string marlinHeat = heatOnLine(marlin);
    const std::vector<ProgramLine> grblLines = program({"M3 S1000", "G1 X1 F100", "G1 X2", "M5"});
    // The same kind of program for Marlin, with the profile's own heat-on line in first place. It
    // has three lines, so the expected line numbers differ between the two controllers.
    const std::vector<ProgramLine> marlinLines =
        program({marlinHeat.c_str(), "G1 X1 Y2 F600", "M5"});
    const std::string hot = ": the wire may still be hot; turn its heat off at the machine";
    using Script = std::function<std::string(StreamEngine&, double&)>;
    // Each case plays one way to end a program and lists what must be on record afterwards. The
    // script gathers what the engine sends after the program has started; the checks in the loop
    // below are the same for all cases.
    struct Case {
        const char* name;
        bool onMarlin;
        Script run; // after the program has gone out; returns what the engine sent
        StreamOutcome outcome;
        std::string reason;
        std::size_t line;
        HeatState heat;
        bool confirmed;
        // Looked for in the script's output only. The M5 within the grbl program went out with
        // `send`, whose return value is not gathered, so a normal finish has none.
        bool heatOffSent; // the engine's own heat off, besides the program's
    };
    const Case cases[] = {
        {"finished", false,
         [](StreamEngine& e, double& now) {
             std::string out;
             // All four lines, 29 bytes, were sent at once, so four oks in one piece are all
             // accounted for.
             out += e.received("ok\r\nok\r\nok\r\nok\r\n", now += 0.1);
             out += e.received(kIdle, now += 0.1);
             return out;
         },
         StreamOutcome::Finished, "Finished", 4, HeatState::Off, true, false},
        {"stopped", false,
         [](StreamEngine& e, double& now) {
             std::string out;
             out += e.received("ok\r\n", now += 0.1);
             out += e.stop(now += 0.1);
             out += e.received("<Hold:0|MPos:0,0,0,0>\r\n", now += 0.05);
             out += e.received("Grbl 1.1h ['$' for help]\r\n", now += 0.1);
             out += e.received("ok\r\n", now += 0.1);
             return out;
         },
         StreamOutcome::Stopped, "Stopped on request", 1, HeatState::Off, true, true},
        {"error", false,
         [](StreamEngine& e, double& now) {
             std::string out;
             out += e.received("ok\r\nerror:20\r\n", now += 0.1);
             out += e.received("<Hold:0|MPos:0,0,0,0>\r\n", now += 0.05);
             out += e.received("Grbl 1.1h ['$' for help]\r\n", now += 0.1);
             out += e.received("ok\r\n", now += 0.1);
             return out;
         },
         StreamOutcome::Failed, "Line 2 (G1 X1 F100): error 20: " + grblErrorMeaning(20), 1,
         HeatState::Off, true, true},
        {"alarm, its heat off refused", false,
         [](StreamEngine& e, double& now) {
             std::string out;
             // No banner follows this alarm, so the refused M5 leaves the heat unknown, and the
             // reason gains the sentence about the unconfirmed heat off. The next case differs
             // only by the banner, which settles the matter although M5 is refused there too.
             out += e.received("ok\r\nALARM:1\r\n", now += 0.1);
             out += e.received("error:9\r\n", now += 0.1);
             return out;
         },
         StreamOutcome::Failed,
         "ALARM:1: " + grblAlarmMeaning(1) +
             " The stream has stopped at Line 2 (G1 X1 F100); the wire may still be hot until "
             "its heat is off. Its heat off was not confirmed" +
             hot,
         1, HeatState::Unknown, false, true},
        {"alarm, then the reset it asks for", false,
         [](StreamEngine& e, double& now) {
             std::string out;
             out += e.received("ok\r\nALARM:1\r\n", now += 0.1);
             out += e.received("Grbl 1.1h ['$' for help]\r\n", now += 0.1);
             out += e.received("error:9\r\n", now += 0.1);
             return out;
         },
         StreamOutcome::Failed,
         "ALARM:1: " + grblAlarmMeaning(1) +
             " The stream has stopped at Line 2 (G1 X1 F100); the wire may still be hot until "
             "its heat is off.",
         1, HeatState::Off, true, true},
        {"grbl reset mid-program", false,
         [](StreamEngine& e, double& now) {
             std::string out;
             // The banner in the middle of a program is itself the end of it. The controller has
             // already reset, so neither hold nor reset is sent, and M5 goes out straight away.
             out += e.received("ok\r\nGrbl 1.1h ['$' for help]\r\n", now += 0.1);
             out += e.received("ok\r\n", now += 0.1);
             return out;
         },
         StreamOutcome::Failed,
         "The controller reset itself at Line 2 (G1 X1 F100): the stream has stopped", 1,
         HeatState::Off, true, true},
        {"Marlin start mid-stream", true,
         [](StreamEngine& e, double& now) {
             std::string out;
             out += e.received("ok\n", now += 0.1);
             out += e.received("ok\n", now += 0.1);
             out += e.received("start\n", now += 0.1);
             out += e.received("ok\n", now += 0.1);
             return out;
         },
         StreamOutcome::Failed,
         "The controller reset itself at Line 2 (G1 X1 Y2 F600): the stream has stopped", 1,
         HeatState::Off, true, true},
        {"Marlin stopped", true,
         [](StreamEngine& e, double& now) {
             std::string out;
             out += e.received("ok\n", now += 0.1);
             out += e.received("ok\n", now += 0.1);
             out += e.stop(now += 0.1);
             out += e.received("ok\n", now += 0.1); // the line in flight: done before M410
             out += e.received("ok\n", now += 0.1); // M410's
             out += e.received("ok\n", now += 0.1); // the heat off's
             return out;
         },
         StreamOutcome::Stopped, "Stopped on request", 2, HeatState::Off, true, true},
        {"lost port", false,
         [](StreamEngine& e, double& now) {
             const std::string out = e.received("ok\r\n", now += 0.1);
             // Nothing can be sent over a port that has gone. The heat was on, so it is now
             // unknown and no heat off is recorded as sent.
             e.portLost(now += 0.1);
             return out;
         },
         StreamOutcome::Failed, "The port has gone" + hot, 1, HeatState::Unknown, false, false},
        {"silent controller", true,
         [](StreamEngine& e, double& now) {
             std::string out = e.received("ok\n", now += 0.1);
             out += e.received("ok\n", now += 0.1);
             // The clock moves in steps of 0.5 s, so the 6.5 s in the reason are the first step at
             // which the time allowed for the line is over.
             for (int i = 0; i < 20 && e.phase() != StreamPhase::Lost; ++i)
                 out += e.tick(now += 0.5);
             return out;
         },
         StreamOutcome::Failed, "The controller has not answered for 6.5 s" + hot, 1,
         HeatState::Unknown, false, true},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 0;
        StreamEngine e = c.onMarlin ? connectedMarlin(now) : connectedGrbl(grblMachine(), now);
        const double started = now;
        e.send(c.onMarlin ? marlinLines : grblLines, now);
        EXPECT_FALSE(e.lastEnd()) << "none while it runs";
        const std::string out = c.run(e, now);
        // An ASSERT, because the end is dereferenced in the next line.
        ASSERT_TRUE(e.lastEnd());
        const StreamEnd& end = *e.lastEnd();
        EXPECT_EQ(end.outcome, c.outcome);
        EXPECT_EQ(e.outcome(), c.outcome);
        EXPECT_EQ(end.reason, c.reason);
        if (c.outcome == StreamOutcome::Failed)
            EXPECT_EQ(e.failure().value_or(""), c.reason);
        else
            EXPECT_FALSE(e.failure());
        EXPECT_EQ(end.line, c.line);
        // The time of the end must lie after the start of the program and no later than the last
        // event played, so it is taken from the engine's clock at the moment it ended.
        EXPECT_GT(end.at, started);
        EXPECT_LE(end.at, now);
        EXPECT_EQ(e.heat(), c.heat);
        EXPECT_EQ(e.heatConfirmed(), c.confirmed);
        // The search includes the line end. Marlin's program lines carry a number and a checksum,
        // as in "N3 M5*37", so they are not mistaken for the engine's own M5.
        EXPECT_EQ(out.find("M5\n") != std::string::npos, c.heatOffSent) << out;
        EXPECT_TRUE(e.phase() == StreamPhase::Ready || e.phase() == StreamPhase::Lost);
    }
}

TEST(StreamEngine, heat_follows_what_was_sent_and_answered) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    EXPECT_EQ(e.heat(), HeatState::Off);
    EXPECT_FALSE(e.heatConfirmed()) << "at connect Korvex has only not turned it on";
    EXPECT_EQ(e.heatTestLeft(now), std::nullopt);
    // A heat test counts down to its heat off, and the heat is off once that is answered.
    e.heatTest(3, now = 1);
    EXPECT_EQ(e.heat(), HeatState::On);
    // The heat off is due at 1 + 3 = 4 s, so 1.5 s are left at 2.5 s. The ok to the heat-on line
    // in between does not move that moment.
    EXPECT_EQ(e.heatTestLeft(2.5), 1.5);
    e.received("ok\r\n", now = 1.1);
    EXPECT_EQ(e.heatTestLeft(3.75), 0.25);
    // Leaving now would leave a hot wire behind, with nobody to send the heat off when it is due.
    EXPECT_EQ(e.allows(StreamAction::Disconnect), false) << "not while the heat is on";
    EXPECT_EQ(errorOf([&] {
                  e.send(program({"M3 S1000", "G1 X1 F100"}), now);
              }),
              "Cannot send a program while a heat test runs: its heat off would follow in the "
              "middle");
    EXPECT_EQ(e.tick(now = 3.9), "?");
    EXPECT_EQ(e.tick(now = 4), "M5\n");
    // The countdown is over as soon as M5 has been sent, while the heat remains On until it is
    // answered.
    EXPECT_EQ(e.heatTestLeft(now), std::nullopt);
    EXPECT_EQ(e.heat(), HeatState::On) << "until the controller says it is off";
    e.received("ok\r\n", now += 0.05);
    EXPECT_EQ(e.heat(), HeatState::Off);
    EXPECT_TRUE(e.heatConfirmed());
    // A heat off refused leaves it unknown; a command that is the heat-on line turns it on.
    e.command("M3 S1000", now);
    EXPECT_EQ(e.heat(), HeatState::On);
    e.received("ok\r\n", now += 0.1);
    e.command("M5", now);
    e.received("error:9\r\n", now += 0.1);
    EXPECT_EQ(e.heat(), HeatState::Unknown);
    EXPECT_TRUE(e.heatMayBeOn());
    EXPECT_TRUE(e.allows(StreamAction::Disconnect)) << "only On keeps the controller connected";
}

// grbl answers lines as it takes them: a heat off answered while a later heat on waits in its
// buffer leaves the wire hot.
TEST(StreamEngine, heat_off_answered_before_a_later_heat_on_leaves_the_wire_hot) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    // All five lines, 38 bytes, are in the controller's buffer from the start, so the second
    // heat-on has been sent before the M5 between the two is answered.
    e.send(program({"M3 S1000", "G1 X1 F100", "M5", "M3 S1000", "G1 X2"}), now);
    e.received("ok\r\nok\r\nok\r\n", now += 0.1);
    // The third ok answers M5. Setting the heat to off on that alone would be wrong, as a later
    // heat-on line is already with the controller and will be carried out without any further
    // action by the engine.
    EXPECT_TRUE(e.heatMayBeOn());
    e.received("ok\r\nok\r\n", now += 0.1);
    EXPECT_TRUE(e.heatMayBeOn());
}

TEST(StreamEngine, allows_what_each_phase_takes) {
    using A = StreamAction;
    // Every action is tried in every case, so the lists below state what is refused as well as
    // what is allowed.
    const A all[] = {A::Send, A::Pause,    A::Resume, A::Stop, A::Command,
                     A::Jog,  A::HeatTest, A::Unlock, A::Home, A::Disconnect};
    using Setup = std::function<void(StreamEngine&, double&)>;
    struct Case {
        const char* name;
        bool onMarlin;
        Setup setup; // from a connected, idle engine
        std::vector<A> allowed;
    };
    // Pause and Resume are missing because they need a program. Idle Marlin has the same list
    // without Unlock, since the unlock command $X is grbl's.
    const std::vector<A> idle = {A::Send,     A::Stop,   A::Command, A::Jog,
                                 A::HeatTest, A::Unlock, A::Home,    A::Disconnect};
    const Case cases[] = {
        {"connecting",
         false,
         [](StreamEngine& e, double& now) { e.open(now += 0.1); },
         {A::Disconnect}},
        {"idle", false, [](StreamEngine&, double&) {}, idle},
        {"idle Marlin",
         true,
         [](StreamEngine&, double&) {},
         {A::Send, A::Stop, A::Command, A::Jog, A::HeatTest, A::Home, A::Disconnect}},
        {"a command unanswered",
         false,
         [](StreamEngine& e, double& now) { e.command("G0 X1", now); },
         {A::Stop, A::Disconnect}},
        {"heat test",
         false,
         [](StreamEngine& e, double& now) {
             // The ok is needed to leave only the heat test in effect; with its line unanswered,
             // commands and jogs would be refused for that reason already. Disconnect is missing
             // from the list because the heat is on.
             e.heatTest(5, now);
             e.received("ok\r\n", now += 0.1);
         },
         // Its heat off would come in the middle of a program sent now.
         {A::Stop, A::Command, A::Jog, A::Unlock, A::Home}},
        {"alarm",
         false,
         [](StreamEngine& e, double& now) { e.received("ALARM:1\r\n", now += 0.1); },
         {A::Stop, A::Unlock, A::Home, A::Disconnect}},
        {"streaming",
         false,
         [](StreamEngine& e, double& now) { e.send(program({"G1 X1 F100"}), now); },
         {A::Pause, A::Stop}},
        {"holding",
         false,
         [](StreamEngine& e, double& now) {
             e.send(program({"G1 X1 F100"}), now);
             e.hold(now);
         },
         {A::Resume, A::Stop}},
        {"stopping",
         false,
         [](StreamEngine& e, double& now) {
             e.send(program({"G1 X1 F100"}), now);
             // While it is stopping, the engine takes nothing, not even Disconnect: the heat off
             // still has to go out and be answered.
             e.stop(now);
         },
         {}},
        {"lost", false, [](StreamEngine& e, double& now) { e.portLost(now); }, {A::Disconnect}},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 0;
        StreamEngine e = c.onMarlin ? connectedMarlin(now) : connectedGrbl(grblMachine(), now);
        c.setup(e, now);
        for (const A a : all) {
            const bool expected =
                std::find(c.allowed.begin(), c.allowed.end(), a) != c.allowed.end();
            EXPECT_EQ(e.allows(a), expected) << "action " << static_cast<int>(a);
        }
    }
}

TEST(StreamEngine, dry_run_refuses_a_heat_line_and_is_remembered) {
    double now = 0;
    StreamEngine e = connectedGrbl(grblMachine(), now);
    // The heat line is the second, so the whole program has to be searched before the first line
    // is sent. The total of 0 further down shows that nothing of the refused program was kept.
    EXPECT_EQ(errorOf([&] {
                  e.send(program({"G1 X1 F100", "M3 S1000", "G1 X2"}), now, true);
              }),
              "Line 2 (M3 S1000) turns the heat on: a dry run sends no heat");
    EXPECT_TRUE(e.idle()) << "nothing sent";
    EXPECT_EQ(e.progress(now).total, 0u);
    // Only turning the heat on is refused. M5 may stay in a dry run, so a program can keep its
    // heat off at the end.
    EXPECT_EQ(e.send(program({"G1 X1 F100", "M5"}), now, true), "G1 X1 F100\nM5\n");
    EXPECT_TRUE(e.dryRun());
    e.received("ok\r\nok\r\n", now += 0.1);
    e.received(kIdle, now += 0.1);
    ASSERT_TRUE(e.lastEnd());
    EXPECT_EQ(e.lastEnd()->outcome, StreamOutcome::Finished);
    // Without the third argument the program is an ordinary one, so the heat line is accepted, and
    // the mark of the earlier dry run is cleared rather than carried over.
    e.send(program({"M3 S1000"}), now);
    EXPECT_FALSE(e.dryRun());
    EXPECT_FALSE(e.lastEnd()) << "a new program clears the last end";
}

} // namespace
} // namespace korvex
