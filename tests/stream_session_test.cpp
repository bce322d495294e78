// The streaming layer both edges share: what it prepares for a send, the heat it names, and
// the report of how a program ended, over scripted exchanges with a grbl engine.
#include "machine/program_lines.h"
#include "machine/stream_report.h"
#include "machine/stream_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

const char* const kProgram = "G21\nG90\nG94\nG1 X0 Y0 Z0 A0 F600\nM3 S1000\nG4 P2\nG93\n"
                             "G1 X10 Y0 Z10 A0 F6\nG1 X20 Y0 Z20 A0 F6\nM5\nG94\nM2\n";

// A session taken through its opening exchange, with the program ready to send and a clock the
// tests move by hand. Members are built in the order they are declared, so the profile has to come
// before the session and the program, which are both made from it.
struct Connected {
    MachineProfile profile = builtInMachine("grbl-mega-5x");
    StreamSession session{profile};
    std::vector<ProgramLine> program = programLines(kProgram, profile);
    double now = 0;

    Connected() {
        EXPECT_EQ(session.open(now), "?");
        EXPECT_EQ(session.received("<Idle|MPos:0.000,0.000,0.000,0.000|FS:0,0|WCO:0,0,0,0>\r\n",
                                   now += 0.01),
                  "$I\n");
        session.received("[OPT:V,15,128]\r\nok\r\n", now += 0.01);
        EXPECT_TRUE(session.engine().idle());
        session.takeMessages();
    }
    // Every line sent so far answered, the wire at `mpos`.
    void answerAll(const char* mpos) {
        std::string oks;
        // Only lines sent but not yet acknowledged get an ok. The answers may let the session send
        // more, and those stay unanswered until the next call, which is why some tests call this
        // more than once.
        const std::size_t sent = session.engine().progress(now).sent;
        const std::size_t acknowledged = session.engine().progress(now).acknowledged;
        for (std::size_t i = acknowledged; i < sent; ++i)
            oks += "ok\r\n";
        session.received(oks + "<Run|MPos:" + mpos + "|FS:0,0>\r\n", now += 0.01);
    }
    // The stop sequence as grbl answers it, the wire at rest at `mpos`.
    void stopAt(const char* mpos) {
        EXPECT_EQ(session.stop(now), "!?");
        const std::string held = std::string("<Hold:0|MPos:") + mpos + "|FS:0,0>\r\n";
        // The reset waits for Hold:0, grbl's word that the hold is complete, because a reset
        // during motion loses the position. 0x9E toggles the spindle output off, which grbl
        // accepts only while holding, and 0x18 is the soft reset.
        EXPECT_EQ(session.received(held, now += 0.05), "\x9E\x18");
        EXPECT_EQ(session.received("\r\nGrbl 1.1h ['$' for help]\r\n", now += 0.05), "M5\n");
        session.received("ok\r\n", now += 0.01);
        // grbl's first report after a reset carries its work offset.
        session.received(std::string("<Idle|MPos:") + mpos + "|FS:0,0|WCO:0,0,0,0>\r\n",
                         now += 0.05);
        EXPECT_FALSE(session.settled()) << "settles once the wire's rest has been reported";
        // The idle report alone does not settle the session; the clock has to move on and a tick
        // has to see it.
        session.tick(now += 1);
        EXPECT_TRUE(session.settled());
    }
};

TEST(StreamSession, a_stop_reports_the_line_the_wire_stands_on_and_offers_it) {
    Connected c;
    c.session.send(c.program, c.session.prepare(c.program, {}), c.now);
    EXPECT_TRUE(c.session.busy());
    c.answerAll("15.000,0.000,15.000,0.000");
    c.stopAt("15.000,0.000,15.000,0.000");
    const auto& report = c.session.endReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, StreamOutcome::Stopped);
    EXPECT_EQ(report->reason, "Stopped on request");
    EXPECT_EQ(c.session.endReportLines(),
              (std::vector<std::string>{"The wire stands on line 9 (G1 X20 Y0 Z20 A0 F6)",
                                        "The wire stopped at X 15 Y 0 Z 15 A 0 (machine positions)",
                                        "The heat is off (confirmed by the controller)",
                                        "It can go on from line 9"}));
    EXPECT_FALSE(c.session.busy());

    // Going on from it: the steps are shown before anything goes, and the program's own
    // lines from line 9 end the stream.
    const PreparedSend again = c.session.prepare(c.program, {.fromLine = 9});
    ASSERT_FALSE(again.steps.empty());
    ASSERT_GT(again.lines.size(), 4u);
    EXPECT_EQ(again.lines[again.lines.size() - 4].text, "G1 X20 Y0 Z20 A0 F6");
    EXPECT_EQ(again.lines.back().text, "M2");
}

// A controller with a deep planner acknowledges lines long before it runs them: the time left
// follows the wire's position, never going back where the path passes near itself.
TEST(StreamSession, time_left_follows_the_wire_not_the_answers) {
    Connected c;
    c.session.send(c.program, c.session.prepare(c.program, {}), c.now);
    c.answerAll("5.000,0.000,5.000,0.000");
    c.answerAll("5.000,0.000,5.000,0.000");
    // All 12 lines are answered while the wire is still at X 5, so a time left worked out from the
    // answers would have nothing more to count.
    ASSERT_EQ(c.session.engine().progress(c.now).acknowledged, c.program.size());
    c.session.received("<Run|MPos:5.000,0.000,5.000,0.000|FS:0,0>\r\n", c.now += 0.6);
    double fromLine8 = 0;
    for (std::size_t i = 7; i < c.program.size(); ++i)
        fromLine8 += c.program[i].seconds;
    ASSERT_GT(fromLine8, c.program[7].seconds);
    EXPECT_DOUBLE_EQ(c.session.remaining(c.now), fromLine8);
    EXPECT_NE(c.session.progressLine(c.now).find("remaining " + durationText(fromLine8)),
              std::string::npos)
        << c.session.progressLine(c.now);
    // A report back on an earlier line, as where the path passes near itself, does not take
    // the wire's line back.
    c.session.received("<Run|MPos:15.000,0.000,15.000,0.000|FS:0,0>\r\n", c.now += 0.6);
    const double fromLine9 = fromLine8 - c.program[7].seconds;
    EXPECT_DOUBLE_EQ(c.session.remaining(c.now), fromLine9);
    c.session.received("<Run|MPos:5.000,0.000,5.000,0.000|FS:0,0>\r\n", c.now += 0.6);
    EXPECT_DOUBLE_EQ(c.session.remaining(c.now), fromLine9);
}

TEST(StreamSession, a_lost_port_reports_what_is_not_known) {
    Connected c;
    c.session.send(c.program, c.session.prepare(c.program, {}), c.now);
    c.session.portLost(c.now += 0.1);
    ASSERT_TRUE(c.session.settled());
    const auto& report = c.session.endReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, StreamOutcome::Failed);
    EXPECT_EQ(report->reason,
              "The port has gone: the wire may still be hot; turn its heat off at the machine");
    EXPECT_EQ(c.session.endReportLines(),
              (std::vector<std::string>{"The stream stopped at line 1 (G21)",
                                        "Where the wire stands is not known",
                                        "The heat may still be on: turn it off at the machine"}));
    EXPECT_FALSE(report->continueFrom);
    EXPECT_EQ(c.session.heatText(c.now), "HEAT UNKNOWN: may be hot");
    EXPECT_FALSE(c.session.busy()) << "nothing reaches a lost controller";
}

TEST(StreamSession, a_finished_program_has_no_report) {
    Connected c;
    c.session.send(c.program, c.session.prepare(c.program, {}), c.now);
    // Each round answers what the last one let out. The limit of four makes a stream that never
    // finishes fail at the assertion below instead of looping for ever.
    for (int i = 0; i < 4 && c.session.engine().outcome() == StreamOutcome::None; ++i)
        c.answerAll("20.000,0.000,20.000,0.000");
    c.session.received("<Idle|MPos:20.000,0.000,20.000,0.000|FS:0,0>\r\n", c.now += 0.01);
    ASSERT_EQ(c.session.engine().outcome(), StreamOutcome::Finished);
    EXPECT_TRUE(c.session.settled());
    EXPECT_FALSE(c.session.endReport());
    EXPECT_TRUE(c.session.endReportLines().empty());
}

TEST(StreamSession, dry_run_and_heat_are_said_in_the_progress_line) {
    Connected c;
    const PreparedSend dry = c.session.prepare(c.program, {.dryRun = true, .fromLine = {}});
    // Ten of the twelve lines remain, matching the two heat lines that the step text counts.
    EXPECT_EQ(dry.lines.size(), c.program.size() - 2);
    EXPECT_EQ(dry.steps, (std::vector<std::string>{
                             "DRY RUN: 2 heat lines left out; the wire stays cold, for checking "
                             "travel and clearances without foam"}));
    c.session.send(c.program, dry, c.now);
    const std::string line = c.session.progressLine(c.now);
    EXPECT_TRUE(line.starts_with("DRY RUN (no heat): Sent ")) << line;
    EXPECT_NE(line.find(", heat off, wire at X 0 Y 0 Z 0 A 0"), std::string::npos) << line;

    Connected hot;
    hot.session.send(hot.program, hot.session.prepare(hot.program, {}), hot.now);
    // No line has been answered yet, so the heat is called on from what was sent, without waiting
    // for grbl to acknowledge M3.
    EXPECT_NE(hot.session.progressLine(hot.now).find(", heat on, "), std::string::npos);
}

TEST(StreamSession, the_heat_test_counts_down) {
    Connected c;
    c.session.heatTest(3, c.now);
    EXPECT_EQ(c.session.heatText(c.now), "HEAT ON: test, 3 s left");
    c.session.tick(c.now += 1.2);
    // After 1.2 s of the 3 s, 1.8 s remain and are shown as 2 s.
    EXPECT_EQ(c.session.heatText(c.now), "HEAT ON: test, 2 s left");
    EXPECT_TRUE(c.session.busy());
}

// The session is built bare, not through Connected, because the opening exchange there would give
// it a position. The refusal comes from prepare, before anything is sent.
TEST(StreamSession, going_on_is_refused_without_the_wire_position) {
    MachineProfile profile = builtInMachine("grbl-mega-5x");
    StreamSession session(profile);
    const std::vector<ProgramLine> program = programLines(kProgram, profile);
    EXPECT_EQ(errorOf([&] { session.prepare(program, {.fromLine = 9}); }),
              "Where the wire stands is not known: a resume needs its position");
}

} // namespace
} // namespace korvex
