// Tests of reading G-code programs into toolpaths and of the report on them.
#include "machine/program_reader.h"
#include "machine/program_report.h"

#include "folder_test.h"
#include "machine/gcode_writer.h"
#include "model/number_text.h"
#include "python_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvex {
namespace {

// A short cut of moves on both towers, a taper, a pause, and moves on one tower alone; every
// step within the built-in machines' speeds and travel.
TVertexArray sampleCut() {
    // A vertex holds the step's time, then the G tower's X and Y, then the D tower's. The first
    // one is only the starting point, so its time is 0.
    TVertexArray t{{0, 10, 20, 12, 21}};
    t.push_back({2, 30, 20, 30, 22});
    t.push_back({1.5, 30.25, 35.125, 31, 35});
    // Repeating the last positions makes a step in which only time passes; the round trip has to
    // keep it as a step of its own.
    t.push_back({0.75, t.back().XG, t.back().YG, t.back().XD, t.back().YD}); // a pause
    t.push_back({3, 10.5, 35.125, 31, 35});                                  // the G tower alone
    t.push_back({2.5, 10.5, 35.125, 12.5, 21});                              // the D tower alone
    t.push_back({0.5, 10.5, 36, 12.5, 21.75});
    return t;
}

// Writer and reader get the same profile, so if they disagree on a machine's axis letters, dwell
// units or feed rule, it shows here as a wrong position or time.
TEST(ReadProgram, every_written_program_reads_back_to_its_toolpath) {
    const TVertexArray cut = sampleCut();
    const std::vector<std::string> machines = builtInMachineNames();
    ASSERT_FALSE(machines.empty());
    for (const std::string& name : machines) {
        SCOPED_TRACE(name);
        const MachineProfile p = builtInMachine(name);
        const GcodeProgram g = gcodeProgram(cut, p, {"cut.cut"});
        const ReadProgram r = readProgram(g.text, "cut.ngc", p);
        // lineOf and heatOn are read below with the toolpath's index, so all three must be of one
        // length.
        ASSERT_EQ(r.toolpath.size(), r.lineOf.size());
        ASSERT_EQ(r.toolpath.size(), r.heatOn.size());
        // The origin, the approach to the cut's start, the preheat, the cut, the park.
        const std::size_t preheat = p.preheat > 0 ? 1 : 0;
        // Step 0 is the origin and step 1 the approach, which already ends at the cut's first
        // point. A preheat dwells there as step 2. So the cut's vertex i is step 1 + i without a
        // preheat and step 2 + i with one.
        const std::size_t first = 1 + preheat; // the read step at the cut's start
        ASSERT_EQ(r.toolpath.size(), first + cut.size() + (p.park.empty() ? 0 : 1));
        // Half of the last decimal written, taken from machine units back to drawing units, with
        // 1e-12 for floating-point error. With 3 decimals and a scale of 1 this is 0.0005.
        const double tol = 0.5 * std::pow(10.0, -p.decimals) / p.scale + 1e-12;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            SCOPED_TRACE(i);
            const TVertex& want = cut[i];
            const TVertex& got = r.toolpath[first + i];
            EXPECT_NEAR(got.XG, want.XG, tol);
            EXPECT_NEAR(got.YG, want.YG, tol);
            EXPECT_NEAR(got.XD, want.XD, tol);
            EXPECT_NEAR(got.YD, want.YD, tol);
            // The read step at the cut's first point is the approach or the preheat, so its time
            // and heat are not the cut's; they are checked after the loop.
            if (i > 0) {
                EXPECT_NEAR(got.T, want.T, 1e-6 * want.T);
                EXPECT_TRUE(r.heatOn[first + i]);
            }
        }
        // The approach at the travel feed, from where the program starts.
        EXPECT_FALSE(r.heatOn[1]);
        EXPECT_GT(r.toolpath[1].T, 0);
        if (preheat) {
            const TVertex& d = r.toolpath[2];
            EXPECT_TRUE(r.heatOn[2]);
            EXPECT_NEAR(d.T, p.preheat, 1e-6 * p.preheat);
            // A dwell must leave the position exactly as the approach left it, hence no tolerance.
            EXPECT_EQ(d.XG, r.toolpath[1].XG);
            EXPECT_EQ(d.YD, r.toolpath[1].YD);
        }
        // Each step names the line that made it.
        for (std::size_t i = 1; i < r.toolpath.size(); ++i)
            EXPECT_GT(r.lineOf[i], r.lineOf[i - 1]);
        // A profile with an end code must leave at least one passed-by note, as that code moves
        // nothing. Without an end code nothing is demanded.
        ASSERT_FALSE(r.passedBy.empty() && !p.endCode.empty());
    }
}

// The timed steps of a program with the heat over each: what a machine spends its time on.
std::vector<std::pair<double, bool>> timedSteps(const ReadProgram& r) {
    // Step 0 is the origin, and steps that take no time are dropped, so two programs that differ
    // only in such steps still compare equal.
    std::vector<std::pair<double, bool>> out;
    for (std::size_t i = 1; i < r.toolpath.size(); ++i)
        if (r.toolpath[i].T > 0)
            out.emplace_back(r.toolpath[i].T, r.heatOn[i]);
    return out;
}

TEST(ReadProgram, a_program_written_for_another_machine_keeps_its_times_and_heat) {
    // grbl letters, its own preheat, the heat off for a move out and on again for a second cut.
    const std::string program = "G21 G90 G94\nG1 X10 Y0 Z10 A0 F1200\nM3 S1000\nG4 P2\n"
                                "G1 X10 Y30 Z10 A30 F600\nX40\nM5\nG1 X60 Z30 F1200\nM3 "
                                "S1000\nG4 P0.5\nG1 Y5 A5 F300\nM5\nM2\n";
    const ReadProgram grbl = readProgram(program, "cam.nc", builtInMachine("grblhal"));
    // Seven steps take time: the approach, the 2 s preheat, two cutting moves, the move out, the
    // 0.5 s preheat and the last cut. The heat is off over the first and the fifth only.
    const std::vector<std::pair<double, bool>> want = timedSteps(grbl);
    ASSERT_EQ(want.size(), 7u);
    for (const std::string& name : builtInMachineNames()) {
        SCOPED_TRACE(name);
        const MachineProfile p = builtInMachine(name);
        // With the heat passed along, the program's own dwells serve as the preheats. The writer
        // must not add the machine's preheat as well, or the sizes compared below would differ.
        const GcodeProgram g =
            gcodeProgram(grbl.toolpath, p, {.source = "cam.nc", .heat = grbl.heatOn});
        // A slowed step would take longer than in the source, and the times below could no longer
        // agree.
        EXPECT_EQ(g.summary.slowed, 0u);
        std::vector<std::pair<double, bool>> got = timedSteps(readProgram(g.text, "out.ngc", p));
        // A park is the machine's own move after the program.
        if (!p.park.empty() && !got.empty())
            got.pop_back();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got[i].first, want[i].first, 1e-6 * want[i].first);
            EXPECT_EQ(got[i].second, want[i].second);
        }
    }
    // Without its heat, the toolpath is cut as Korvex cuts one: heated throughout, after a
    // preheat of the machine's.
    const MachineProfile linuxcnc = builtInMachine("linuxcnc");
    const std::vector<std::pair<double, bool>> plain = timedSteps(
        readProgram(gcodeProgram(grbl.toolpath, linuxcnc, {}).text, "out.ngc", linuxcnc));
    // The source's two dwells stay in as pauses and the machine's preheat comes on top, so the 7
    // steps become 8 where the profile has a preheat.
    EXPECT_EQ(plain.size(), want.size() + (linuxcnc.preheat > 0 ? 1 : 0));
    // The first step is the approach, which stays cold, so the check starts after it.
    EXPECT_TRUE(
        std::all_of(plain.begin() + 1, plain.end(), [](const auto& s) { return s.second; }));
}

struct HandCase {
    const char* name;
    const char* machine;
    std::string program;
    test::Rows steps; // after the origin: T X Y X' Y' in drawing units
    // The heat over each entry of steps, in the same order.
    std::vector<bool> heat;
    // The program line that made each step, counted from 1; comment lines and % lines count too.
    std::vector<std::size_t> lines;
};

TEST(ReadProgram, hand_written_programs_read_to_the_toolpath_worked_out) {
    // Under G93, F is moves per minute, so F30 takes 60/30 = 2 s whatever the length. In the inch
    // case the G92 puts the work origin at 10 mm; X1 is then 10 + 25.4 = 35.4 mm, and one inch at
    // F60 takes 1 s. After G10 L20 at X100 the wire stands at work X0, so X10 ends at 110.
    const HandCase cases[] = {
        {"G94 with F on the XY plane, XYZA letters, ; comments",
         "grblhal",
         "; from a wing CAM\nG21 G90 G94\nG0 X10 Y0 Z10 A0\nM3 S1000\nG1 X10 Y30 Z10 A30 F600 ; "
         "up\nX40\nM5\nM2\n",
         // G0: all-axes length sqrt(200) at 600/min; G1 30 along both towers: sqrt(1800) mm;
         // X alone 30 mm.
         {{60 * std::sqrt(200.0) / 600, 10, 0, 10, 0},
          {60 * std::sqrt(1800.0) / 600, 10, 30, 10, 30},
          {3, 40, 30, 10, 30}},
         {false, true, true},
         {3, 5, 6}},
        {"XYUV with G93 and ( ) comments, a dwell in seconds",
         "linuxcnc",
         "%\n(a LinuxCNC foam program)\nG21 G90\nG93\nG1 X5 Y5 U5 V5 F30 (two seconds)\nG4 "
         "P1.5\nG1 X5 Y10 U6 V10 F60\nG94\nM2\n%\n",
         {{2, 5, 5, 5, 5}, {1.5, 5, 5, 5, 5}, {1, 5, 10, 6, 10}},
         {false, false, false},
         {5, 6, 7}},
        {"N numbers with Marlin checksums, the dwell in milliseconds, incremental",
         "marlin",
         "N1 G21*27\nN2 G91*19\nN3 G1 X10 F600*2\nN4 G4 P250*110\nN5 G1 U10 V10*46\n",
         // Marlin's length: the longer tower's: 10, then sqrt(200).
         {{1, 10, 0, 0, 0}, {0.25, 10, 0, 0, 0}, {60 * std::sqrt(200.0) / 600, 10, 0, 10, 10}},
         {false, false, false},
         {3, 4, 5}},
        {"G92 offsets the work coordinates, inches",
         "grblhal",
         "G21\nG1 X10 Y10 Z10 A10 F1200\nG92 X0 Y0 Z0 A0\nG20\nG1 X1 F60\n",
         {{60 * std::sqrt(400.0) / 1200, 10, 10, 10, 10}, {1, 35.4, 10, 10, 10}},
         {false, false},
         {2, 5}},
        {"G10 L20 sets the work origin where the wire stands",
         "linuxcnc",
         "G94\nG1 X100 Y0 U100 V0 F6000\nG10 L20 P1 X0 U0\nG1 X10 U10 F600\n",
         {{1, 100, 0, 100, 0}, {1, 110, 0, 110, 0}},
         {false, false},
         {2, 4}},
        {"S0 turns the heat down without M5, S above 0 up again; M400 and M117 pass by",
         "grblhal",
         "M3 S1000\nG94 G1 X10 F600\nS0\nG1 X20\nM400\nS1000\nG1 X30\nM117 done; really\n",
         {{1, 10, 0, 0, 0}, {1, 20, 0, 0, 0}, {1, 30, 0, 0, 0}},
         {true, false, true},
         {2, 4, 7}},
        {"Marlin's G4 S is the dwell's seconds, not the heat's power",
         "marlin",
         "M3 S255\nG4 S0\nG1 X10 F600\n",
         {{0, 0, 0, 0, 0}, {1, 10, 0, 0, 0}},
         {true, true},
         {2, 3}},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadProgram r = readProgram(c.program, "hand.ngc", builtInMachine(c.machine));
        test::Rows got = test::rows(r.toolpath);
        // The toolpath read starts with the origin, which the table leaves out; so entry i of the
        // table is step i + 1.
        ASSERT_EQ(got.size(), c.steps.size() + 1);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            // Column 0 is the time, columns 1 to 4 are the two towers' positions.
            for (std::size_t k = 0; k < 5; ++k)
                EXPECT_NEAR(got[i + 1][k], c.steps[i][k], 1e-9);
            EXPECT_EQ(r.heatOn[i + 1], c.heat[i]);
            EXPECT_EQ(r.lineOf[i + 1], c.lines[i]);
        }
    }
}

TEST(ReadProgram, arcs_are_flattened_within_the_tolerance_and_timed_along_the_arc) {
    struct Case {
        const char* name;
        std::string program;
        double cx, cy, r, seconds; // the G tower's circle, and the arc's time
        double endX, endY;
    };
    const double pi = 3.14159265358979323846;
    // All three arcs start at (10, 0) and turn about (0, 0) by a half, a quarter and three
    // quarters of a circle. Their lengths are pi times 10, 5 and 15 mm, which at 600 mm/min take
    // about 3.14, 1.57 and 4.71 s.
    const Case cases[] = {
        {"G2 by I J, a half circle clockwise, under the centre",
         "G94\nG1 X10 F6000\nG2 X-10 Y0 I-10 J0 F600\n", 0, 0, 10, 60 * pi * 10 / 600, -10, 0},
        {"G3 by R, a quarter counterclockwise", "G94\nG1 X10 F6000\nG3 X0 Y10 R10 F600\n", 0, 0, 10,
         60 * pi * 5 / 600, 0, 10},
        {"G2 by a negative R: the longer way round", "G94\nG1 X10 F6000\nG2 X0 Y10 R-10 F600\n", 0,
         0, 10, 60 * pi * 15 / 600, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marlin's rule measures the longer tower's plane: the arc's own length.
        const ReadProgram r = readProgram(c.program, "arc.gcode", builtInMachine("marlin"));
        // Besides the origin and the lead-in the steps are chords, so this shows that the arc was
        // really split and the loop below has work to do.
        ASSERT_GT(r.toolpath.size(), 10u);
        double t = 0;
        // Step 1 is the straight move to the arc's start, so the chords begin at step 2, where u
        // is the arc's first point.
        for (std::size_t i = 2; i < r.toolpath.size(); ++i) {
            const TVertex& v = r.toolpath[i];
            const TVertex& u = r.toolpath[i - 1];
            EXPECT_NEAR(std::hypot(v.XG - c.cx, v.YG - c.cy), c.r, 1e-9);
            // The chord's middle stays within the tolerance of the arc.
            const double mx = (u.XG + v.XG) / 2, my = (u.YG + v.YG) / 2;
            // Both ends of a chord lie on the circle, so its middle is where it strays farthest
            // from the arc; the radius less the middle's distance from the centre is that gap.
            EXPECT_LT(c.r - std::hypot(mx - c.cx, my - c.cy), kArcTolerance + 1e-12);
            t += v.T;
        }
        // The end is held tighter than the points between: the last chord has to land on the
        // programmed end, where a next move would start.
        EXPECT_NEAR(r.toolpath.back().XG, c.endX, 1e-12);
        EXPECT_NEAR(r.toolpath.back().YG, c.endY, 1e-12);
        // The chords' times must add up to the arc's own length at the feed. Chords timed by their
        // own, shorter lengths would come out short.
        EXPECT_NEAR(t, c.seconds, 1e-9 * c.seconds);
        // Clockwise from (10, 0) to (-10, 0) seen from +Z passes below the centre.
        if (c.program.find("G2 X-10") != std::string::npos) {
            // A half circle over the top would pass the radius, end and time checks just as well.
            // Only the middle step, which has to lie near (0, -10), tells the direction.
            EXPECT_LT(r.toolpath[r.toolpath.size() / 2].YG, -9);
        }
    }
}

TEST(ReadProgram, refusals_name_the_line_and_its_text) {
    struct Case {
        const char* program;
        const char* message;
    };
    const Case cases[] = {
        {"G21\n\nG38.2 X10\n", "p.ngc: Line 3 (G38.2 X10): a probe move cannot be read"},
        {"G81 X1 Y1 R2\n", "p.ngc: Line 1 (G81 X1 Y1 R2): a canned cycle (G81) cannot be read"},
        {"G53 G0 X0\n",
         "p.ngc: Line 1 (G53 G0 X0): a move in machine coordinates (G53) cannot be read"},
        {"G94\nG1 X10\n", "p.ngc: Line 2: a move with no feed (F) cannot be timed"},
        {"G93\nG1 X10 Y2 F60\nG1 X11\n", "p.ngc: Line 3: a move with no feed (F) cannot be timed"},
        {"N3 G1 X10 F600*99\n",
         "p.ngc: Line 1 (N3 G1 X10 F600*99): its checksum is 99, the line's is 2"},
        {"M98 P100\n", "p.ngc: Line 1 (M98 P100): the code M98 cannot be read"},
        {"G1 X1 B2 F60\n", "p.ngc: Line 1 (G1 X1 B2 F60): the word B cannot be read"},
        // A radius far past any machine needs more chords than a toolpath holds.
        {"G94 F600\nG1 X1\nG2 X-1 R-1000000000000\n",
         "p.ngc: Line 3 (G2 X-1 R-1000000000000): an arc of this size cannot be flattened"},
        {"G94 F600\nG2 X10 Y0 I1 J1\n",
         "p.ngc: Line 2 (G2 X10 Y0 I1 J1): the arc's end is not on its circle"},
        {"G94 F600\nG18 G2 X10 I5\n", "p.ngc: Line 2 (G18 G2 X10 I5): an arc in the ZX plane is "
                                      "not on one tower of this machine"},
        // LinuxCNC selects the UV plane but refuses an arc in it, and so does the reader.
        {"G94 F600\nG17.1\nG1 U10\nG2 U-10 V0 I-10 J0\n",
         "p.ngc: Line 4 (G2 U-10 V0 I-10 J0): an arc in the UV plane (G17.1) cannot be read: as in "
         "LinuxCNC, arcs are cut only in G17, G18 and G19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The whole message is compared, file name and line text included, so a change of wording
        // in the reader has to be made in this table too.
        EXPECT_EQ(
            test::errorOf([&] { readProgram(c.program, "p.ngc", builtInMachine("linuxcnc")); }),
            c.message);
    }
}

TEST(ReadProgram, codes_that_move_nothing_are_passed_by_and_counted) {
    const ReadProgram r = readProgram("T1 M6\nM8\nG94 F600\nG1 X1\nM154 S1\nM0\nM30\n", "p.ngc",
                                      builtInMachine("linuxcnc"));
    // T1 M6 makes two notes from one line, with the M code before the T word although T is written
    // first. The lists are compared in order, so that order is fixed here.
    const std::vector<ProgramNote> want{
        {1, "T1 M6", "a tool change (M6)"}, {1, "T1 M6", "a tool change (T)"},
        {2, "M8", "coolant (M8)"},          {5, "M154 S1", "position reports (M154)"},
        {6, "M0", "a pause (M0)"},          {7, "M30", "the program's end (M30)"}};
    EXPECT_EQ(r.passedBy, want);
    // Only the origin and the one G1: a pause by M0 has no length in the program, so unlike a G4
    // it makes no step.
    EXPECT_EQ(r.toolpath.size(), 2u);
}

// Keeps the findings' order, so the tables below check the order as well as the lines.
std::vector<std::size_t> linesOf(const std::vector<ProgramFinding>& findings) {
    std::vector<std::size_t> out;
    for (const ProgramFinding& f : findings)
        out.push_back(f.line);
    return out;
}

TEST(ProgramReport, each_finding_names_its_program_line) {
    struct Case {
        const char* name;
        std::string program;
        // Without a block there is nothing for a cold wire to pass through, so those cases expect
        // no heat-off findings.
        std::optional<Block> block;
        std::vector<std::size_t> tooFast, heatOffInBlock;
        std::vector<std::string> outsideTravel;
        std::size_t tooShortLine; // 0 for none
    };
    // Spans X 100 to 200 and Y 0 to 50, and says nothing of where its faces stand along the wire.
    const Block block{100, 200, 0, 50};
    const Case cases[] = {
        {"a move at 6000 mm/min on a machine of 1200",
         "G94\nG1 X100 U100 F1200\nG1 X200 U200 F6000\nG1 X300 U300 F1200\n",
         std::nullopt,
         {3},
         {},
         {},
         0},
        {"X below its travel",
         "G94\nG1 X-5 U10 F60\nG1 X10\n",
         std::nullopt,
         {},
         {},
         {"X from -5 to 10, outside its travel 0 to 1000"},
         0},
        {"10 mm in half a second from rest needs 80 mm/s², more than 50",
         "G94\nG1 X50 U50 F600\nG4 P1\nG93\nG1 X60 U60 F120\n",
         std::nullopt,
         {},
         {},
         {},
         5},
        {"heat-off moves: through the block at the G face, at the D face, around it",
         "G94\nG1 X50 Y10 U50 V10 F600\nG1 X250\nG1 U250\nG1 Y100 V100\nG1 X50 U50\n"
         "G1 Y10 V10\nM3 S100\nG1 X250 U250\n",
         block,
         {},
         {3, 4},
         {},
         0},
        {"a job's block is judged where the wire crosses its faces, not at the towers",
         "G94\nG1 Y100 V100 F600\nG1 X300\nG1 Y10 V10\nG1 X400\n",
         Block{100, 200, 0, 50, 300, 800, 1000},
         {},
         {5},
         {},
         0},
        {"the same block without faces: the towers' ends pass outside it",
         "G94\nG1 Y100 V100 F600\nG1 X300\nG1 Y10 V10\nG1 X400\n",
         block,
         {},
         {},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MachineProfile p = builtInMachine("linuxcnc");
        const ProgramReport r = reportProgram(readProgram(c.program, "p.ngc", p), p, c.block);
        EXPECT_EQ(linesOf(r.tooFast), c.tooFast);
        EXPECT_EQ(linesOf(r.heatOffInBlock), c.heatOffInBlock);
        EXPECT_EQ(r.outsideTravel, c.outsideTravel);
        EXPECT_EQ(r.tooShortLine, c.tooShortLine);
        // The machine's summary counts the steps that are too short, while tooShortLine names one
        // line. The cases have one such step at most, so the two must agree.
        EXPECT_EQ(r.machine.acceleration.tooShort, c.tooShortLine ? 1u : 0u);
    }
}

TEST(ProgramReport, times_and_speeds_of_a_program) {
    // 1 s of rapid (10 mm at 600), 1 s of dwell with the heat on, 2 s cutting 20 mm at 600 on G
    // and 10 mm on D.
    const MachineProfile p = builtInMachine("linuxcnc");
    const ReadProgram read = readProgram(
        "G21 G94\nG0 X10 Y0 U10 V0\nM3 S100\nG4 P1\nG1 Y20 V10 F600\nM5\nM2\n", "p.ngc", p);
    const ProgramReport r = reportProgram(read, p, std::nullopt);
    EXPECT_EQ(r.moves, 2u);
    EXPECT_EQ(r.dwells, 1u);
    // The total is 1 + 1 + 2 s. The cutting time leaves out the rapid and the dwell, but the
    // heat-on time includes the dwell: 1 + 2 s.
    EXPECT_DOUBLE_EQ(r.totalTime, 4);
    EXPECT_DOUBLE_EQ(r.cuttingTime, 2);
    EXPECT_DOUBLE_EQ(r.heatOnTime, 3);
    EXPECT_DOUBLE_EQ(r.slowest[0], 600);
    // The rapid from where the wire happens to stand is no speed of the program's.
    EXPECT_DOUBLE_EQ(r.fastest[1], 300);
    // In the cut the D tower covers 10 mm in 2 s, which is 300 mm/min. The rapid took it 10 mm in
    // 1 s, so counting that would make the fastest 600.
    EXPECT_DOUBLE_EQ(r.slowest[1], 300);
    // The one note is for M2; M3 and M5 are read as heat and leave none.
    EXPECT_EQ(r.passedBy.size(), 1u);
    const std::string text = reportText(r);
    // The inner find gives the first newline and the outer one the second, so just the first two
    // lines are compared and the rest of the report may change freely.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1)),
              "Moves: 2  Dwells: 1\nTotal time: 4 s  Cutting time: 2 s  Heat on: 3 s");
}

// ---------------------------------------------------------------- LinuxCNC's interpreter

// One event of LinuxCNC's interpreter: a feed, an arc, a rapid or a dwell, its end and time.
struct InterpreterEvent {
    std::string kind;
    // Stays 0 for a rapid, whose line gives only its end.
    double seconds = 0;
    // The G tower's X and Y, then the D tower's, the order in which the test compares them. Left
    // at zero for a dwell.
    std::array<double, 4> at{};
};

// Each output line is a kind and its numbers, split at blanks: a dwell has its seconds, a rapid
// four coordinates, a feed or an arc its seconds and then four coordinates. So "feed 2 5 5 5 5" is
// a feed of 2 s that ends at (5, 5) on both towers. A line of any other form fails the test.
std::vector<InterpreterEvent> interpreterEvents(const std::string& output) {
    std::vector<InterpreterEvent> out;
    std::size_t start = 0;
    while (start < output.size()) {
        // find returns npos, the largest value of its type, when no newline is left, so min ends
        // the last line at the end of the text.
        const std::size_t end = std::min(output.find('\n', start), output.size());
        std::vector<std::string> w;
        std::size_t i = start;
        while (i < end) {
            const std::size_t blank = std::min(output.find(' ', i), end);
            w.push_back(output.substr(i, blank - i));
            // After the line's last word blank equals end, so i goes past end and the loop stops.
            i = blank + 1;
        }
        // Moved on before the checks below, so that skipping an empty line cannot read it again
        // forever.
        start = end + 1;
        if (w.empty())
            continue;
        InterpreterEvent e{w[0]};
        std::vector<double> n;
        // A word that is not a number becomes NaN. That keeps the count, so the line still matches
        // its form, but NaN is near nothing, so a comparison with it fails instead of passing as 0
        // might.
        for (std::size_t k = 1; k < w.size(); ++k)
            n.push_back(decimalNumber(w[k]).value_or(NAN));
        if (e.kind == "dwell" && n.size() == 1) {
            e.seconds = n[0];
        } else if (e.kind == "rapid" && n.size() == 4) {
            e.at = {n[0], n[1], n[2], n[3]};
        } else if ((e.kind == "feed" || e.kind == "arc") && n.size() == 5) {
            e.seconds = n[0];
            e.at = {n[1], n[2], n[3], n[4]};
        } else {
            ADD_FAILURE() << "unexpected line: " << output.substr(start);
            // Drops the events read so far. The caller stops on an empty list, so output that was
            // only half understood is never compared.
            return {};
        }
        out.push_back(e);
    }
    return out;
}

// The fixture supplies file and path, which the test uses for the program it writes and for the
// script's output.
class ReadProgramInterpreter : public test::FolderTest {};

// Programs as other tools write them for LinuxCNC's XYUV foam machines, each read by Korvex and
// by LinuxCNC: every move ends where LinuxCNC takes it, in LinuxCNC's time (an arc's chords
// together), and every dwell keeps its time.
TEST_F(ReadProgramInterpreter, timing_agrees_with_linuxcnc) {
    struct Case {
        const char* name;
        const char* program;
    };
    // In the slow taper, F2 under G93 gives 60/2 = 30 s to a move in which X goes 0.001 while U
    // and V go 20 each, so a time worked out from the XY length alone would be far off.
    const Case cases[] = {
        {"G94 feeds, rapids, U and V alone, ( ) comments",
         "%\n(wing CAM)\nG21 G90 G17 G94\nG0 X10 Y10 U10 V10\nM3 S100\nG4 P2\nG1 X50 Y12 "
         "U40 V11 F300\nG1 U60 V20 (UV alone: the UVW length)\nG1 X60 Y20\nM5\nM2\n%\n"},
        {"G93 inverse time with a slow taper",
         "G21 G90\nG93\nG1 X20 Y5 U20 V5 F10\nG1 X20.001 Y5 U40 V25 F2\nG1 X30 Y30 U30 V30 "
         "F7.5\nG94\nM2\n"},
        {"arcs by I J and by R, clockwise and counterclockwise, with U V riding along",
         "G21 G90 G17 G94 F400\nG1 X20 Y20 U20 V20\nG2 X40 Y20 U35 V22 I10 J0\nG3 X30 Y30 "
         "R10\nG2 X10 Y30 R-10 F200\nG93\nG3 X30 Y30 U20 V20 I10 J0 F6\nG94\nM2\n"},
        {"G92 and G10 L20 offsets, inches, incremental, a dwell",
         "G21 G90 G94\nG1 X100 Y50 U100 V50 F3000\nG92 X0 Y0 U0 V0\nG1 X10 F600\nG10 L20 P1 X0 "
         "Y0\nG1 Y10\nG20\nG91\nG1 X1 U1 F20\nG4 P0.5\nG90 G21\nG92.1\nG1 X0 Y0 U0 V0 F3000\nM2\n"},
        {"arc centres absolute with G90.1, then from the start again with G91.1",
         "G21 G90 G94 F300\nG1 X20 Y10 U20 V10\nG90.1\nG2 X40 Y10 I30 J10\nG91.1\nG3 X20 Y10 "
         "I-10 J0\nM2\n"},
        {"N numbers, ; comments, lower case",
         "N10 g21 g90 g94 ; set-up\nN20 g1 x5 y5 u5 v5 f120 ; in\nN30 g1 x25 y5 u25 v6\nn40 m2\n"},
    };
    const MachineProfile p = builtInMachine("linuxcnc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script gets the program as a file, while readProgram below gets the same text
        // directly, so both read the same lines.
        const std::string program = file("program.ngc", c.program);
        const test::ScriptRun run =
            test::runPythonScript(KORVEX_LINUXCNC_TIMES, {program}, path("output.txt"));
        // A script that failed leaves nothing worth comparing, so its output is shown as the
        // reason and the test stops.
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<InterpreterEvent> events = interpreterEvents(run.output);
        ASSERT_FALSE(events.empty());
        const ReadProgram r = readProgram(c.program, "program.ngc", p);
        // The first step not yet matched to an event. It starts at 1 because step 0 is the origin,
        // for which the interpreter has no event.
        std::size_t step = 1;
        for (const InterpreterEvent& e : events) {
            SCOPED_TRACE(e.kind + " ending at step " + std::to_string(step));
            double seconds = 0;
            // Stops the test before the index is used when LinuxCNC reports more events than the
            // reader made steps.
            ASSERT_LT(step, r.toolpath.size());
            seconds += r.toolpath[step].T;
            // An arc's chords, up to the one that ends where LinuxCNC's arc does.
            const auto endsAt = [&](std::size_t s) {
                const TVertex& v = r.toolpath[s];
                return std::abs(v.XG - e.at[0]) < 1e-9 && std::abs(v.YG - e.at[1]) < 1e-9 &&
                       std::abs(v.XD - e.at[2]) < 1e-9 && std::abs(v.YD - e.at[3]) < 1e-9;
            };
            // Adds chords until one ends where the arc does; if the first step already ends there,
            // none is added. If no chord does, the loop stops at the last step and the check below
            // fails.
            if (e.kind == "arc")
                while (!endsAt(step) && step + 1 < r.toolpath.size())
                    seconds += r.toolpath[++step].T;
            // A dwell's line gives no position, so its zeros must not be compared.
            if (e.kind != "dwell") {
                EXPECT_TRUE(endsAt(step));
            }
            // A rapid's line gives no time, so there is nothing to hold the reader's time against.
            if (e.kind != "rapid") {
                EXPECT_NEAR(seconds, e.seconds, 1e-9 * e.seconds);
            }
            // step stands at the event's last step, for an arc its last chord, so this is where
            // the next event begins.
            ++step;
        }
        // Each step must have been claimed by an event; one that the reader made beyond LinuxCNC's
        // would be left over here.
        EXPECT_EQ(step, r.toolpath.size());
    }
}

} // namespace
} // namespace korvex
