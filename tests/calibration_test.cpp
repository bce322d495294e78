// The calibration job: its starting text, its refusals, and its program through LinuxCNC's own
// interpreter, every strip's passes straight through the block at its speed on both towers.
#include "folder_test.h"
#include "job/job_file.h"
#include "job/job_plan.h"
#include "machine/gcode_writer.h"
#include "python_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

// Shortest decimal text that reads back as the same double, whatever the locale: 15.0 gives "15"
// and 0.8 gives "0.8". std::to_chars writes no terminating null, so the string is built from the
// start of the buffer and the end pointer it returns.
std::string num(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The starting text with whole lines replaced, each of which it must hold.
std::string edited(const std::vector<std::pair<std::string, std::string>>& changes,
                   std::string text = calibrationJobText("linuxcnc")) {
    // Changes apply in order, so a later one searches the text an earlier one left. The search is
    // for plain text and takes the first match: "height = 100.0" finds the block's line because
    // safe_height holds another value. Keep enough of the value in each pattern to tell such lines
    // apart.
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos) {
            // A non-fatal failure, since gtest's ASSERT macros cannot be used in a function that
            // returns a value. The test is marked failed, and the remaining changes are still
            // made.
            ADD_FAILURE() << "the starting text lacks " << from;
            continue;
        }
        text.replace(at, from.size(), to);
    }
    return text;
}

// What the check script is told: the job's own block and strips, in machine units.
std::string expectedOf(const Job& job, const MachineProfile& p) {
    // The job must hold a calibration, as the optional is dereferenced without a check.
    const JobBlock& b = job.setup.block;
    const CalibrationCut& cut = *job.calibration;
    // One scale serves lengths and speeds alike, so a speed stays per second and just its length
    // unit changes.
    const auto u = [&](double v) { return num(v * p.scale); };
    // One keyword a line, then its values. The block's four numbers are front, back, bottom and
    // top, the top being worked out as bottom plus height. The notch comes from a constant of the
    // program, not from the job.
    std::string out = std::string("units ") + (p.units == Units::Inches ? "in" : "mm") +
                      "\ndecimals " + std::to_string(p.decimals) + "\nblock " + u(b.front) + " " +
                      u(b.back) + " " + u(b.bottom) + " " + u(b.bottom + b.height) + "\nwidth " +
                      u(cut.width) + "\ngap " + u(cut.gap) + "\nnotch " + u(kNotchDepth) + "\n";
    // Speeds keep the job's order, which is the order of the strips from the top down; sorting
    // them here would pair the wrong speed with a strip.
    for (const double speed : cut.speeds)
        out += "speed " + u(speed) + "\n";
    return out;
}

// Adds nothing to FolderTest but a suite name. It has to differ from the plain "Calibration" suite
// below, because gtest refuses TEST and TEST_F in one suite.
class CalibrationTest : public test::FolderTest {};

TEST_F(CalibrationTest, every_strip_is_cut_straight_through_at_its_speed_by_linuxcnc) {
    // A strip layout reaches margin + strips × width + gaps between them below the block's top.
    // Eight strips of 10 with 5 between and a margin of 5 reach 5 + 80 + 35 = 120, too far for the
    // starting height of 100, so that case also raises the height to 160.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
    } cases[] = {
        {"the starting job as printed", {}},
        {"four speeds out of order, narrower strips, a small margin, a long lead-in",
         {{"speeds = [1.0, 1.5, 2.0, 3.0, 4.0, 6.0]", "speeds = [5, 0.8, 2.5, 1.25]"},
          {"width = 10.0", "width = 7.5"},
          {"margin = 5.0", "margin = 1.5"},
          {"gap = 5.0", "gap = 3"},
          {"lead_in = 15.0", "lead_in = 30"},
          {"front = 40.0", "front = 60.0"}}},
        {"eight strips in a taller, shallower block on other faces",
         {{"speeds = [1.0, 1.5, 2.0, 3.0, 4.0, 6.0]", "speeds = [0.7, 1, 1.4, 2, 2.8, 4, 5.6, 8]"},
          {"height = 100.0", "height = 160.0"},
          {"safe_height = 140.0", "safe_height = 200.0"},
          {"back = 190.0", "back = 90.0"},
          {"d_face = 100.0", "d_face = 0.0"},
          {"g_face = 500.0", "g_face = 1175.0"}}},
        {"entry from a point at each face, apart",
         {{"from = \"above\"", "from = \"point\"\nroot = [20.0, 150.0]\ntip = [25.0, 140.0]"},
          {"safe_height = 140.0", ""}}},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Job job = parseJob(edited(c.changes), "cal.toml", "");
        const JobPlan plan = planJob(job);
        // Fatal, because a plan with strips missing or added would make the script's comparison
        // meaningless.
        ASSERT_EQ(plan.strips.size(), job.calibration->speeds.size());
        writeGcode(path("cal.ngc"), plan.toolpath, plan.machine, {"cal.toml", true});
        // Built from the profile the program was written with, so the units and decimals the
        // script is told are those of the G-code.
        const std::string expected = file("expected.txt", expectedOf(job, plan.machine));
        // The script takes the program first and the expectations second. Both files have the same
        // names in each case, so they must be rewritten before this run.
        const test::ScriptRun run = test::runPythonScript(
            KORVEX_CALIBRATION_CHECK, {path("cal.ngc"), expected}, path("check.log"));
        // A status of 0 is the pass. On failure the script's own output is shown, and the next
        // case still runs.
        EXPECT_EQ(run.status, 0) << run.output;
    }
}

// The passes are where the kerf is measured, so no kerf is applied to them: the program is the
// same whatever the job's kerf.
TEST_F(CalibrationTest, the_kerf_is_not_applied_to_the_passes) {
    const JobPlan none = planJob(parseJob(edited({}), "cal.toml", ""));
    // Both kerfs are set, and to different values, so an offset taken from either one or from
    // their difference would move some row.
    const JobPlan kerf = planJob(
        parseJob(edited({{"kerf_a = 0.0", "kerf_a = 0.8"}, {"kerf_b = 0.0", "kerf_b = 0.6"}}),
                 "cal.toml", ""));
    // Compares the rows of the whole toolpath, lead-ins and moves between strips included, not
    // just the passes.
    EXPECT_EQ(test::rows(kerf.toolpath), test::rows(none.toolpath));
}

TEST(Calibration, values_that_cut_no_useful_strips_are_refused) {
    // Replaces the whole speeds line without adding a line, so the positions in the messages can
    // be counted by hand. "speeds = " is 9 characters, which puts the bracket at column 10; in
    // "[1, 2, 0, 4]" the third value is then at column 17.
    const auto speeds = [](const std::string& list) {
        return std::pair<std::string, std::string>{"speeds = [1.0, 1.5, 2.0, 3.0, 4.0, 6.0]",
                                                   "speeds = " + list};
    };
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
        std::string message;
    } cases[] = {
        {"three speeds",
         {speeds("[1, 2, 4]")},
         "cal.toml:36:10: \"calibration.speeds\" must hold at least 4 speeds, one a strip, not 3"},
        {"no speeds",
         {speeds("[]")},
         "cal.toml:36:10: \"calibration.speeds\" must hold at least 4 speeds, one a strip, not 0"},
        {"a speed of 0",
         {speeds("[1, 2, 0, 4]")},
         "cal.toml:36:17: \"calibration.speeds[2]\" must be above 0, not 0"},
        {"a speed below 0",
         {speeds("[-1, 2, 3, 4]")},
         "cal.toml:36:11: \"calibration.speeds[0]\" must be above 0, not -1"},
        {"a speed that is not a number",
         {speeds("[1, 2, \"3\", 4]")},
         "cal.toml:36:17: \"calibration.speeds[2]\" must be a number, not a string"},
        {"a width of 0",
         {{"width = 10.0", "width = 0"}},
         "cal.toml:37:9: \"calibration.width\" must be above 0, not 0"},
        {"a width below 0",
         {{"width = 10.0", "width = -10"}},
         "cal.toml:37:9: \"calibration.width\" must be above 0, not -10"},
        {"strips deeper than the block",
         {{"height = 100.0", "height = 90.0"}, {"safe_height = 140.0", "safe_height = 120.0"}},
         "cal.toml:36:10: The strips do not fit the block: 6 strips 10 wide, 5 apart, from 5 "
         "below its top, reach 90 down, and the block is 90 high"},
        {"wider strips than the block holds",
         {{"width = 10.0", "width = 14"}},
         "cal.toml:36:10: The strips do not fit the block: 6 strips 14 wide, 5 apart, from 5 "
         "below its top, reach 114 down, and the block is 100 high"},
        {"no margin: the first pass would run along the block's top",
         {{"margin = 5.0", "margin = 0"}},
         "cal.toml:38:10: \"calibration.margin\" must be above 0, not 0"},
        {"a gap of 0",
         {{"gap = 5.0", "gap = 0"}},
         "cal.toml:39:7: \"calibration.gap\" must be above 0, not 0"},
        {"a speed beyond the machine's",
         {speeds("[1, 2, 4, 25]")},
         "\"calibration.speeds[3]\" must be at most 20 mm/s, the fastest the machine's towers "
         "move, not 25"},
        {"parts beside the strips",
         {{"[calibration]", "[[part]]\nkind = \"shape\"\n[calibration]"}},
         "cal.toml:35:1: A calibration job cuts its strips and no parts: give [calibration] or "
         "[[part]], not both"},
        {"an entry point inside the block",
         {{"from = \"above\"", "from = \"point\"\nroot = [10.0, 150.0]\ntip = [100.0, 60.0]"},
          {"safe_height = 140.0", ""}},
         "The way in at the tip face runs through the block: (100, 60) to (25, 115); start the "
         "wire outside it, clear of the strips"},
        {"a lead-in too short for the machine to reach a fast strip's speed",
         {speeds("[1, 2, 4, 20]"), {"lead_in = 15.0", "lead_in = 1"}},
         "Step 42: Strip 4's pass is slowed by the machine to 4.955 mm/s from 20: lengthen "
         "\"calibration.lead_in\" for its acceleration"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing and planning both run inside the lambda, so a refusal from either is caught. A
        // job that is wrongly accepted fails too, as errorOf then returns "(no error)", which no
        // case expects.
        EXPECT_EQ(errorOf([&] { planJob(parseJob(edited(c.changes), "cal.toml", "")); }),
                  c.message);
    }
}

// The starting job names the machine asked for, reads back as it was written, and plans: its
// summary names every strip, its speed and what to measure.
TEST(Calibration, the_starting_job_plans_and_says_what_to_measure) {
    for (const char* machine : {"linuxcnc", "grblhal", "marlin"}) {
        SCOPED_TRACE(machine);
        const std::string text = calibrationJobText(machine);
        const Job job = parseJob(text, "cal.toml", "");
        EXPECT_EQ(job.setup.machine, machine);
        // Fatal, as the lines below dereference the calibration.
        ASSERT_TRUE(job.calibration);
        // Ties the numbers in the starting text to CalibrationCut's default values: a change to
        // one needs the same change in the other.
        EXPECT_EQ(*job.calibration, CalibrationCut{});
        EXPECT_TRUE(parseJob(jobToml(job, ""), "cal.toml", "") == job);
        const std::string summary = jobSummaryText(job, planJob(job));
        const std::vector<double>& speeds = job.calibration->speeds;
        for (std::size_t k = 0; k < speeds.size(); ++k) {
            // Strips are numbered from 1 while k starts at 0. For k = 1 and the starting speeds
            // this gives "Strip 2 (below strip 1) at 1.5 mm/s: ...".
            const std::string strip =
                "Strip " + std::to_string(k + 1) + " (" +
                (k == 0 ? "the top one" : "below strip " + std::to_string(k)) + ") at " +
                num(speeds[k]) +
                " mm/s: measure its width at the root and the tip face with "
                "a caliper, light pressure\n";
            EXPECT_NE(summary.find(strip), std::string::npos) << summary;
            // The results table to fill in has a row for each speed, such as "1.5,ROOT,TIP". The
            // newline and indent in the pattern hold the match to the start of a line, so 1.5
            // cannot be found inside a longer number.
            EXPECT_NE(summary.find("\n  " + num(speeds[k]) + ",ROOT,TIP"), std::string::npos);
        }
        EXPECT_NE(summary.find("no kerf is applied to the passes"), std::string::npos);
        EXPECT_NE(summary.find("korvex-cli calibrate --fit FILE.csv --width 10:\n  speed,root,tip"),
                  std::string::npos);
    }
}

} // namespace
} // namespace korvex
