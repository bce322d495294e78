// Tests of resuming a stopped cut from a line, where the wire stands, and the dry run.
#include "machine/resume_plan.h"

#include "machine/gcode_writer.h"
#include "model/number_text.h"
#include "square_cut.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

// squareCut: the approach to (10,10 | 20,10), then four moves round a square.
// grbl-mega-5x: lines 12 to 15 are the moves, 9 the heat on, 10 the preheat, 16 the heat off.
// Marlin: lines 10 to 13, heat on at 8, preheat at 9, heat off at 14.
using test::squareCut;

// Writes the cut as G-code for the machine and reads that text back with the same profile, so the
// expected lines carry the reader's own numbers and seconds rather than copies typed into the
// tests.
std::vector<ProgramLine> written(const TVertexArray& t, const MachineProfile& p) {
    return programLines(gcodeProgram(t, p, {}).text, p);
}

// Returns its argument unchanged. It turns a braced list into a vector, because a braced list
// cannot itself be an operand of the + below.
std::vector<ProgramLine> added(std::vector<ProgramLine> lines) {
    return lines;
}

std::vector<ProgramLine> from(const std::vector<ProgramLine>& program, std::size_t number) {
    std::vector<ProgramLine> rest;
    for (const ProgramLine& l : program)
        if (l.number >= number)
            rest.push_back(l);
    return rest;
}

// Text and number must match exactly; seconds are computed values, so they get a tolerance. The
// size check comes first because the loop indexes both vectors by one counter. A failed ASSERT
// leaves only this helper, so the calling test goes on to its own checks.
void expectLines(const std::vector<ProgramLine>& actual, const std::vector<ProgramLine>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Adds the index to a failure message, which would otherwise not tell which line of the
        // plan differs.
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].text, expected[i].text);
        EXPECT_EQ(actual[i].number, expected[i].number);
        EXPECT_NEAR(actual[i].seconds, expected[i].seconds, 1e-12);
    }
}

// Joins the lines a plan adds to the rest of the program. The first operand is taken by value, so
// appending leaves the caller's vector as it was.
std::vector<ProgramLine> operator+(std::vector<ProgramLine> a, const std::vector<ProgramLine>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ResumePlan, GoesBackAlongTheCutInInverseTimeOnGrbl) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    const std::vector<ProgramLine> program = written(squareCut(), p);
    // Stopped a quarter into line 14 (from 30,30 to 10,30 in 2 s).
    const ResumePlan plan = resumePlan(program, p, 13, AxisPosition{25, 30, 35, 30});
    // Lines the plan adds have number 0, which sets them apart from the program's own lines; those
    // keep their numbers.
    expectLines(plan.lines, added({{"G21", 0, 0},
                                   {"G90", 0, 0},
                                   {"G93", 0, 0},
                                   {"M3 S1000", 0, 0},
                                   {"G4 P2", 0, 2},
                                   {"G1 X30 Y30 Z40 A30 F120", 0, 0.5},
                                   {"G1 X30 Y10 Z40 A10 F15", 0, 4}}) +
                                from(program, 13));
    EXPECT_EQ(plan.restFrom, 7u);
    EXPECT_EQ(plan.stoodOn, 14u);
    EXPECT_EQ(plan.steps,
              (std::vector<std::string>{
                  "Sets millimetres, absolute positions, inverse-time feed: G21, G90, G93",
                  "Turns the heat on as the program does: M3 S1000, and waits 2 s for the wire "
                  "to heat: G4 P2",
                  "Takes the wire along the program's path at the cutting speed, from where it "
                  "stands on line 14 to the start of line 13: 2 moves, 4.5 s",
                  "Sends the program from line 13 to its end: 6 lines, 9 s"}));
}

// The same stop as on grbl, with the feed in mm per minute: 5 mm in 0.5 s gives F600 and 20 mm in
// 4 s gives F300. The dwell is P2000 here against P2 there, and both count as 2 s.
TEST(ResumePlan, GoesBackAlongTheCutFeedPerMinuteOnMarlin) {
    const MachineProfile p = builtInMachine("marlin");
    const std::vector<ProgramLine> program = written(squareCut(), p);
    const ResumePlan plan = resumePlan(program, p, 11, AxisPosition{25, 30, 35, 30});
    // Marlin has no G93 or G94, and line 11 has its own F.
    expectLines(plan.lines, added({{"G21", 0, 0},
                                   {"G90", 0, 0},
                                   {"M3 S255", 0, 0},
                                   {"G4 P2000", 0, 2},
                                   {"G1 X30 Y30 U40 V30 F600", 0, 0.5},
                                   {"G1 X30 Y10 U40 V10 F300", 0, 4}}) +
                                from(program, 11));
    // One less than on grbl, since no feed mode line is added.
    EXPECT_EQ(plan.restFrom, 6u);
    EXPECT_EQ(plan.stoodOn, 12u);
}

TEST(ResumePlan, RestoresTheModesAndTheModalFeedTheLineReliesOn) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    const std::vector<ProgramLine> program = programLines("G21\n"
                                                          "G90 G94\n"
                                                          "G1 X0 Y0 Z0 A0 F600\n"
                                                          "M3 S1000\n"
                                                          "G4 P1\n"
                                                          "G91 G1 X10 F300\n"
                                                          "G1 Y10\n"
                                                          "M5\n"
                                                          "G90 G0 X0 Y0\n",
                                                          p);
    const ResumePlan plan = resumePlan(program, p, 7, AxisPosition{10, 5, 0, 0});
    expectLines(plan.lines, added({{"G21", 0, 0},
                                   {"G90", 0, 0},
                                   {"G93", 0, 0},
                                   {"M3 S1000", 0, 0},
                                   {"G4 P1", 0, 1},
                                   {"G1 X10 Y0 Z0 A0 F60", 0, 1},
                                   {"G91", 0, 0},
                                   {"G94", 0, 0},
                                   {"G1 F300", 0, 0}}) +
                                from(program, 7));
    // The step for the restored modes comes between the way back and the sending of the rest.
    EXPECT_EQ(plan.steps.at(3), "Sets the modes line 7 expects: G91, G94, G1 F300");
}

TEST(ResumePlan, GoesOnAtTheNextLineWhenTheWireStandsAtTheEndOfItsMove) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    const std::vector<ProgramLine> program = written(squareCut(), p);
    // The end of line 13 is the start of line 14: the earlier line is where the wire stands.
    const ResumePlan plan = resumePlan(program, p, 14, AxisPosition{30, 30, 40, 30});
    EXPECT_EQ(plan.stoodOn, 13u);
    expectLines(
        plan.lines,
        added({{"G21", 0, 0}, {"G90", 0, 0}, {"G93", 0, 0}, {"M3 S1000", 0, 0}, {"G4 P2", 0, 2}}) +
            from(program, 14));
    EXPECT_EQ(plan.steps.at(2), "The wire stands at the start of line 14: no move back");
}

// A path whose moves have different lengths and times, so that the shares differ.
TVertexArray curvedCut() {
    // The first value of a vertex is the move's time, followed by the two towers' points. Times
    // run from 0.5 to 0.8 s.
    TVertexArray t;
    t.push_back({0, 100, 100, 150, 100});
    // The angle ends at 6 rad, short of a full turn (about 6.28), so the curve does not come back
    // to its start. The towers follow ellipses of different size, so their travel differs in each
    // move.
    for (int i = 1; i <= 40; ++i) {
        const double a = 0.15 * i;
        t.push_back({0.5 + 0.05 * (i % 7), 100 + 40 * std::sin(a), 100 + 25 * (1 - std::cos(a)),
                     150 + 30 * std::sin(a), 100 + 20 * (1 - std::cos(a))});
    }
    return t;
}

// Checks the way back in two ways: its total time against the program's own seconds over the same
// stretch, and each move's claimed seconds against what the reader makes of its text.
TEST(ResumePlan, TheWayBackTakesTheProgramsTimeOverTheStretch) {
    struct Stop {
        std::size_t move; // index among the program's cutting moves
        double share;
        std::size_t back; // moves back from it to line N
    };
    // The first stop goes back within its own move only; the last one stands just inside the final
    // move and goes back over 20 whole moves as well.
    const Stop stops[] = {{5, 0.5, 0}, {12, 0.3, 4}, {30, 0.9, 11}, {39, 0.05, 20}};
    for (const char* machine : {"grbl-mega-5x", "marlin"}) {
        const MachineProfile p = builtInMachine(machine);
        const std::vector<ProgramLine> program = written(curvedCut(), p);
        const std::vector<PathLine> path = programPath(program, p);
        // Indexes into the path that serve for the program too: the two vectors run in parallel,
        // one path entry for each program line.
        std::vector<std::size_t> cuts;
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i].moves && path[i].before.heatOn)
                cuts.push_back(i);
        // The stops index up to move 39, so a shorter list must end the test here.
        ASSERT_EQ(cuts.size(), 40u);
        for (const Stop& s : stops) {
            SCOPED_TRACE(std::string(machine) + " move " + std::to_string(s.move));
            const std::size_t on = cuts[s.move], n = cuts[s.move - s.back];
            AxisPosition at;
            // All four axes take the same share of the move, which puts both towers on the path at
            // the same moment.
            for (std::size_t k = 0; k < 4; ++k)
                at[k] = path[on].before.at[k] + s.share * (path[on].to[k] - path[on].before.at[k]);
            // For the stop {12, 0.3, 4} this is 0.3 of move 12's time plus the full times of moves
            // 8 to 11.
            double expected = s.share * program[on].seconds;
            for (std::size_t i = n; i < on; ++i)
                expected += program[i].seconds;
            const ResumePlan plan = resumePlan(program, p, program[n].number, at);
            EXPECT_EQ(plan.stoodOn, program[on].number);
            // The plan's moves, timed afresh by the program reader from where the wire stands.
            std::string text = "G1";
            // Puts the reader where the wire stands, so that the first move back is measured from
            // there. Twelve decimals keep the rounding well below the relative tolerance of 1e-9.
            for (std::size_t k = 0; k < 4; ++k)
                text += std::string(" ") + p.axes[k] + fixedText(at[k], 12);
            text += " F1\n";
            // Without this the reader would take the F of the plan's moves as mm per minute. The
            // plan's own mode lines are not copied, since only its G1 lines are collected.
            if (p.feedMode == FeedMode::InverseTime)
                text += "G93\n";
            double total = 0;
            std::vector<double> own;
            // Stops at restFrom, because the program's own G1 lines follow it. A rfind() from
            // position 0 only matches at the start of the text.
            for (std::size_t i = 0; i < plan.restFrom; ++i)
                if (plan.lines[i].text.rfind("G1 ", 0) == 0) {
                    text += plan.lines[i].text + "\n";
                    own.push_back(plan.lines[i].seconds);
                    total += plan.lines[i].seconds;
                }
            // The whole moves, plus the part of the move the wire stands in.
            EXPECT_EQ(own.size(), s.back + 1);
            EXPECT_NEAR(total, expected, 1e-9 * expected);
            const std::vector<ProgramLine> timed = programLines(text, p);
            // The plan's moves are the last lines of the text, so counting from the end skips the
            // positioning line and any G93.
            const std::size_t first = timed.size() - own.size();
            ASSERT_GE(first, 1u);
            for (std::size_t i = 0; i < own.size(); ++i)
                EXPECT_NEAR(timed[first + i].seconds, own[i], 1e-9 * own[i]) << i;
        }
    }
}

// Both towers are at the same share of a move at any moment, so one share must serve both. The
// best share is the one where the farther tower is nearest.
TEST(ResumePlan, TheWiresDistanceFromAMoveIsTheFartherTowersAtOneShare) {
    struct Case {
        const char* name;
        AxisPosition at;
        double share, distance;
    };
    // The move from (0,0 | 0,0) to (10,0 | 10,0).
    const Case cases[] = {
        {"both towers beside the same point", {4, 1, 4, 2}, 0.4, 2},
        {"the towers nearest at different shares: where their distances cross",
         {2, 1, 8, 1},
         0.5,
         std::sqrt(10.0)},
        {"before the start", {-3, 0, -4, 0}, 0, 4},
        {"past the end", {12, 0, 11, 0}, 1, 2},
    };
    // In the crossing case the towers alone would choose shares 0.2 and 0.8; at 0.5 each is 3 mm
    // along and 1 mm aside, so sqrt(10). Beyond an end the share stays at 0 or 1: at the start the
    // towers are 3 and 4 mm off, and 4 counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NearestOnMove n = nearestOnMove({0, 0, 0, 0}, {10, 0, 10, 0}, c.at);
        EXPECT_NEAR(n.share, c.share, 1e-12);
        EXPECT_NEAR(n.distance, c.distance, 1e-12);
    }
}

// Each message has to name the line or distance at fault and, where there is one, the line to use
// instead, so the whole text is compared.
TEST(ResumePlan, RefusesWithTheReason) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    const std::vector<ProgramLine> program = written(squareCut(), p);
    struct Case {
        const char* name;
        std::size_t line;
        // Empty when the wire's position is not known.
        std::optional<AxisPosition> wire;
        // Empty for the default, which the expected messages give as 1 mm.
        std::optional<double> tolerance;
        std::string message;
    };
    const AxisPosition onLine14{25, 30, 35, 30};
    const Case cases[] = {
        {"the wire's position is not known", 13, std::nullopt, std::nullopt,
         "Where the wire stands is not known: a resume needs its position"},
        {"off the path", 13, AxisPosition{25, 35, 35, 35}, std::nullopt,
         "The wire stands 5 mm off the program's path, more than 1 mm: a resume cannot tell "
         "where it stopped"},
        {"one tower off the path is the wire off it", 13, AxisPosition{25, 30, 35, 31.5},
         std::nullopt,
         "The wire stands 1.5 mm off the program's path, more than 1 mm: a resume cannot tell "
         "where it stopped"},
        {"off the path by more than the tolerance given", 13, AxisPosition{25, 30.5, 35, 30.5},
         0.25,
         "The wire stands 0.5 mm off the program's path, more than 0.25 mm: a resume cannot "
         "tell where it stopped"},
        {"in the approach", 10, onLine14, std::nullopt,
         "Line 10 is in the approach, before the cut's first move with the heat on (line 12): "
         "send the program from its start instead"},
        {"after the heat off", 17, onLine14, std::nullopt,
         "Line 17 comes after the heat is turned off (line 16): there is no cut left to go on "
         "with"},
        {"a comment line", 4, onLine14, std::nullopt,
         "Line 4 is a comment or a blank line, not one the program sends: the next is line 5"},
        {"past the end", 19, onLine14, std::nullopt,
         "Line 19 is past the program's end: its last line is 18"},
        {"ahead of the wire", 15, AxisPosition{30, 20, 40, 20}, std::nullopt,
         "Line 15 lies ahead of the wire, which stands on line 13: it would cut forward through "
         "uncut foam to reach it; continue from line 13 or an earlier line"},
        {"the next line while the wire is inside its move", 14, AxisPosition{30, 20, 40, 20},
         std::nullopt,
         "Line 14 lies ahead of the wire, which stands on line 13: it would cut forward through "
         "uncut foam to reach it; continue from line 13 or an earlier line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // errorOf() gives the thrown message, so a plan made where a refusal is due shows up as a
        // difference in text.
        EXPECT_EQ(errorOf([&] { resumePlan(program, p, c.line, c.wire, c.tolerance); }), c.message);
    }
}

TEST(ResumePlan, RefusesToGoOnPastALineThePathCannotFollow) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    const std::vector<ProgramLine> program = programLines("G21 G90\n"
                                                          "G1 X0 Y0 Z0 A0 F600\n"
                                                          "M3 S1000\n"
                                                          "G1 X10 F300\n"
                                                          "G2 X20 Y0 I5 J0\n"
                                                          "G1 X20 Y0 Z0 A0\n"
                                                          "G1 X30\n"
                                                          "M5\n",
                                                          p);
    EXPECT_EQ(errorOf([&] {
                  resumePlan(program, p, 7, AxisPosition{25, 0, 0, 0});
              }),
              "Line 5 (G2 X20 Y0 I5 J0): an arc; a resume cannot follow it");
    // Before it, the path is followed.
    EXPECT_EQ(resumePlan(program, p, 4, AxisPosition{5, 0, 0, 0}).stoodOn, 4u);
}

TEST(ResumePlan, WhereThePathPassesNearItselfTheWireStandsOnTheEarlierPass) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    struct Case {
        const char* name;
        const char* returnY; // the return pass runs this far above the first
        AxisPosition wire;
        // Empty when the wire stands on no line of the path.
        std::optional<std::size_t> line;
    };
    const Case cases[] = {
        {"on the return, the first pass within 0.05 mm", "0.03", {10, 0.03, 10, 0.03}, 7},
        {"on the return, the first pass farther", "0.08", {10, 0.08, 10, 0.08}, 10},
        {"between the passes", "0.08", {10, 0.04, 10, 0.04}, 7},
        {"one tower off by less than the tolerance", "0.08", {10, 0.08, 10, 0.9}, 10},
        {"one tower off by more", "0.08", {10, 0.08, 10, 1.2}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string y = c.returnY;
        const std::vector<ProgramLine> program = programLines("G21\nG90\n"
                                                              "G1 X0 Y0 Z0 A0 F600\n"
                                                              "M3 S1000\nG4 P2\nG93\n"
                                                              "G1 X20 Y0 Z20 A0 F30\n"
                                                              "G1 X20 Y5 Z20 A5 F60\n"
                                                              "G1 X20 Y" +
                                                                  y + " Z20 A" + y +
                                                                  " F60\n"
                                                                  "G1 X0 Y" +
                                                                  y + " Z0 A" + y +
                                                                  " F30\n"
                                                                  "M5\n",
                                                              p);
        EXPECT_EQ(standingLine(program, p, c.wire), c.line);
    }
    // An unknown position gives no line here, whereas resumePlan() refuses it with an error.
    EXPECT_EQ(standingLine(written(squareCut(), p), p, std::nullopt), std::nullopt);
}

TEST(DryRun, LeavesOutTheHeatLinesAndNothingElse) {
    struct Case {
        const char* machine;
        std::vector<std::size_t> heatLines;
    };
    const Case cases[] = {{"grbl-mega-5x", {9, 16}}, {"marlin", {8, 14}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        const MachineProfile p = builtInMachine(c.machine);
        const std::vector<ProgramLine> program = written(squareCut(), p);
        std::vector<ProgramLine> expected;
        for (const ProgramLine& l : program)
            if (std::find(c.heatLines.begin(), c.heatLines.end(), l.number) == c.heatLines.end())
                expected.push_back(l);
        // Compares whole lines, so those kept must still have their numbers from the full program
        // and not be counted anew.
        EXPECT_EQ(dryRunLines(program, p), expected);
    }
}

// A line that only turns the heat on or off is dropped, M4 and lower case included. M5 beside
// other words stays in its line, but M3 beside a move refuses the whole program, since dropping
// that line would lose the move.
TEST(DryRun, KeepsTheProgramsEndAndRefusesHeatOnBesideOtherWords) {
    const MachineProfile p = builtInMachine("grbl-mega-5x");
    struct Case {
        const char* program;
        std::vector<std::string> kept; // empty: refused with `message`
        std::string message;
    };
    const Case cases[] = {
        {"M3\nG4 P1\nG1 X1 F10\nM5\nM2", {"G4 P1", "G1 X1 F10", "M2"}, ""},
        {"m4 s500\nM30", {"M30"}, ""},
        {"G1 X1 F10 M5\nM2", {"G1 X1 F10 M5", "M2"}, ""},
        {"G1 X0 F10\nM3 S1000\nG1 X10 M3",
         {},
         "Line 3 (G1 X10 M3): turns the heat on beside other words; a dry run cannot leave it "
         "out without changing the rest of the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<ProgramLine> program = programLines(c.program, p);
        // An empty list can mark a refusal because each accepted case keeps at least one line.
        if (c.kept.empty()) {
            EXPECT_EQ(errorOf([&] { dryRunLines(program, p); }), c.message);
            // The call below would throw again for a refused program, this time outside errorOf().
            continue;
        }
        std::vector<std::string> kept;
        for (const ProgramLine& l : dryRunLines(program, p))
            kept.push_back(l.text);
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
} // namespace korvex
