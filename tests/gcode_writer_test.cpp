// The G-code writer: program text, timing rules, dialects, errors, safe save, fixed-point text,
// and LinuxCNC's own interpreter reading what it writes.
#include "files/cut_file.h"
#include "folder_test.h"
#include "fuzz/harness.h"
#include "machine/gcode_writer.h"
#include "model/number_text.h"
#include "python_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Built here, not taken from the built-in profiles, so that these tests hold whatever values
// the built-ins choose.
MachineProfile linuxcncLike() {
    MachineProfile p;
    p.name = "test-linuxcnc";
    // The letters stand in the order of a toolpath point's coordinates: the G end's two, then the
    // D end's two. The acceleration, travel and park values follow the same order, so index 2 is U
    // here, the D end's first axis.
    p.axes = {'X', 'Y', 'U', 'V'};
    p.decimals = 3;
    p.maxLineLength = 255;
    p.feedMode = FeedMode::InverseTime;
    p.lengthRule = LengthRule::XyzFirst;
    p.travelFeed = 600;
    // Top speeds are per minute while step times are in seconds: 1200 is 20 mm each second, so an
    // end that moves 100 mm needs at least 5 s. Many expected times below rest on this number.
    p.maxSpeedG = 1200;
    p.maxSpeedD = 1200;
    p.inverseTimeFloor = 0.1;
    p.acceleration = {50, 50, 50, 50};
    p.blending = Blending::XyzOnly;
    p.heatOn = "M3 S{power}";
    p.heatPower = 50;
    p.heatOff = "M5";
    // No preheat means no G4 line, so the lines that cutLines() returns start with the cut itself
    // unless a test sets a preheat.
    p.preheat = 0;
    p.endCode = "M2";
    p.travel = {{{-1000, 1000}, {-1000, 1000}, {-1000, 1000}, {-1000, 1000}}};
    return p;
}

// Starts from linuxcncLike(), so whatever is not set here stays as there: three decimals, inverse
// time, top speeds of 1200 and "M5" for heat off. A change to the base therefore moves the
// expected values of the grbl and Marlin cases too.
MachineProfile grblLike() {
    MachineProfile p = linuxcncLike();
    p.axes = {'X', 'Y', 'Z', 'A'};
    p.lengthRule = LengthRule::AllAxes;
    p.inverseTimeFloor = 0;
    p.blending = Blending::All;
    p.maxLineLength = 70;
    p.heatOn = "M3 S{power}";
    p.heatPower = 1000;
    p.preheat = 1.25;
    p.endCode = "M30";
    return p;
}

// The name is inherited as well, which is why expected Marlin headers say "Machine:
// test-linuxcnc". This profile has a preheat of 1.5 s, so its programs carry a G4 line after heat
// on unless a test clears it.
MachineProfile marlinLike() {
    MachineProfile p = linuxcncLike();
    p.feedMode = FeedMode::PerMinute;
    p.lengthRule = LengthRule::LongerPlane;
    p.inverseTimeFloor = 0;
    p.blending = Blending::All;
    p.maxLineLength = 96;
    p.dwellUnit = DwellUnit::Milliseconds;
    p.heatOn = "M3 S{power}";
    p.heatPower = 255;
    p.preheat = 1.5;
    return p;
}

// getline() drops the newline and gives no empty line after the last one, so text with and without
// a final newline splits alike. Other control characters stay in the line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The lines between heat on ("M3 ...") and heat off ("M5"): the cut itself.
std::vector<std::string> cutLines(const std::string& text) {
    // The order in the loop matters. "M5" is tested before a line is kept and `in` is set after,
    // so neither heat line is returned. The test for "M3" is by prefix and would also match an end
    // code of "M30", but the loop has stopped at "M5" by then. A profile used with this helper
    // must keep these two codes.
    const auto lines = linesOf(text);
    std::vector<std::string> out;
    bool in = false;
    for (const auto& l : lines) {
        if (l == "M5")
            break;
        if (in)
            out.push_back(l);
        in = in || l.rfind("M3", 0) == 0;
    }
    return out;
}

// The braces fill the options in the order of their fields, source first and then strict; the rest
// keep their defaults.
std::string programText(const TVertexArray& toolpath, const MachineProfile& p,
                        const std::string& source = "test.cut", bool strict = false) {
    return gcodeProgram(toolpath, p, {source, strict}).text;
}

// ---------------------------------------------------------------- the program

TEST(GcodeProgram, tiny_toolpath_exact_text) {
    // Turns on the optional parts together so that their order is fixed by one exact text. The
    // first point is reached per minute at the travel feed with the heat off. Then the 10 s step
    // gives F 60 / 10 = 6 and the 5 s step F 60 / 5 = 12. G94 has to return before the park move,
    // or its F600 would be read as an inverse time. The preheat of 2 s is not part of the total of
    // 15 s.
    MachineProfile p = linuxcncLike();
    p.percent = true;
    p.displayComments = true;
    p.uvZ = 300;
    p.startBlock = {"G17", "G64 P0.01"};
    p.endBlock = {"M9"};
    p.preheat = 2;
    p.park = {0, 0, 0, 0};
    const TVertexArray toolpath = {{0, 1, 2, 3, 4}, {10, 31, 42, 18, 24}, {5, 31, 2, 18, 4}};
    const GcodeProgram g = gcodeProgram(toolpath, p, {"wing.cut", false});
    EXPECT_EQ(g.text, "%\n"
                      "(Korvex G-code from wing.cut)\n"
                      "(Machine: test-linuxcnc)\n"
                      "(Total time: 15 s, 3 steps, 2 moves)\n"
                      "(Heat: M3 S50 turns the wire's heat on, M5 off)\n"
                      "(AXIS,XY_Z_POS,0)\n"
                      "(AXIS,UV_Z_POS,300)\n"
                      "G21\n"
                      "G90\n"
                      "G17\n"
                      "G64 P0.01\n"
                      "G94\n"
                      "G1 X1 Y2 U3 V4 F600\n"
                      "M3 S50\n"
                      "G4 P2\n"
                      "G93\n"
                      "G1 X31 Y42 U18 V24 F6\n"
                      "G1 X31 Y2 U18 V4 F12\n"
                      "M5\n"
                      "G94\n"
                      "G1 X0 Y0 U0 V0 F600\n"
                      "M9\n"
                      "M2\n"
                      "%\n");
    EXPECT_EQ(g.summary.steps, 3u);
    EXPECT_EQ(g.summary.moves, 2u);
    EXPECT_EQ(g.summary.totalTime, 15);
    EXPECT_EQ(gcodeSummaryText(g.summary), "Moves: 2  Total time: 15 s");
}

TEST(GcodeProgram, marlin_exact_text) {
    // The G end moves hypot(3, 4) = 5 and the D end hypot(0.6, 0.8) = 1 in 10 s. The longer plane
    // counts, so the feed is 5 * 60 / 10 = 30 per minute. The preheat of 1.5 s is written in
    // milliseconds as P1500.
    MachineProfile p = marlinLike();
    p.units = Units::Inches;
    p.displayComments = true; // LinuxCNC's preview comments mean nothing to Marlin
    const TVertexArray toolpath = {{0, 0, 0, 0, 0}, {10, 3, 4, 0.6, 0.8}};
    EXPECT_EQ(programText(toolpath, p), "; Korvex G-code from test.cut\n"
                                        "; Machine: test-linuxcnc\n"
                                        "; Total time: 10 s, 2 steps, 1 moves\n"
                                        "; Heat: M3 S255 turns the wire's heat on, M5 off\n"
                                        "G20\n"
                                        "G90\n"
                                        "G1 X0 Y0 U0 V0 F600\n"
                                        "M3 S255\n"
                                        "G4 P1500\n"
                                        "G1 X3 Y4 U0.6 V0.8 F30\n"
                                        "M5\n"
                                        "M2\n");
    p.endCode.clear(); // Marlin's own profile: it has no end code
    EXPECT_TRUE(programText(toolpath, p).ends_with("M5\n"));
}

TEST(GcodeProgram, source_name_cannot_end_the_comment_or_start_a_line) {
    // Holds what could end a comment in either style: a closing parenthesis, a newline, a carriage
    // return, and also an opening parenthesis, a semicolon, a delete character and two bytes
    // beyond ASCII. Each such byte becomes one underscore. Left as it is, the newline would turn
    // "G0 X0" into a line that the controller runs.
    const std::string evil = "a)\nG0 X0 (b;c\r\x7f\xc3\xa9.cut";
    const TVertexArray toolpath = {{0, 0, 0, 0, 0}, {10, 30, 40, 15, 20}};
    struct Case {
        const char* name;
        MachineProfile profile;
        const char* header;
    };
    const Case cases[] = {
        {"parentheses", linuxcncLike(), "(Korvex G-code from a__G0 X0 _b_c____.cut)"},
        {"semicolon", marlinLike(), "; Korvex G-code from a__G0 X0 _b_c____.cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = linesOf(programText(toolpath, c.profile, evil));
        // Two lines are needed because the second one is checked to be a comment too: a name that
        // broke the line would put its own text there.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.header);
        EXPECT_TRUE(lines[1].front() == '(' || lines[1].front() == ';') << lines[1];
    }
}

TEST(GcodeProgram, long_source_name_is_shortened_to_fit_the_line) {
    MachineProfile p = linuxcncLike();
    p.maxLineLength = 40;
    const TVertexArray toolpath = {{0, 0, 0, 0, 0}, {10, 30, 40, 15, 20}};
    const auto lines = linesOf(programText(toolpath, p, std::string(100, 'w') + ".cut"));
    // The opening "(Korvex G-code from " takes 20 characters and "...)" takes 4, which leaves 16
    // of the 40 for the name. The closing parenthesis has to survive the cut, since the comment
    // would otherwise stay open.
    EXPECT_EQ(lines[0], "(Korvex G-code from wwwwwwwwwwwwwwww...)");
    for (const auto& l : lines)
        EXPECT_LE(l.size(), 40u) << l;
}

// The header's comment lines: every line before the units.
std::vector<std::string> headerOf(const std::string& program) {
    // Stops at the units line, which directly follows the header. It returns whatever stands
    // before that, so a profile with percent lines or display comments would show those here as
    // well.
    std::vector<std::string> out;
    for (const std::string& line : linesOf(program)) {
        if (line == "G21" || line == "G20")
            break;
        out.push_back(line);
    }
    return out;
}

TEST(GcodeHeader, says_what_the_program_is_for_within_the_line_length) {
    // The date is a fixed text handed in by the caller, so the expected header does not depend on
    // the day the test runs. The material has one long word without spaces, to force a break where
    // no blank is near.
    const GcodeOptions job{.source = "j.toml",
                           .side = "right",
                           .speed = "3 mm/s at the root face",
                           .material = "EPS-20-kg-per-cubic-metre, kerf 0.8 mm",
                           .date = "2027-01-04"};
    struct Case {
        const char* name;
        GcodeOptions options;
        std::size_t maxLineLength;
        bool semicolons;
        std::vector<std::string> header;
    };
    // On a short line each piece gets comment marks of its own. At 28 the long word with its comma
    // is 26 characters and fits exactly between two parentheses. At 24 the "; " leaves 22, so the
    // word is split after "me". The first line is shortened, not broken: "; Korvex G-code from "
    // leaves 3 characters, too few for "j.toml", so "..." stands in its place.
    const std::vector<Case> cases = {
        {"a cut file",
         {.source = "wing.cut", .date = "2027-01-04"},
         255,
         false,
         {"(Korvex G-code from wing.cut)", "(Machine: test-linuxcnc)",
          "(Total time: 15 s, 3 steps, 2 moves)", "(Date: 2027-01-04)",
          "(Heat: M3 S50 turns the wire's heat on, M5 off)"}},
        {"one side of a job",
         job,
         255,
         false,
         {"(Korvex G-code from j.toml)", "(Machine: test-linuxcnc)", "(Side: right)",
          "(Speed: 3 mm/s at the root face)", "(Material: EPS-20-kg-per-cubic-metre, kerf 0.8 mm)",
          "(Total time: 15 s, 3 steps, 2 moves)", "(Date: 2027-01-04)",
          "(Heat: M3 S50 turns the wire's heat on, M5 off)"}},
        // Broken between words, and a word longer than a line where it must.
        {"one side of a job on a short line",
         job,
         28,
         false,
         {"(Korvex G-code from j.toml)", "(Machine: test-linuxcnc)", "(Side: right)",
          "(Speed: 3 mm/s at the root)", "(face)", "(Material:)", "(EPS-20-kg-per-cubic-metre,)",
          "(kerf 0.8 mm)", "(Total time: 15 s, 3 steps,)", "(2 moves)", "(Date: 2027-01-04)",
          "(Heat: M3 S50 turns the)", "(wire's heat on, M5 off)"}},
        {"semicolons on a short line",
         job,
         24,
         true,
         {"; Korvex G-code from ...", "; Machine: test-linuxcnc", "; Side: right",
          "; Speed: 3 mm/s at the", "; root face", "; Material:", "; EPS-20-kg-per-cubic-me",
          "; tre, kerf 0.8 mm", "; Total time: 15 s, 3", "; steps, 2 moves", "; Date: 2027-01-04",
          "; Heat: M3 S50 turns the", "; wire's heat on, M5 off"}},
    };
    ASSERT_FALSE(cases.empty());
    const TVertexArray toolpath = {{0, 1, 2, 3, 4}, {10, 31, 42, 18, 24}, {5, 31, 2, 18, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile decides the comment style, so the two styles are had by choosing the base
        // profile.
        MachineProfile p = c.semicolons ? marlinLike() : linuxcncLike();
        p.maxLineLength = c.maxLineLength;
        // Clears what differs between the two base profiles, so that the heat line reads S50 in
        // both and no dwell is written.
        p.preheat = 0;
        p.heatPower = 50;
        const std::string program = gcodeProgram(toolpath, p, c.options).text;
        EXPECT_EQ(headerOf(program), c.header);
        // The limit holds for the whole program and not just its header. At 24 the longest move
        // here, "G1 X31 Y42 U18 V24 F300", is 23 characters, so the limit cannot be set much lower
        // without a refusal.
        for (const std::string& line : linesOf(program))
            EXPECT_LE(line.size(), c.maxLineLength) << line;
    }
}

TEST(GcodeHeader, heat_lines_in_the_profiles_codes) {
    struct Case {
        const char* on;
        const char* off;
        const char* text;
    };
    // {power} is replaced by the profile's 50. An empty code drops its half of the sentence, and
    // with both empty the text says that the heat is switched by hand.
    const Case cases[] = {
        {"M3 S{power}", "M5", "M3 S50 turns the wire's heat on, M5 off"},
        {"M106 S{power}", "M107", "M106 S50 turns the wire's heat on, M107 off"},
        {"M3 S{power}", "", "M3 S50 turns the wire's heat on"},
        {"", "M5", "M5 turns the wire's heat off"},
        {"", "", "none, the wire's heat is switched by hand"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MachineProfile p = linuxcncLike();
        p.heatOn = c.on;
        p.heatOff = c.off;
        EXPECT_EQ(heatLinesText(p), c.text);
    }
}

TEST(GcodeProgram, dwell_units) {
    struct Case {
        const char* name;
        DwellUnit unit;
        double preheat;
        const char* line;
    };
    // Milliseconds are written whole, so 0.0125 s is 12.5 ms and becomes 12, the even neighbour.
    // 0.0004 s is 0.4 ms and would become P0, so the dwell is left out altogether and the line
    // after heat on is already G93.
    const Case cases[] = {
        {"seconds", DwellUnit::Seconds, 1.5, "G4 P1.5"},
        {"seconds, whole", DwellUnit::Seconds, 3, "G4 P3"},
        {"milliseconds", DwellUnit::Milliseconds, 1.5, "G4 P1500"},
        {"milliseconds, rounded", DwellUnit::Milliseconds, 0.0125, "G4 P12"},
        // A preheat that writes as P0 is none: the first line after the heat is the first cut.
        {"milliseconds, too short to write", DwellUnit::Milliseconds, 0.0004, "G93"},
        {"seconds, too short to write", DwellUnit::Seconds, 1e-320, "G93"},
    };
    const TVertexArray toolpath = {{0, 0, 0, 0, 0}, {10, 30, 40, 15, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineProfile p = linuxcncLike();
        p.dwellUnit = c.unit;
        p.preheat = c.preheat;
        const auto cut = cutLines(programText(toolpath, p));
        // Guards the access to the first line: a program without a heat block would give an empty
        // list.
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut[0], c.line);
    }
}

// ---------------------------------------------------------------- timing rules

TEST(GcodeTiming, each_rule) {
    // The base stays const and each case changes a copy of it, so no case sees the tweak of
    // another.
    const MachineProfile base = linuxcncLike();
    // The five counts follow the cut in the order leftOut, retimed, slowed, worstStep,
    // feedPerMinute. With nothing slowed, worstStep is 0 and worstFactor is 1. totalTime is the
    // time as planned after slowing and retiming, not the sum of the toolpath's own times.
    struct Case {
        const char* name;
        TVertexArray toolpath;
        std::function<void(MachineProfile&)> tweak;
        std::vector<std::string> cut;
        std::size_t leftOut, retimed, slowed, worstStep, feedPerMinute;
        double worstFactor, totalTime;
    };
    const auto none = [](MachineProfile&) {};
    // Worked numbers: the untimed step moves G by 12 and D by 24; at 600 per minute D needs 2.4 s,
    // the longer of the two, so F is 25. The step of 100 in 1 s needs 5 s at 1200, a factor of 5,
    // and the next needs 2 s, so the total is 10 + 5 + 2 = 17. For the floor, 0.001 mm in 10 s is
    // 0.006 mm/min, below 0.1, so that move leaves inverse time and states its feed directly.
    const std::vector<Case> cases = {
        {"inverse time: F is 60 / T",
         {{0, 0, 0, 0, 0}, {10, 30, 40, 15, 20}, {0.125, 30, 40.1, 15, 20}},
         none,
         {"G93", "G1 X30 Y40 U15 V20 F6", "G1 X30 Y40.1 U15 V20 F480"},
         0,
         0,
         0,
         0,
         0,
         1,
         10.125},
        {"no time, movement: timed at the faster end's top speed",
         {{0, 0, 0, 0, 0}, {0, 12, 0, 24, 0}},
         [](MachineProfile& p) { p.maxSpeedD = 600; },
         {"G93", "G1 X12 Y0 U24 V0 F25"},
         0,
         1,
         0,
         0,
         0,
         1,
         2.4},
        {"no time, no movement after rounding: left out",
         {{0, 10, 0, 10, 0}, {5, 20, 0, 20, 0}, {0, 20.0001, 0, 20, 0}, {5, 30, 0, 30, 0}},
         none,
         {"G93", "G1 X20 Y0 U20 V0 F12", "G1 X30 Y0 U30 V0 F12"},
         1,
         0,
         0,
         0,
         0,
         1,
         10},
        {"time without movement: a dwell",
         {{0, 10, 0, 10, 0}, {3, 10, 0, 10, 0}, {5, 20, 0, 20, 0}},
         none,
         {"G4 P3", "G93", "G1 X20 Y0 U20 V0 F12"},
         0,
         0,
         0,
         0,
         0,
         1,
         8},
        {"too fast: slowed to the top speed, the worst step named",
         {{0, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, {1, 110, 0, 0, 0}, {1, 110, 0, 40, 0}},
         none,
         {"G93", "G1 X10 Y0 U0 V0 F6", "G1 X110 Y0 U0 V0 F12", "G1 X110 Y0 U40 V0 F30"},
         0,
         0,
         2,
         2,
         0,
         5,
         17},
        {"LinuxCNC's floor: a crawling XY end is fed per minute",
         {{0, 0, 0, 0, 0}, {10, 30, 40, 15, 20}, {10, 30.001, 40, 25, 20}, {5, 60, 80, 25, 20}},
         none,
         {"G93", "G1 X30 Y40 U15 V20 F6", "G94", "G1 X30.001 Y40 U25 V20 F0.006", "G93",
          "G1 X60 Y80 U25 V20 F12"},
         0,
         0,
         0,
         0,
         1,
         1,
         25},
        {"LinuxCNC's floor: a crawling UV-only move is fed per minute",
         {{0, 0, 0, 0, 0}, {100, 0, 0, 0.001, 0}},
         none,
         {"G1 X0 Y0 U0.001 V0 F0.0006"}, // still in G94 from the approach
         0,
         0,
         0,
         0,
         1,
         1,
         100},
        {"no floor: the crawling move stays in inverse time",
         {{0, 0, 0, 0, 0}, {10, 0.001, 0, 10, 0}},
         [](MachineProfile& p) { p.inverseTimeFloor = 0; },
         {"G93", "G1 X0.001 Y0 U10 V0 F6"},
         0,
         0,
         0,
         0,
         0,
         1,
         10},
        {"F keeps twelve significant digits",
         {{0, 0, 0, 0, 0}, {7, 30, 40, 15, 20}, {3e4, 30, 40, 15, 21}},
         [](MachineProfile& p) { p.inverseTimeFloor = 0; },
         {"G93", "G1 X30 Y40 U15 V20 F8.57142857143", "G1 X30 Y40 U15 V21 F0.002"},
         0,
         0,
         0,
         0,
         0,
         1,
         30007},
        {"scale: drawing units to machine units before rounding",
         {{0, 0, 0, 0, 0}, {10, 1.00004, 2, 3, 4}},
         [](MachineProfile& p) {
             // Scaling comes before rounding: 1.00004 / 25.4 is 0.03937, written as 0.0394 with
             // four decimals. Rounding first would throw away digits that still count after the
             // scale. The floor is off so that the case shows nothing but the scaling.
             p.scale = 1 / 25.4;
             p.units = Units::Inches;
             p.decimals = 4;
             p.inverseTimeFloor = 0;
         },
         {"G93", "G1 X0.0394 Y0.0787 U0.1181 V0.1575 F6"},
         0,
         0,
         0,
         0,
         0,
         1,
         10},
    };
    ASSERT_FALSE(cases.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineProfile p = base;
        c.tweak(p);
        const GcodeProgram g = gcodeProgram(c.toolpath, p, {});
        EXPECT_EQ(cutLines(g.text), c.cut);
        EXPECT_EQ(g.summary.leftOut, c.leftOut);
        EXPECT_EQ(g.summary.retimed, c.retimed);
        EXPECT_EQ(g.summary.slowed, c.slowed);
        EXPECT_EQ(g.summary.worstStep, c.worstStep);
        EXPECT_EQ(g.summary.feedPerMinute, c.feedPerMinute);
        // The factor and the time are results of divisions, so they are compared to within a few
        // units in the last place, while the counts are exact.
        EXPECT_DOUBLE_EQ(g.summary.worstFactor, c.worstFactor);
        EXPECT_DOUBLE_EQ(g.summary.totalTime, c.totalTime);
        // The start is not a move and a step left out writes no line, but a dwell counts. The case
        // with a pause has three points and so two moves, one G4 and one G1.
        EXPECT_EQ(g.summary.moves, c.toolpath.size() - 1 - c.leftOut);
    }
}

TEST(GcodeTiming, per_minute_feed_by_each_length_rule) {
    // Step 1: G moves 50, D 25; step 2: G moves 5, D 50; 10 s each.
    const TVertexArray toolpath = {{0, 0, 0, 0, 0}, {10, 30, 40, 15, 20}, {10, 33, 44, 45, 60}};
    struct Case {
        const char* name;
        LengthRule rule;
        std::array<char, 4> axes;
        std::vector<std::string> cut;
    };
    // Under XYZ first, the end on X and Y gives the length: 50 and 5 make F300 and F30. With D on
    // those letters, 25 and 50 make F150 and F300. All axes take hypot(50, 25) = 55.9 and hypot(5,
    // 50) = 50.25, so F335.4 and F301.5. The longer plane is 50 in both steps.
    const Case cases[] = {
        {"XYZ first",
         LengthRule::XyzFirst,
         {'X', 'Y', 'U', 'V'},
         {"G1 X30 Y40 U15 V20 F300", "G1 X33 Y44 U45 V60 F30"}},
        {"XYZ first, D on X and Y",
         LengthRule::XyzFirst,
         {'U', 'V', 'X', 'Y'},
         {"G1 U30 V40 X15 Y20 F150", "G1 U33 V44 X45 Y60 F300"}},
        {"all axes",
         LengthRule::AllAxes,
         {'X', 'Y', 'Z', 'A'},
         {"G1 X30 Y40 Z15 A20 F335.410196625", "G1 X33 Y44 Z45 A60 F301.496268634"}},
        {"longer plane",
         LengthRule::LongerPlane,
         {'X', 'Y', 'U', 'V'},
         {"G1 X30 Y40 U15 V20 F300", "G1 X33 Y44 U45 V60 F300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineProfile p = linuxcncLike();
        p.feedMode = FeedMode::PerMinute;
        p.lengthRule = c.rule;
        p.axes = c.axes;
        // A heat code without {power} is written as it stands; cutLines() finds it by its first
        // two characters.
        p.heatOn = "M3";
        const GcodeProgram g = gcodeProgram(toolpath, p, {});
        EXPECT_EQ(cutLines(g.text), c.cut);
        EXPECT_EQ(g.text.find("G93"), std::string::npos);
        EXPECT_EQ(g.summary.feedPerMinute, 0u); // counts only escapes from inverse time
    }
}

TEST(GcodeTiming, strict_refuses_what_would_be_slowed) {
    const TVertexArray toolpath = {{0, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, {1, 10, 0, 0, 50}};
    // In step 2 the D end moves 50 mm in 1 s, which is 3000 mm/min. The first fault ends the
    // export with strict set; the same toolpath without it is written and the step is counted as
    // slowed.
    EXPECT_EQ(test::errorOf([&] {
                  gcodeProgram(toolpath, linuxcncLike(), {"", true});
              }),
              "Step 2: the D tower would move at 3000 mm/min, faster than its top speed of "
              "1200 mm/min");
    EXPECT_EQ(gcodeProgram(toolpath, linuxcncLike(), {"", false}).summary.slowed, 1u);
}

TEST(GcodeTiming, summary_names_every_adjustment) {
    // Filled by hand, so that the wording is tested apart from the planning. The time shows four
    // significant digits, 123.44 as 123.4, and the factor three. A count of 0 adds nothing, as the
    // shorter texts in other tests show.
    GcodeSummary s;
    s.moves = 300;
    s.totalTime = 123.44;
    s.slowed = 2;
    s.worstStep = 17;
    s.worstFactor = 1.8333;
    s.retimed = 1;
    s.leftOut = 3;
    s.feedPerMinute = 4;
    EXPECT_EQ(gcodeSummaryText(s),
              "Moves: 300  Total time: 123.4 s  Slowed to top speed: 2 (most: step 17, 1.83 "
              "times as long)  Untimed, cut at top speed: 1  Left out (no time, no movement): 3"
              "  Too slow for inverse time, fed per minute: 4");
}

// ---------------------------------------------------------------- acceleration

// Steps that start from rest or stop at their end need 2d/T² on each axis: here 50 is every
// axis's acceleration unless a case says otherwise, and the positions have three decimals.
TEST(GcodeAcceleration, each_rule) {
    // X on 100 in 2 s from rest (50), on at 80, the D end's X by 5 (40), X on by 10 at 80 again
    // (which stops for the pause after it), a pause, X on by 10 at 80 (from rest), a point given
    // twice (no line: the moves either side blend), the D end's X by 4 (32, stopping at the end).
    const TVertexArray mixed = {{0, 0, 0, 0, 0},     {2, 100, 0, 0, 0},   {0.5, 110, 0, 0, 0},
                                {0.5, 110, 0, 5, 0}, {0.5, 120, 0, 5, 0}, {1, 120, 0, 5, 0},
                                {0.5, 130, 0, 5, 0}, {0, 130, 0, 5, 0},   {0.5, 130, 0, 9, 0}};
    // From rest at acceleration a, a distance d takes the square root of 2d / a, here of 20 / 50 =
    // 0.4, so about 0.632 s where the toolpath allows 0.5 s.
    const double root04 = std::sqrt(0.4); // 10 at 50 from rest
    // `checked` counts the steps that start from rest or have to stop, `tooShort` those of them
    // that need more than their axis has. `needed` is the largest need found on each axis over the
    // checked steps, whichever step it comes from.
    struct Case {
        const char* name;
        MachineProfile profile;
        TVertexArray toolpath;
        std::size_t checked, tooShort, worstStep;
        char worstAxis;
        double worstNeed, worstLimit;
        std::array<double, 4> needed;
        double controllerTime;
    };
    // Top speeds that never slow these steps.
    const auto fast = [](MachineProfile p) {
        // 6000 per minute is 100 each second, more than the quickest step in these cases asks for,
        // so the times reach the acceleration check unchanged.
        p.maxSpeedG = p.maxSpeedD = 6000;
        return p;
    };
    MachineProfile unequal = fast(linuxcncLike());
    // With unequal limits the worst step is chosen by ratio and not by size. X needs 120 of its
    // 100 in step 1, a ratio of 1.2, and U needs 30 of its 20 in step 3, a ratio of 1.5, so step 3
    // is named although its number is smaller.
    unequal.acceleration = {100, 100, 20, 20};
    // In the mixed toolpath steps 1, 4, 6 and 8 are checked. Steps 4 and 6 both need 80, and the
    // earlier one is reported. Step 3 would need 40 on U, but it blends on both sides, so U shows
    // the 32 of the last step. The controller's time is the 4.5 s of the steps that keep their
    // time plus 2 * 0.632 for the two that cannot. In the case of times as written, 20 mm in 0.5 s
    // is first slowed to 1 s, so it needs 40 and not 160.
    const std::vector<Case> cases = {
        {"exactly at the limit passes",
         fast(linuxcncLike()),
         {{0, 0, 0, 0, 0}, {1, 25, 0, 0, 0}},
         1,
         0,
         1,
         'X',
         50,
         50,
         {50, 0, 0, 0},
         1},
        {"just over fails, and takes the time its acceleration allows",
         fast(linuxcncLike()),
         {{0, 0, 0, 0, 0}, {1, 25.001, 0, 0, 0}},
         1,
         1,
         1,
         'X',
         50.002,
         50,
         {50.002, 0, 0, 0},
         std::sqrt(25.001 / 25)},
        {"LinuxCNC blends its U and V moves too: the start, the stops and starts at a pause, the "
         "end",
         fast(linuxcncLike()),
         mixed,
         4,
         2,
         4,
         'X',
         80,
         50,
         {80, 0, 32, 0},
         4.5 + 2 * root04},
        {"grbl blends every move as well",
         fast(grblLike()),
         mixed,
         4,
         2,
         4,
         'X',
         80,
         50,
         {80, 0, 32, 0},
         4.5 + 2 * root04},
        {"Marlin blends as grbl does",
         fast(marlinLike()),
         mixed,
         4,
         2,
         4,
         'X',
         80,
         50,
         {80, 0, 32, 0},
         4.5 + 2 * root04},
        {"the time as written: slowed to the top speed, and untimed at it",
         linuxcncLike(),
         {{0, 0, 0, 0, 0}, {0.5, 20, 0, 0, 0}, {0, 20, 0, 20, 0}},
         2,
         0,
         1,
         'X',
         40,
         50,
         {40, 0, 40, 0},
         2},
        {"each axis against its own: the worst needs the most times its acceleration",
         unequal,
         {{0, 0, 0, 0, 0}, {1, 60, 0, 0, 0}, {1, 60, 0, 15, 0}, {2, 210, 0, 75, 0}},
         2,
         2,
         3,
         'U',
         30,
         20,
         {120, 0, 30, 0},
         std::sqrt(1.2) + 1 + std::sqrt(6)},
    };
    ASSERT_FALSE(cases.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccelerationCheck a = gcodeProgram(c.toolpath, c.profile, {}).summary.acceleration;
        EXPECT_EQ(a.checked, c.checked);
        EXPECT_EQ(a.tooShort, c.tooShort);
        EXPECT_EQ(a.worstStep, c.worstStep);
        EXPECT_EQ(a.worstAxis, c.worstAxis);
        // Needs and times come from divisions and roots and get a tolerance; the limit is the
        // profile's own number and is compared exactly.
        EXPECT_NEAR(a.worstNeed, c.worstNeed, 1e-9);
        EXPECT_EQ(a.worstLimit, c.worstLimit);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(a.needed[k], c.needed[k], 1e-9) << "axis " << k;
        EXPECT_NEAR(a.controllerTime, c.controllerTime, 1e-9);
        // The same check whichever way the program is made.
        EXPECT_EQ(checkGcode(c.toolpath, c.profile, {}).acceleration.tooShort, c.tooShort);
    }
}

TEST(GcodeAcceleration, strict_refuses_the_first_step_too_short) {
    // Step 3 stops for the pause after it and needs 150 where U has 50; step 5 moves the D end
    // at 2400 mm/min.
    const TVertexArray toolpath = {{0, 0, 0, 0, 0},    {1, 25, 0, 0, 0},   {0.5, 25, 0, 5, 0},
                                   {0.2, 25, 0, 8, 0}, {0.5, 25, 0, 8, 0}, {0.5, 25, 0, 28, 0}};
    // G gets a higher top speed because step 1 moves it at 1500 mm/min, which strict would refuse
    // before the steps meant here. D stays at 1200 for step 5. Step 1 needs 2 * 25 / 1² = 50,
    // exactly the limit, and so passes; step 3 needs 2 * 3 / 0.2² = 150.
    MachineProfile mm = linuxcncLike();
    mm.maxSpeedG = 6000;
    MachineProfile inches = linuxcncLike();
    inches.units = Units::Inches;
    // A limit of 2 makes step 1 fail already, which shows that the first step too short is named
    // and not the worst. Both top speeds are raised, so speed plays no part here.
    inches.acceleration = {2, 2, 2, 2};
    inches.maxSpeedG = inches.maxSpeedD = 6000;
    struct Case {
        const char* name;
        MachineProfile profile;
        bool strict, strictAcceleration;
        const char* message;
    };
    // The two switches are independent. With both on, the refusal comes in step order: the
    // acceleration fault of step 3 is met before the speed fault of step 5.
    const Case cases[] = {
        {"millimetres", mm, false, true,
         "Step 3: the U axis needs 150 mm/s² to keep the step's time, more than its 50 mm/s²"},
        {"inches, the first", inches, false, true,
         "Step 1: the X axis needs 50 in/s² to keep the step's time, more than its 2 in/s²"},
        {"top speeds alone: the acceleration only counted", mm, true, false,
         "Step 5: the D tower would move at 2400 mm/min, faster than its top speed of 1200 "
         "mm/min"},
        {"both: the first fault found", mm, true, true,
         "Step 3: the U axis needs 150 mm/s² to keep the step's time, more than its 50 mm/s²"},
        {"neither", mm, false, false, "(no error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GcodeOptions options{"", c.strict, c.strictAcceleration};
        EXPECT_EQ(test::errorOf([&] { gcodeProgram(toolpath, c.profile, options); }), c.message);
        // Planning alone has to refuse with the same words as writing, since a caller may check a
        // toolpath without making a program.
        EXPECT_EQ(test::errorOf([&] { checkGcode(toolpath, c.profile, options); }), c.message);
    }
}

TEST(GcodeAcceleration, summary_adds_the_steps_too_short) {
    GcodeSummary s;
    s.moves = 1934;
    s.totalTime = 207.47;
    s.acceleration.controllerTime = 207.47;
    // Needs are known here, but tooShort is still 0, and then the summary says nothing about
    // acceleration.
    s.acceleration.needed = {12.5, 3, 9.25, 2};
    EXPECT_EQ(gcodeSummaryText(s), "Moves: 1934  Total time: 207.5 s");
    s.acceleration.tooShort = 1931;
    s.acceleration.worstStep = 1135;
    s.acceleration.worstAxis = 'U';
    s.acceleration.worstNeed = 77.791;
    s.acceleration.worstLimit = 50;
    // The single figure after "Acceleration needed" is the largest of the four axes, 77.791 shown
    // as 77.79; the 60 on the third axis is not mentioned.
    s.acceleration.needed = {77.791, 3, 60, 2};
    s.acceleration.controllerTime = 243.34;
    EXPECT_EQ(gcodeSummaryText(s),
              "Moves: 1934  Total time: 207.5 s  Too short for the acceleration: 1931 (most: step "
              "1135, U needs 77.79 mm/s², has 50)  Acceleration needed: 77.79 mm/s²  Controller "
              "time: 243.3 s");
    s.acceleration.units = Units::Inches;
    s.acceleration.worstNeed = 3.0627;
    // The need is rounded to four significant digits, 3.0627 to 3.063, but the limit keeps its
    // digits so that it reads like the value in the profile.
    s.acceleration.worstLimit = 1.9685;
    s.acceleration.needed = {2.5, 0.1, 3.0627, 0.2};
    EXPECT_EQ(gcodeSummaryText(s),
              "Moves: 1934  Total time: 207.5 s  Too short for the acceleration: 1931 (most: step "
              "1135, U needs 3.063 in/s², has 1.9685)  Acceleration needed: 3.063 in/s²  "
              "Controller time: 243.3 s");
}

TEST(GcodeAcceleration, job_summary_lines) {
    MachineProfile p = linuxcncLike();
    // The limits in the first line come from the profile and not from the summary. 40.5 shows that
    // a fraction is kept.
    p.acceleration = {50, 50, 40, 40.5};
    GcodeSummary s;
    s.totalTime = 207.47;
    s.acceleration.needed = {12.5, 3, 9.25, 0};
    s.acceleration.controllerTime = 207.47;
    EXPECT_EQ(accelerationLines(s, p),
              "Acceleration needed: X 12.5, Y 3, U 9.25, V 0 mm/s² (the machine's: 50, 50, 40, "
              "40.5)");
    // Steps too short add a second line. The need and the axis entry are set to the same number
    // because both lines print it: 120.25 reads 120.2 in either place.
    s.acceleration.tooShort = 3;
    s.acceleration.worstStep = 17;
    s.acceleration.worstAxis = 'U';
    s.acceleration.worstNeed = s.acceleration.needed[2] = 120.25;
    s.acceleration.worstLimit = 40;
    s.acceleration.controllerTime = 210.04;
    EXPECT_EQ(accelerationLines(s, p),
              "Acceleration needed: X 12.5, Y 3, U 120.2, V 0 mm/s² (the machine's: 50, 50, 40, "
              "40.5)\nToo short for the acceleration: 3 (most: step 17, U needs 120.2 mm/s², has "
              "40); the controller takes 210 s, not 207.5 s");
}

TEST(GcodeAcceleration, controller_time_says_not_only_when_the_shown_digits_differ) {
    struct Case {
        const char* name;
        double controller;
        double designed;
        const char* ending;
    };
    // The comparison is between the times as shown. 418.449 and 418.351 are almost a tenth apart
    // but both read 418.4, so "not" is left out; 418.46 and 418.41 are closer together yet read
    // differently, so both are given.
    const Case cases[] = {
        {"same to the tenth", 418.43, 418.41, "; the controller takes 418.4 s"},
        {"rounded alike from either side", 418.449, 418.351, "; the controller takes 418.4 s"},
        {"a tenth apart", 418.46, 418.41, "; the controller takes 418.5 s, not 418.4 s"},
        {"whole seconds", 210.04, 207.47, "; the controller takes 210 s, not 207.5 s"},
    };
    ASSERT_GT(std::size(cases), 0u);
    const MachineProfile p = linuxcncLike();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GcodeSummary s;
        s.totalTime = c.designed;
        s.acceleration.tooShort = 1;
        s.acceleration.worstAxis = 'X';
        s.acceleration.controllerTime = c.controller;
        const std::string lines = accelerationLines(s, p);
        // Tests the ending alone, so the wording of the needs before it can change without
        // touching this table.
        EXPECT_TRUE(lines.ends_with(c.ending)) << lines;
    }
}

// ---------------------------------------------------------------- errors

TEST(GcodeErrors, each_refusal_names_its_step) {
    // A NaN compares false with everything, so a plain test for "below the low end or above the
    // high end" would let it through. The cases for a time and a coordinate make sure that it is
    // refused.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        TVertexArray toolpath;
        std::function<void(MachineProfile&)> tweak;
        const char* message;
    };
    const auto none = [](MachineProfile&) {};
    // The start is step 0 and the park move has a name instead of a number. Step lines are
    // measured with their F word: 60 / 7 is written as F8.57142857143, which brings step 2 to 33
    // characters, while step 1 with its F6 has 21 and passes the limit of 28.
    const std::vector<Case> cases = {
        {"negative time",
         {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {-1, 2, 0, 0, 0}},
         none,
         "Step 2: a time of -1 s cannot be cut"},
        {"time not a number",
         {{0, 0, 0, 0, 0}, {nan, 1, 0, 0, 0}},
         none,
         "Step 1: a time of Nan s cannot be cut"},
        {"infinite time",
         {{0, 0, 0, 0, 0}, {inf, 1, 0, 0, 0}},
         none,
         "Step 1: a time of +Inf s cannot be cut"},
        {"bad time of the start",
         {{-2, 0, 0, 0, 0}, {1, 1, 0, 0, 0}},
         none,
         "Step 0: a time of -2 s cannot be cut"},
        {"outside the travel after scaling",
         {{0, 0, 0, 0, 0}, {1, 1, 0, 300, 0}},
         [](MachineProfile& p) {
             // The range is compared with the scaled position, 300 * 2 = 600, and the message
             // gives that number. Index 2 is the D end's first axis, U in this profile.
             p.scale = 2;
             p.travel[2] = {0, 500};
         },
         "Step 1: U at 600 is outside the travel 0 to 500"},
        {"below the travel",
         {{0, 0, -3, 0, 0}, {1, 1, 0, 0, 0}},
         [](MachineProfile& p) {
             p.travel[1] = {0, 500};
         },
         "Step 0: Y at -3 is outside the travel 0 to 500"},
        {"coordinate not a number",
         {{0, 0, 0, 0, 0}, {1, 1, 0, 0, nan}},
         none,
         "Step 1: V at Nan is outside the travel -1000 to 1000"},
        {"park outside the travel",
         {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}},
         [](MachineProfile& p) {
             p.park = {0, 0, 0, 2000};
         },
         "Park: V at 2000 is outside the travel -1000 to 1000"},
        {"step line too long",
         {{0, 0, 0, 0, 0}, {10, 30, 40, 15, 20}, {7, 31, 41, 16, 21}},
         [](MachineProfile& p) { p.maxLineLength = 28; },
         "Step 2: its line is 33 characters long: the controller takes lines up to 28"},
        {"start block line too long",
         {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}},
         [](MachineProfile& p) {
             p.maxLineLength = 30;
             // A line from the profile belongs to no step, so the message quotes it instead. Code
             // from the profile is refused when too long, whereas header comments are shortened or
             // broken.
             p.startBlock = {"G64 P0.01 (blend to one hundredth)"};
         },
         "The line \"G64 P0.01 (blend to one hundredth)\" is 34 characters long: the controller "
         "takes lines up to 30"},
        {"empty toolpath", {}, none, "The toolpath has no steps to write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineProfile p = linuxcncLike();
        c.tweak(p);
        EXPECT_EQ(test::errorOf([&] { gcodeProgram(c.toolpath, p, {}); }), c.message);
    }
}

class GcodeFile : public test::FolderTest {};

TEST_F(GcodeFile, writes_the_same_text_as_the_program) {
    // The last point repeats the one before it with no time, so it is left out. That gives the
    // returned summary something to prove beyond its defaults.
    const TVertexArray toolpath = {{0, 0, 0, 0, 0}, {10, 30, 40, 15, 20}, {0, 30, 40, 15, 20}};
    const GcodeSummary s = writeGcode(path("a.ngc"), toolpath, linuxcncLike(), {"a.cut", false});
    // Read in binary, so that the comparison covers the line ends as they are on disk.
    std::ifstream in(path("a.ngc"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, programText(toolpath, linuxcncLike(), "a.cut"));
    EXPECT_EQ(s.leftOut, 1u);
}

TEST_F(GcodeFile, failed_export_leaves_no_file_and_an_existing_one_untouched) {
    // One error of the first pass, one found while writing.
    MachineProfile shortLines = linuxcncLike();
    // "G1 X300 Y400 U150 V200" is 22 characters already, and a blank and any F word take it past
    // 24. The approach to the start fits, so this fault comes up when part of the program could
    // already be written.
    shortLines.maxLineLength = 24;
    struct Case {
        const char* name;
        TVertexArray toolpath;
        MachineProfile profile;
    };
    const Case cases[] = {
        {"bad time", {{0, 0, 0, 0, 0}, {-1, 1, 0, 0, 0}}, linuxcncLike()},
        {"long line", {{0, 0, 0, 0, 0}, {10, 300, 400, 150, 200}}, shortLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty folder because the names in it are compared as a whole below.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        EXPECT_NE(test::errorOf([&] { writeGcode(path("new.ngc"), c.toolpath, c.profile, {}); }),
                  "(no error)");
        const std::string old = file("old.ngc", "G1 X1\n");
        EXPECT_NE(test::errorOf([&] { writeGcode(old, c.toolpath, c.profile, {}); }), "(no error)");
        // Listing the folder after both failures also finds a temporary file left behind, which a
        // look for new.ngc alone would miss.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"old.ngc"});
        std::ifstream in(old, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "G1 X1\n");
    }
}

// ---------------------------------------------------------------- dialects

// What a controller of the profile's kind would take for each move of `text`: inverse time
// takes 60 / F (LinuxCNC with its floor), per minute the profile's length over F.
struct Replayed {
    std::vector<double> times; // the cut's moves and dwells
    std::vector<std::string> problems;
};

// Reads the number after a word's letter. Anything that is not a number to its very end gives NAN,
// which carries through the times and makes the comparisons in the test fail, so a malformed word
// cannot pass unseen.
double wordValue(std::string_view w) {
    double v = 0;
    const auto r = std::from_chars(w.data() + 1, w.data() + w.size(), v);
    return r.ec == std::errc() && r.ptr == w.data() + w.size() ? v : NAN;
}

// Plays the part of the controller: it keeps the position, the feed mode and whether the heat is
// on, and works out how long each line would take from the text alone. The planned times never
// enter it, so agreement with them is a real check of the writer.
Replayed replay(const std::string& text, const MachineProfile& p) {
    Replayed out;
    std::array<double, 4> at{};
    bool inverse = false, cutting = false;
    for (const std::string& line : linesOf(text)) {
        if (line.size() > p.maxLineLength)
            out.problems.push_back("too long: " + line);
        if (line.find('E') != std::string::npos || line.find('e') != std::string::npos)
            if (line[0] != '(' && line[0] != ';')
                out.problems.push_back("E notation: " + line);
        if (line == "G93")
            inverse = true;
        if (line == "G94")
            inverse = false;
        // Ends the recording before the end code or a park move, which are not part of the cut.
        if (line == "M5")
            cutting = false;
        // The preheat dwell comes after heat on, so it is recorded too, as the first entry. The
        // caller has to skip it.
        if (line.rfind("G4 P", 0) == 0 && cutting) {
            const double v = wordValue(line.substr(3));
            out.times.push_back(p.dwellUnit == DwellUnit::Milliseconds ? v / 1000 : v);
        }
        if (line.rfind("G1 ", 0) != 0) {
            cutting = cutting || line.rfind("M3", 0) == 0;
            // Leaves the loop for lines that are no move, after noting heat on. The moves below
            // update the position even while the heat is off, so that the first cut is measured
            // from the start point and not from zero.
            continue;
        }
        std::istringstream words(line.substr(3));
        std::array<double, 4> to{};
        double f = NAN;
        std::size_t k = 0;
        for (std::string w; words >> w;) {
            // The first four words must be the profile's axes in its order; after them only an F
            // word is read.
            if (k < 4) {
                if (w[0] != p.axes[k])
                    out.problems.push_back("axis letters: " + line);
                to[k++] = wordValue(w);
            } else if (w[0] == 'F') {
                f = wordValue(w);
            }
        }
        std::array<double, 4> d;
        for (std::size_t i = 0; i < 4; ++i)
            d[i] = to[i] - at[i];
        const double lg = std::hypot(d[0], d[1]), ld = std::hypot(d[2], d[3]);
        // LinuxCNC's rule: the end on X and Y gives the length if it moves, otherwise the other
        // end does. The first letter tells which end has X and Y.
        const double xyz = p.axes[0] == 'X' ? (lg > 0 ? lg : ld) : (ld > 0 ? ld : lg);
        double length = xyz;
        // In inverse time the length cancels out unless the floor applies, so the profile's rule
        // matters just for feeds per minute, including moves that left inverse time.
        if (p.feedMode == FeedMode::PerMinute || !inverse) {
            if (p.lengthRule == LengthRule::AllAxes)
                length = std::hypot(lg, ld);
            if (p.lengthRule == LengthRule::LongerPlane)
                length = std::max(lg, ld);
        }
        // A move that stays in inverse time below the floor is run at the floor and so ends too
        // early. With 0.001 mm and F6 the rate would be 0.006, the floor makes it 0.1, and the
        // move takes 0.6 s instead of 10 s. This is how the replay would notice a missing escape
        // to G94.
        const double rate = inverse ? std::max(xyz * f, p.inverseTimeFloor) : f;
        // With no movement and a floor of 0 the division would be 0 / 0, so the time is taken from
        // F alone.
        if (cutting)
            out.times.push_back(inverse && xyz == 0 ? 60 / f : 60 * length / rate);
        at = to;
    }
    return out;
}

// A tapered toolpath: the G end circles slowly while the D end sweeps wide, with a few steps
// where the G end nearly stands still, untimed steps, and a pause.
TVertexArray taperedToolpath() {
    // The first point has the D end at 180, 50, where the formula below puts it for an angle of 0,
    // so the first step has no jump.
    TVertexArray t{{0, 100, 50, 180, 50}};
    for (int i = 1; i <= 200; ++i) {
        const double a = i * 0.0314159;
        // Usually 20 / 20 = 1 mm a step, so 200 steps of 0.0314 rad close one circle. For i = 7,
        // 57, 107 and 157 the G end moves 0.000025 mm, less than the three decimals can show.
        const double g = i % 50 == 7 ? 0.0005 : 20;
        t.push_back({0.25 + (i % 13) * 0.1, t.back().XG + g * std::cos(a) / 20,
                     t.back().YG + g * std::sin(a) / 20, 100 + 80 * std::cos(a),
                     50 + 60 * std::sin(a)});
    }
    // An untimed step where the D end moves: it must be retimed, not left out. The repeated point
    // after it has 2 s and becomes a dwell.
    t[40].T = 0;
    t.push_back({2, t.back().XG, t.back().YG, t.back().XD, t.back().YD});
    return t;
}

TEST(GcodeDialects, every_controller_takes_each_step_its_time) {
    MachineProfile linuxcnc = linuxcncLike();
    linuxcnc.preheat = 1;
    MachineProfile fluidnc = grblLike();
    // Builds on the grbl profile but feeds per minute, so the length over all four axes now enters
    // the F words, which inverse time never needs.
    fluidnc.axes = {'X', 'Y', 'A', 'B'};
    fluidnc.feedMode = FeedMode::PerMinute;
    MachineProfile perMinuteLinuxcnc = linuxcncLike();
    perMinuteLinuxcnc.feedMode = FeedMode::PerMinute;
    MachineProfile tinyAndHuge = linuxcncLike();
    // Eight decimals keep the steps of 0.00001 mm visible, and the huge top speeds leave 900 mm in
    // 3 ns as it is, at 1.8e13 mm/min. The F words then span many orders of magnitude and still
    // have to come out without an exponent.
    tinyAndHuge.decimals = 8;
    tinyAndHuge.maxSpeedG = tinyAndHuge.maxSpeedD = 1e15;
    struct Case {
        const char* name;
        MachineProfile profile;
        TVertexArray toolpath;
    };
    TVertexArray extreme = {{0, 0, 0, 0, 0},
                            {1e-7, 1e-5, 0, 0.002, 0},
                            {1e7, 2e-5, 0, 0.003, 0},
                            {3e-9, 900, 0, 900, 0}};
    const Case cases[] = {
        {"LinuxCNC, inverse time with its floor", linuxcnc, taperedToolpath()},
        {"LinuxCNC, per minute", perMinuteLinuxcnc, taperedToolpath()},
        {"grblHAL, inverse time", grblLike(), taperedToolpath()},
        {"FluidNC, per minute over all axes", fluidnc, taperedToolpath()},
        {"Marlin, per minute along the longer plane", marlinLike(), taperedToolpath()},
        {"huge and tiny values", tinyAndHuge, extreme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GcodeProgram g = gcodeProgram(c.toolpath, c.profile, {"taper.cut", false});
        // A step left out would shift the recorded times against the toolpath and make the
        // comparison below meaningless.
        ASSERT_EQ(g.summary.leftOut, 0u);
        const Replayed r = replay(g.text, c.profile);
        EXPECT_TRUE(r.problems.empty()) << r.problems.front();
        EXPECT_EQ(g.text.find('E'), std::string::npos);
        // The planned times: the toolpath's, with untimed steps timed by the summary.
        ASSERT_EQ(r.times.size(), g.summary.moves + (c.profile.preheat > 0));
        double sum = 0;
        for (double t : r.times)
            sum += t;
        // The sum includes untimed steps at the time the summary planned for them, which the
        // comparison step by step has to pass over.
        EXPECT_NEAR(sum, g.summary.totalTime + c.profile.preheat, 1e-9 * sum);
        std::size_t k = c.profile.preheat > 0 ? 1 : 0;
        if (c.profile.preheat > 0) {
            EXPECT_NEAR(r.times[0], c.profile.preheat, 1e-3); // a dwell in whole milliseconds
        }
        for (std::size_t i = 1; i < c.toolpath.size() && k < r.times.size(); ++i) {
            const double want = c.toolpath[i].T;
            // Moves on before the test for an untimed step, so that the index keeps pace with the
            // toolpath when that step is skipped.
            ++k;
            if (want == 0)
                continue; // retimed: every untimed step here moves
            // The tolerance is relative: F has twelve significant digits, so the time read back
            // from it is good to about one part in 1e11.
            EXPECT_NEAR(r.times[k - 1], want, 1e-10 * want) << "step " << i;
        }
    }
}

// ---------------------------------------------------------------- fixed-point text

// `toml` with the values of `values` ("table.key" or a top-level key) in place of its own.
std::string withValues(const std::string& toml, const std::map<std::string, std::string>& values) {
    // Works line by line and remembers the last table header as a prefix, so "scale" matches
    // before the first table and "feed.travel" inside [feed]. A line without " = " yields itself
    // as the key and is copied unchanged. A key that the text does not have is not added.
    std::istringstream in(toml);
    std::string out, line, table;
    while (std::getline(in, line)) {
        if (line.starts_with("["))
            table = line.substr(1, line.find(']') - 1) + ".";
        const std::string key = line.substr(0, line.find(" = "));
        if (const auto v = values.find(table + key); v != values.end() && key != line)
            line = key + " = " + v->second;
        out += line + "\n";
    }
    return out;
}

// Every built-in profile with every number at the low or the high end of its range, and with
// the ends mixed where they pull apart (tiny scale against top speeds, and the reverse): every
// program still writes only plain numbers in range, and no F0 or G4 P0.
TEST(GcodeRanges, every_profile_at_the_ends_of_its_ranges_writes_plain_numbers) {
    const std::map<std::string, std::string> low = {
        {"scale", "0.001"},
        {"decimals", "0"},
        {"max_line_length", "60"}, // at 40 most of these programs have a line too long
        {"feed.travel", "0.1"},
        {"feed.max_speed_g", "0.1"},
        {"feed.max_speed_d", "0.1"},
        {"feed.inverse_time_floor", "0"},
        {"acceleration.xg", "0.01"},
        {"acceleration.yd", "0.01"},
        {"heat.power", "0"},
        {"heat.preheat", "0"},
        {"travel.xg", "[-100000, -99999]"},
        {"travel.yg", "[-100000, -99999]"},
        {"travel.xd", "[0.3, 1.3]"},
        {"display.xy_z", "-100000"},
    };
    const std::map<std::string, std::string> high = {
        {"scale", "1000"},
        {"decimals", "9"},
        {"max_line_length", "4096"},
        {"feed.travel", "100000"},
        {"feed.max_speed_g", "100000"},
        {"feed.max_speed_d", "100000"},
        {"feed.inverse_time_floor", "100000"},
        {"acceleration.xg", "100000"},
        {"acceleration.yd", "100000"},
        {"heat.power", "1000000"},
        {"heat.preheat", "600"},
        {"travel.xg", "[-100000, 100000]"},
        {"travel.yg", "[99999, 100000]"},
        {"travel.yd", "[0, 1]"},
        {"display.uv_z", "100000"},
    };
    const std::map<std::string, std::string> tinyScaleFastTowers = {
        {"scale", "0.001"},
        {"decimals", "9"},
        {"feed.max_speed_g", "100000"},
        {"feed.max_speed_d", "100000"},
        {"feed.inverse_time_floor", "100000"}};
    const std::map<std::string, std::string> hugeScaleSlowTowers = {
        {"scale", "1000"},
        {"decimals", "0"},
        {"feed.travel", "0.1"},
        {"feed.max_speed_g", "0.1"},
        {"feed.max_speed_d", "0.1"},
        {"travel.xg", "[-100000, 100000]"},
        {"travel.xd", "[-100000, 100000]"}};
    // Pointers, so that the maps are not copied into the array; they live until the test ends.
    const std::pair<const char*, const std::map<std::string, std::string>*> ends[] = {
        {"low", &low},
        {"high", &high},
        {"tiny scale, fast towers", &tinyScaleFastTowers},
        {"huge scale, slow towers", &hugeScaleSlowTowers}};
    const std::vector<std::string> names = builtInMachineNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        for (const auto& [label, values] : ends) {
            SCOPED_TRACE(name + ", " + label);
            const std::string toml = withValues(builtInMachineToml(name), *values);
            // The altered text has to be a valid profile first: these values are the ends of the
            // ranges, and a rejected profile would show nothing about the programs written from
            // it.
            ASSERT_NO_THROW(parseMachineProfile(toml, name));
            EXPECT_EQ(fuzz::exerciseMachineProfile(toml), "");
        }
    }
}

TEST(FixedText, table) {
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    // Trailing zeros and a bare point are dropped, and a negative value that rounds to nothing
    // loses its sign. The large values go beyond what a 64-bit integer holds, so a shortcut
    // through integers must not be taken for them.
    const Case cases[] = {
        {0, 4, "0"},
        {-0.0, 4, "0"},
        {-0.00004, 4, "0"},
        {-0.00005, 4, "-0.0001"}, // the double lies just beyond the tie
        {0.125, 2, "0.12"},       // an exact tie goes to even
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {123.456789, 3, "123.457"},
        {-123.4, 4, "-123.4"},
        {100, 4, "100"},
        {1.0000001, 6, "1"},
        {0.1 + 0.2, 12, "0.3"},
        {1e-7, 4, "0"},
        {1e-7, 20, "0.0000001"},
        {5e-324, 20, "0"},
        {1e15, 4, "1000000000000000"},
        {123456789012.5, 0, "123456789012"},
        {1e22, 0, "10000000000000000000000"},
        {-0x1p100, 2, "-1267650600228229401496703205376"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(numberText(c.value) + " to " + std::to_string(c.decimals));
        const std::string text = fixedText(c.value, c.decimals);
        EXPECT_EQ(text, c.text);
        // fixedValue() has to return the very double that reading the text gives, so that planning
        // with it uses the positions the controller will see.
        double read = 0;
        std::from_chars(text.data(), text.data() + text.size(), read);
        EXPECT_EQ(fixedValue(c.value, c.decimals), read);
    }
}

// to_chars rounds the exact binary value: the fast path must agree everywhere, ties included.
TEST(FixedText, agrees_with_exact_rounding) {
    // The fixed seed makes each run try the same values, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mag(-3, 13);
    std::uniform_int_distribution<int> dec(0, 12);
    for (int i = 0; i < 200000; ++i) {
        const int d = dec(rng);
        double v = std::pow(10.0, mag(rng)) * (i % 2 ? -1 : 1);
        // Random values almost never hit a tie, so every fourth one is moved there: with one
        // decimal, 3.27 becomes (32 + 0.5) / 10 = 3.25. Division may leave it a hair beside the
        // tie, which tests the same decision.
        if (i % 4 == 0) // near and on ties: k + 0.5 units of the last place
            v = (std::floor(v * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);
        // Room for the longest double in fixed notation, 309 digits before the point, with a sign
        // and twelve decimals.
        char buf[400];
        char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d).ptr;
        std::string exact(buf, end);
        // Without decimals the zeros at the end belong to the number, and 100 would turn into 1.
        // The order matters too: zeros, then the point, then the sign, so that "-0.00" becomes
        // "-0." and "-0" and at last "0".
        if (d > 0)
            exact.erase(exact.find_last_not_of('0') + 1);
        if (exact.back() == '.')
            exact.pop_back();
        if (exact == "-0")
            exact = "0";
        ASSERT_EQ(fixedText(v, d), exact) << numberText(v) << " to " << d;
        double read = 0;
        std::from_chars(exact.data(), exact.data() + exact.size(), read);
        ASSERT_EQ(fixedValue(v, d), read) << numberText(v) << " to " << d;
    }
}

// ---------------------------------------------------------------- LinuxCNC's interpreter

// Runs the check script with /usr/bin/python3, Debian's, which has LinuxCNC's module; returns
// its exit status and output.
std::pair<int, std::string> runCheck(const std::string& program, const std::string& expected,
                                     const std::string& outputPath) {
    // Passes the two file names as the script's arguments and keeps its output in a file of the
    // caller's choice.
    const test::ScriptRun run =
        test::runPythonScript(KORVEX_GCODE_CHECK, {program, expected}, outputPath);
    return {run.status, run.output};
}

// Writes the shortest text that reads back as the same double, so the script compares against
// unrounded values. The longest such text is 24 characters and fits the buffer.
std::string exactText(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The expected steps for the script: the toolpath in machine units, steps left out skipped.
std::string expectedSteps(const TVertexArray& toolpath, const MachineProfile& p) {
    // Takes the times straight from the toolpath, so it matches the program only where nothing was
    // slowed, retimed or left out; both tests that use it assert that. The positions are scaled
    // but not rounded, and the number of decimals is given in the heading.
    std::string out = std::string("units ") + (p.units == Units::Inches ? "in" : "mm") +
                      "\ndecimals " + std::to_string(p.decimals) + "\n";
    auto point = [&](const TVertex& v) {
        return exactText(v.XG * p.scale) + " " + exactText(v.YG * p.scale) + " " +
               exactText(v.XD * p.scale) + " " + exactText(v.YD * p.scale);
    };
    out += "start " + point(toolpath[0]) + "\n";
    if (p.preheat > 0)
        out += "preheat " + exactText(p.preheat) + "\n";
    // The total covers the steps alone: neither the preheat nor the time of the start point is
    // added.
    double total = 0;
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        out += "step " + exactText(toolpath[i].T) + " " + point(toolpath[i]) + "\n";
        total += toolpath[i].T;
    }
    if (!p.park.empty())
        out += "park " + exactText(p.park[0]) + " " + exactText(p.park[1]) + " " +
               exactText(p.park[2]) + " " + exactText(p.park[3]) + "\n";
    return out + "total " + exactText(total) + "\n";
}

class LinuxcncInterpreter : public test::FolderTest {
  protected:
    // Writes the program and has LinuxCNC's interpreter check it.
    GcodeSummary check(const TVertexArray& toolpath, const MachineProfile& p) {
        const std::string program = path("program.ngc");
        // The program goes through the file writer, so the interpreter reads the bytes a user
        // would load. The summary is returned because the callers judge from it whether the
        // toolpath's times were kept.
        const GcodeSummary s = writeGcode(program, toolpath, p, {"check.cut", false});
        const std::string expected = file("expected.txt", expectedSteps(toolpath, p));
        const auto [status, output] = runCheck(program, expected, path("output.txt"));
        EXPECT_EQ(status, 0) << output;
        return s;
    }
};

MachineProfile interpreterProfile() {
    // Switches on the percent lines, preview comments, preheat, start block and park move, so that
    // the interpreter has to accept those as well as the cut.
    MachineProfile p = linuxcncLike();
    p.decimals = 4;
    p.percent = true;
    p.displayComments = true;
    p.preheat = 1.5;
    p.park = {0, 0, 0, 0};
    p.startBlock = {"G17", "G64 P0.001"};
    return p;
}

TEST_F(LinuxcncInterpreter, example_wing) {
    TVertexArray wing;
    readCutFile(KORVEX_EXAMPLES "/wing.cut", wing);
    // Makes sure that a real wing was read; a nearly empty toolpath would pass the check without
    // proving much.
    ASSERT_GT(wing.size(), 100u);
    const GcodeSummary s = check(wing, interpreterProfile());
    EXPECT_EQ(s.slowed + s.retimed + s.leftOut, 0u); // so the toolpath's times are the plan
}

TEST_F(LinuxcncInterpreter, taper_with_a_nearly_still_end_escapes_the_rate_floor) {
    TVertexArray t{{1, 100, 50, 180, 50}};
    for (int i = 1; i <= 60; ++i) {
        const double a = i * 0.05;
        // Every third step moves the G end about 0.0003 mm in at least 1.5 s, at most 0.014 mm/min
        // and far below the floor of 0.1. With four decimals that movement is still written, so G
        // and not D sets the length.
        const double g = i % 3 == 0 ? 0.0003 : 0.8; // the G end all but stands still
        t.push_back({1.5 + (i % 7) * 0.25, t.back().XG + g, t.back().YG + g * std::sin(a) / 2,
                     100 + 80 * std::cos(a), 50 + 60 * std::sin(a)});
    }
    t.push_back({2, t.back().XG, t.back().YG, t.back().XD + 0.0002, t.back().YD}); // UV only
    t.push_back({3, t.back().XG, t.back().YG, t.back().XD, t.back().YD});          // a pause
    MachineProfile inches = interpreterProfile();
    inches.units = Units::Inches;
    // The same shape in inches. Scaling makes the movements 25.4 times smaller while the floor
    // stays 0.1 of the new unit, so the floor is reached sooner.
    inches.scale = 1 / 25.4;
    inches.inverseTimeFloor = 0.1; // LinuxCNC's floor is 0.1 of the program's units
    inches.park = {0, 0, 0, 0};
    for (const MachineProfile& p : {interpreterProfile(), inches}) {
        SCOPED_TRACE(p.units == Units::Inches ? "inches" : "millimetres");
        const GcodeSummary s = check(t, p);
        // Without an escape from inverse time the run would not touch the rule this test is for,
        // so the count is required to be above 0.
        EXPECT_GT(s.feedPerMinute, 0u);
        EXPECT_EQ(s.slowed + s.retimed + s.leftOut, 0u);
    }
}

} // namespace
} // namespace korvex
