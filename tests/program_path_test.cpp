// Tests of the program's modal state and the wire's position line by line.
#include "machine/program_path.h"

#include "machine/gcode_writer.h"
#include "square_cut.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::squareCut;

// The cut goes through the G-code writer and the text is split into lines again, so the tests that
// use this follow the writer's real output rather than a copy of it kept here.
std::vector<ProgramLine> written(const MachineProfile& p) {
    return programLines(gcodeProgram(squareCut(), p, {}).text, p);
}

// The number is searched for among the program's lines, not used as an index; the match's index is
// then used in path, so the two vectors must run in parallel. The result refers into path itself,
// which checkStates relies on, and it is valid only as long as path is. A number that is not found
// throws, which fails the test.
const PathLine& lineNumbered(const std::vector<ProgramLine>& program,
                             const std::vector<PathLine>& path, std::size_t number) {
    for (std::size_t i = 0; i < program.size(); ++i)
        if (program[i].number == number)
            return path[i];
    throw std::logic_error("no such line");
}

struct StateCase {
    const char* name;
    std::size_t line; // the file line whose state before it is checked
    const char* text; // the line's own text, so the table shows what it reads
    bool inverseTime;
    // The feed per minute in effect, 0 where there is none. An F given in inverse time does not
    // count.
    double feed;
    bool heatOn;
    std::string heatOnText, preheatText;
    // Whether all four axes have been given; checkStates compares the position only if so.
    bool known;
    AxisPosition at;
};

void checkStates(const MachineProfile& p, const std::vector<StateCase>& cases) {
    const std::vector<ProgramLine> program = written(p);
    const std::vector<PathLine> path = programPath(program, p);
    // lineNumbered indexes path by a position in program without a bounds check, so unequal sizes
    // have to stop the test here.
    ASSERT_EQ(path.size(), program.size());
    ASSERT_FALSE(cases.empty());
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PathLine& l = lineNumbered(program, path, c.line);
        // l refers to an element of path, so its distance from the first element is also the index
        // of its ProgramLine.
        const std::size_t i = static_cast<std::size_t>(&l - path.data());
        // Ties the table to the writer's output: if the writer adds or drops a line, the case
        // fails here by its text and not only by a puzzling state.
        EXPECT_EQ(program[i].text, c.text);
        EXPECT_EQ(l.before.units, Units::Millimetres);
        EXPECT_FALSE(l.before.incremental);
        EXPECT_EQ(l.before.inverseTime, c.inverseTime);
        EXPECT_EQ(l.before.feed, c.feed);
        EXPECT_EQ(l.before.heatOn, c.heatOn);
        EXPECT_EQ(l.before.heatOnText, c.heatOnText);
        EXPECT_EQ(l.before.preheatText, c.preheatText);
        EXPECT_EQ(l.before.known(), c.known);
        // An unknown position has no value worth comparing; the case for it leaves its position
        // empty.
        if (c.known) {
            EXPECT_EQ(l.before.at, c.at);
        }
        EXPECT_TRUE(l.unfollowable.empty());
    }
}

TEST(ProgramPath, FollowsTheStateOfAGrblProgramKorvexWrites) {
    checkStates(
        builtInMachine("grbl-mega-5x"),
        {
            {"the approach's start is not known",
             8,
             "G1 X10 Y10 Z20 A10 F600",
             false,
             0,
             false,
             "",
             "",
             false,
             {}},
            {"the approach sets every axis and the feed",
             9,
             "M3 S1000",
             false,
             600,
             false,
             "",
             "",
             true,
             {10, 10, 20, 10}},
            {"the preheat follows the heat on",
             11,
             "G93",
             false,
             600,
             true,
             "M3 S1000",
             "G4 P2",
             true,
             {10, 10, 20, 10}},
            {"in the cut: inverse time, the last move's end",
             14,
             "G1 X10 Y30 Z20 A30 F30",
             true,
             600,
             true,
             "M3 S1000",
             "G4 P2",
             true,
             {30, 30, 40, 30}},
            {"after the heat off", 17, "G94", true, 600, false, "", "", true, {10, 10, 20, 10}},
            {"leaving inverse time forgets F",
             18,
             "M2",
             false,
             0,
             false,
             "",
             "",
             true,
             {10, 10, 20, 10}},
        });
}

TEST(ProgramPath, FollowsTheStateOfAMarlinProgramKorvexWrites) {
    checkStates(
        builtInMachine("marlin"),
        {
            {"the heat on follows the approach",
             8,
             "M3 S255",
             false,
             600,
             false,
             "",
             "",
             true,
             {10, 10, 20, 10}},
            {"the preheat in milliseconds",
             10,
             "G1 X30 Y10 U40 V10 F600",
             false,
             600,
             true,
             "M3 S255",
             "G4 P2000",
             true,
             {10, 10, 20, 10}},
            {"each move's F is modal",
             12,
             "G1 X10 Y30 U20 V30 F600",
             false,
             300,
             true,
             "M3 S255",
             "G4 P2000",
             true,
             {30, 30, 40, 30}},
            {"the end", 14, "M5", false, 400, true, "M3 S255", "G4 P2000", true, {10, 10, 20, 10}},
        });
}

TEST(ProgramPath, ReadsUnitsDistanceModesLineNumbersAndChecksums) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    // By hand: the program's lines reader refuses a checksum, which a streamer adds itself.
    std::vector<ProgramLine> program;
    for (const char* text : {"G21 G90", "G1 X1 Y2 Z3 F100", "G1 A4", "G91 G1 X1 Y-1",
                             "N5 G20 G90 X1*71", "S300", "M3", "G4 P1", "G4 P1.5", "G21 G1 X0"})
        program.push_back({text, program.size() + 1, 0});
    const std::vector<PathLine> path = programPath(program, p);
    struct Case {
        const char* name;
        std::size_t line;
        Units units;
        bool incremental, known;
        AxisPosition at;
        std::string heatOnText, preheatText;
    };
    const Case cases[] = {
        {"A not yet given", 3, Units::Millimetres, false, false, {1, 2, 3, 0}, "", ""},
        {"every axis given", 4, Units::Millimetres, false, true, {1, 2, 3, 4}, "", ""},
        {"an incremental move adds", 5, Units::Millimetres, true, true, {2, 1, 3, 4}, "", ""},
        {"inches are held in the profile's millimetres; N and * are no words",
         6,
         Units::Inches,
         false,
         true,
         {25.4, 1, 3, 4},
         "",
         ""},
        {"M3 without S is resent with the S in effect",
         8,
         Units::Inches,
         false,
         true,
         {25.4, 1, 3, 4},
         "M3 S300",
         ""},
        {"the last dwell before the next move is the preheat",
         10,
         Units::Inches,
         false,
         true,
         {25.4, 1, 3, 4},
         "M3 S300",
         "G4 P1.5"},
    };
    ASSERT_EQ(path.size(), 10u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathState& s = lineNumbered(program, path, c.line).before;
        EXPECT_EQ(s.units, c.units);
        EXPECT_EQ(s.incremental, c.incremental);
        EXPECT_EQ(s.known(), c.known);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(s.at[k], c.at[k], 1e-12) << k;
        EXPECT_EQ(s.heatOnText, c.heatOnText);
        EXPECT_EQ(s.preheatText, c.preheatText);
    }
}

TEST(ProgramPath, MarksLinesAResumeCannotFollow) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    struct Case {
        const char* line;
        std::string message; // for the line as line 2
    };
    const Case cases[] = {
        {"G2 X1 Y1 I1 J0", "Line 2 (G2 X1 Y1 I1 J0): an arc; a resume cannot follow it"},
        {"G03 X1 Y1 R1", "Line 2 (G03 X1 Y1 R1): an arc; a resume cannot follow it"},
        {"G92 X0 Y0", "Line 2 (G92 X0 Y0): sets the position (G92); a resume cannot follow it"},
        {"G10 L20 P1 X0", "Line 2 (G10 L20 P1 X0): sets offsets (G10); a resume cannot follow it"},
        {"G28", "Line 2 (G28): goes to a stored position (G28); a resume cannot follow it"},
        {"G53 G0 X0", "Line 2 (G53 G0 X0): moves in machine coordinates (G53); a resume cannot "
                      "follow it"},
        {"G55", "Line 2 (G55): changes the work coordinates (G55); a resume cannot follow it"},
        {"G38.2 Z-5 F10", "Line 2 (G38.2 Z-5 F10): probes (G38.2); a resume cannot follow it"},
        {"G81 Z-1 R1", "Line 2 (G81 Z-1 R1): a canned cycle (G81); a resume cannot follow it"},
        {"G7", "Line 2 (G7): an unknown G code (G7); a resume cannot follow it"},
        {"M6 T1", "Line 2 (M6 T1): an unknown M code (M6) that may move; a resume cannot "
                  "follow it"},
        {"$H", "Line 2 ($H): a system command; a resume cannot follow it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<ProgramLine> program =
            programLines(std::string("G1 X1 Y2 Z3 A4 F100\n") + c.line + "\nG1 X5\n", p);
        const std::vector<PathLine> path = programPath(program, p);
        ASSERT_EQ(path.size(), 3u);
        EXPECT_EQ(unfollowableText(program[1], path[1]), c.message);
        // Even a line that does move the wire, such as an arc, is not counted as a move, because
        // its end is not followed.
        EXPECT_FALSE(path[1].moves);
        EXPECT_FALSE(path[2].before.known()) << "the wire may stand anywhere after it";
    }
    // Lines it follows are not marked.
    for (const char* line : {"G17 G21 G40 G49 G54 G61 G64 G80 G90 G94", "M3 S100", "M5", "M8", "M9",
                             "M0", "M400", "M84", "M154 S1", "M2"}) {
        SCOPED_TRACE(line);
        // The line is the whole program here, so front() is its own entry.
        const std::vector<ProgramLine> program = programLines(line, p);
        EXPECT_EQ(programPath(program, p).front().unfollowable, "");
    }
}

} // namespace
} // namespace korvex
