// Tests of the lines a streamer sends: comments, numbering, line limits, times and their errors.
#include "machine/program_lines.h"

#include "folder_test.h"
#include "machine/gcode_writer.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace korvex {
namespace {

// X Y U V, LinuxCNC's length rule, dwells in seconds, not streamed.
MachineProfile xyuv() {
    return builtInMachine("linuxcnc");
}

MachineProfile withRule(LengthRule rule) {
    MachineProfile p = xyuv();
    p.lengthRule = rule;
    return p;
}

std::string countText(std::size_t n) {
    return integerText(static_cast<std::int64_t>(n));
}

TEST(ProgramLines, DropsCommentsBlanksAndTapeMarkersKeepingFileLineNumbers) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<ProgramLine> lines;
    };
    const Case cases[] = {
        {"LF, CR LF and CR each end a line",
         "G21\r\nG90\rM5\nM2",
         {{"G21", 1, 0}, {"G90", 2, 0}, {"M5", 3, 0}, {"M2", 4, 0}}},
        {"comment-only and blank lines are not sent but keep their numbers",
         "(header)\n\n \t \n; note\nG21\n",
         {{"G21", 5, 0}}},
        {"a paren comment inside the line goes, the spaces around it stay",
         "G21 (units) G90 ; absolute",
         {{"G21  G90", 1, 0}}},
        {"a semicolon inside parentheses belongs to the paren comment",
         "(a ; b) M5 (c) ; d (e)",
         {{"M5", 1, 0}}},
        {"outer spaces and tabs go, case and inner spacing stay",
         " \tm3  s100\t ",
         {{"m3  s100", 1, 0}}},
        {"the tape marker lines go", "%\nG21\n%\n", {{"G21", 2, 0}}},
        {"an unclosed paren comment runs to the line's end",
         "M5 (open\nM2",
         {{"M5", 1, 0}, {"M2", 2, 0}}},
        {"nothing to send", "\n(only)\n;\n", {}},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programLines(c.program, xyuv()), c.lines);
    }
}

TEST(ProgramLines, RefusesLinesLongerThanTheControllerOrGrblsReceiveBufferTakes) {
    const auto named = [](const char* name) { return builtInMachine(name); };
    MachineProfile wideMarlin = named("marlin");
    wideMarlin.maxLineLength = 200; // Marlin waits for each line's ok: its rx_buffer does not count
    struct Case {
        const char* name;
        MachineProfile profile;
        std::size_t length; // of the line sent
        std::size_t limit;  // 0 when the line is taken
    };
    const Case cases[] = {
        {"fluidnc: a 128-byte buffer takes 127 and the line end", named("fluidnc"), 127, 0},
        {"fluidnc: one more does not fit the buffer", named("fluidnc"), 128, 127},
        {"grbl-mega-5x: the line limit is below its buffer", named("grbl-mega-5x"), 126, 0},
        {"grbl-mega-5x: one over the line limit", named("grbl-mega-5x"), 127, 126},
        {"grblhal: the line limit is below its buffer", named("grblhal"), 257, 256},
        {"marlin: its own line limit", named("marlin"), 81, 80},
        {"marlin: no receive buffer limit", wideMarlin, 150, 0},
        {"linuxcnc: its own line limit", named("linuxcnc"), 252, 251},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A dwell of 0 s written with as many zeros as the length needs, and a comment that
        // does not count.
        const std::string sent = "G4 P" + std::string(c.length - 4, '0');
        const std::string program = "G21\n\n" + sent + " (" + std::string(300, 'c') + ")\n";
        if (c.limit == 0) {
            EXPECT_EQ(programLines(program, c.profile),
                      (std::vector<ProgramLine>{{"G21", 1, 0}, {sent, 3, 0}}));
        } else {
            EXPECT_EQ(test::errorOf([&] { programLines(program, c.profile); }),
                      "Line 3 is " + countText(c.length) +
                          " characters long: the controller takes lines up to " +
                          countText(c.limit));
        }
    }
}

TEST(ProgramLines, TimesMovesAndDwellsByTheModalState) {
    MachineProfile ms = xyuv();
    ms.dwellUnit = DwellUnit::Milliseconds;
    struct Case {
        const char* name;
        MachineProfile profile;
        std::string program;
        std::vector<double> seconds; // of each line sent
    };
    const Case cases[] = {
        {"G93: F is the inverse of the move's minutes, whatever its length",
         xyuv(),
         "G93\nG1 X100 Y7 F2\nG1 X3 F0.5",
         {0, 30, 120}},
        {"G94 along X Y when they move, else along U V",
         withRule(LengthRule::XyzFirst),
         "G94\nG1 X3 Y4 U30 V40 F60\nG1 U6 V8",
         {0, 5, 40}},
        {"G94 along all four axes", withRule(LengthRule::AllAxes), "G1 X3 Y4 U12 F60", {13}},
        {"G94 along the longer tower's move",
         withRule(LengthRule::LongerPlane),
         "G1 X3 Y4 U6 V8 F120\nG1 X9 Y12 U9 V12",
         {5, 5}},
        {"G91 moves by the words, G90 back to positions",
         xyuv(),
         "G91 G1 X3 Y4 F60\nX3 Y4\nG90 X0 Y0",
         {5, 5, 10}},
        {"G0 at the travel feed, modal for a line of axis words",
         xyuv(),
         "G0 X30 Y40\nX60 Y80\nG1 X90 Y120 F300\nX120 Y160",
         {5, 5, 10, 10}},
        {"an axis that is not a wire end's does not count", xyuv(), "G1 X3 Y4 Z100 F60", {5}},
        {"G4 P in seconds", xyuv(), "G4 P2.5", {2.5}},
        {"G4 P in milliseconds", ms, "G4 P1500\nG4 S3", {1.5, 3}},
        {"codes that do not move take no time",
         xyuv(),
         "G21\nM3 S100\nG64 P0.05\nG94 F100\nM5",
         {0, 0, 0, 0, 0}},
        {"G92 names the current point without moving",
         xyuv(),
         "G1 X10 F60\nG92 X0\nG1 X3 Y4",
         {10, 0, 5}},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ProgramLine> lines = programLines(c.program, c.profile);
        ASSERT_EQ(lines.size(), c.seconds.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].text);
            EXPECT_NEAR(lines[i].seconds, c.seconds[i], 1e-12);
        }
    }
}

TEST(ProgramLines, NamesTheLineOfAMoveWithoutFeedOrABadNumber) {
    struct Case {
        const char* name;
        std::string program;
        std::string message;
    };
    const Case cases[] = {
        {"no F yet", "G21\nG1 X10", "Line 2: a move with no feed (F) cannot be timed"},
        {"F of zero", "G1 X10 F0", "Line 1: a move with no feed (F) cannot be timed"},
        {"a negative F", "G1 X10 F-5", "Line 1: a move with no feed (F) cannot be timed"},
        {"G93 needs F on every move", "G93\nG1 X1 F2\nG1 X2",
         "Line 3: a move with no feed (F) cannot be timed"},
        {"leaving G93 forgets its F", "G93 G1 X1 F2\nG94\nG1 X2",
         "Line 3: a move with no feed (F) cannot be timed"},
        {"a decimal comma", "(c)\nG1 X1,5 F60", "Line 2: \"1,5\" is not a number"},
        {"two points", "G1 X1.2.3 F60", "Line 1: \"1.2.3\" is not a number"},
        {"a letter without a number", "G1 X F60", "Line 1: \"X\" is not a number"},
        {"a parameter", "G1 X#1 F60", "Line 1: \"#1\" is not a number"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::errorOf([&] { programLines(c.program, xyuv()); }), c.message);
    }
}

class ProgramLinesFile : public test::FolderTest {};

TEST_F(ProgramLinesFile, NamesTheFileInItsErrors) {
    EXPECT_EQ(test::errorOf([&] { readProgramLines(path("none.ngc"), xyuv()); }),
              path("none.ngc") + ": File not found");
    const std::string bad = file("bad.ngc", "G21\r\nG1 X1 Y2\n");
    EXPECT_EQ(test::errorOf([&] { readProgramLines(bad, xyuv()); }),
              bad + ": Line 2: a move with no feed (F) cannot be timed");
}

// The line reader hands a line this long over in pieces: the comment still goes whole, and
// a line left too long is measured whole.
TEST_F(ProgramLinesFile, StripsAndMeasuresLinesLongerThanTheReaderHoldsAtOnce) {
    const std::string comment = "(" + std::string(300'000, 'c') + ")";
    const std::string ok = file("ok.ngc", "G21\nM3 S100 " + comment + " \nM5\n");
    EXPECT_EQ(readProgramLines(ok, xyuv()),
              (std::vector<ProgramLine>{{"G21", 1, 0}, {"M3 S100", 2, 0}, {"M5", 3, 0}}));
    const std::string longLine = file("long.ngc", "G21\nG4 P" + std::string(300'000, '0') + "\n");
    EXPECT_EQ(test::errorOf([&] { readProgramLines(longLine, xyuv()); }),
              longLine +
                  ": Line 2 is 300004 characters long: the controller takes lines up to 251");
}

// The writer's own programs timed back: the cutting time of its summary, the preheat dwell and
// the approach, which starts at the origin.
TEST_F(ProgramLinesFile, TimesTheWritersProgramsAsTheirSummaryForEveryBuiltInProfile) {
    const TVertexArray toolpath = {
        {0, 30, 40, 0, 0},              // the approach: 50 along every rule, 5 s at 600 per minute
        {10, 130, 40, 0, 0},            // one tower alone
        {4, 130, 140, 100, 100},        // both
        {3, 130, 140, 100, 100},        // a step that only waits: a dwell
        {0, 160, 180, 100, 100},        // no time: cut at top speed
        {0.1, 260, 180, 120, 150},      // too fast: slowed
        {20, 260.01, 180, 120, 150},    // slow enough for LinuxCNC's inverse-time floor
        {20, 260.01, 180, 120.01, 150}, // the same on the D tower alone
        {6, 200, 100, 60, 40},          // the park is 50 from here on every rule
    };
    const std::vector<std::string> names = builtInMachineNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        for (const bool parks : {false, true}) {
            SCOPED_TRACE(name + (parks ? " with a park" : ""));
            MachineProfile profile = builtInMachine(name);
            // 50 from the last step along every rule: another 5 s at the travel feed.
            if (parks)
                profile.park = {170, 60, 60, 40};
            const std::string program = path(name + ".ngc");
            const GcodeSummary summary = writeGcode(program, toolpath, profile, {"t.cut"});
            const std::vector<ProgramLine> lines = readProgramLines(program, profile);
            const double sum =
                std::accumulate(lines.begin(), lines.end(), 0.0,
                                [](double s, const ProgramLine& l) { return s + l.seconds; });
            const double travel = parks ? 10 : 5;
            EXPECT_NEAR(sum, summary.totalTime + profile.preheat + travel, 1e-9);
            // Every written step, the travel moves and the preheat dwell take time; nothing
            // else does.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const ProgramLine& l) { return l.seconds > 0; }),
                      static_cast<std::ptrdiff_t>(summary.moves + (parks ? 3 : 2)));
        }
    }
}

} // namespace
} // namespace korvex
