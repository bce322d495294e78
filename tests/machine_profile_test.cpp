// Machine profiles: the built-in dialects, every field read from TOML, exact positioned errors,
// profile files on disk and the name-or-path choice.
#include "files/io_error.h"
#include "machine/machine_profile.h"
#include "model/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::errorOf;

// KORVEX_TEST_DATA has to expand to a string giving a folder path, and the profiles are looked up
// relative to it, two levels up. Moving either folder breaks the comparison of the built-in texts
// with their files.
const std::string kProfilesFolder = std::string(KORVEX_TEST_DATA) + "/../../machine/profiles";

// Reads the bytes as they are: binary mode keeps line ends untranslated, so the result can be
// compared byte for byte with a text in memory. A file that cannot be opened gives an empty string
// instead of an error, and shows up only as a failed comparison in the caller.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every key with a value unlike the defaults, integers where numbers are taken; no comments,
// so the positions in the messages below are easy to check.
const char* const kValid = R"(description = "test cutter"
units = "mm"
scale = 1
decimals = 3
max_line_length = 60
[axes]
xg = "X"
yg = "Y"
xd = "U"
yd = "V"
[feed]
mode = "per-minute"
length_rule = "longer-plane"
travel = 500
max_speed_g = 900.5
max_speed_d = 800
inverse_time_floor = 0
[heat]
on = "M3 S{power}"
power = 255
off = "M5"
preheat = 1.5
dwell_unit = "milliseconds"
[program]
start = ["G17", "M7"]
end = ["M9"]
park = [0, 0, 0, 0]
end_code = "M30"
percent = true
[travel]
xg = [0, 800]
yg = [-10, 400]
xd = [0, 800.5]
yd = [0, 400]
[display]
comments = true
xy_z = -5
uv_z = 750
[acceleration]
xg = 40
yg = 30.5
xd = 40
yd = 2e1
blend = "xyz-only"
)";

// The expected result of parsing kValid under the name "t", written out by hand so that it does
// not depend on the parser. A change to a value in kValid needs the same change here. Fields not
// set here, such as junctionDeviation and stream, keep the defaults of MachineProfile.
MachineProfile validProfile() {
    MachineProfile p;
    p.name = "t";
    p.description = "test cutter";
    p.axes = {'X', 'Y', 'U', 'V'};
    p.units = Units::Millimetres;
    p.scale = 1;
    p.decimals = 3;
    p.maxLineLength = 60;
    p.feedMode = FeedMode::PerMinute;
    p.lengthRule = LengthRule::LongerPlane;
    p.travelFeed = 500;
    p.maxSpeedG = 900.5;
    p.maxSpeedD = 800;
    p.inverseTimeFloor = 0;
    // In the order xg, yg, xd, yd, like the axes, the park and the travel. The last value is
    // written 2e1 in the text, so this also checks that an exponent is read as 20.
    p.acceleration = {40, 30.5, 40, 20};
    p.blending = Blending::XyzOnly;
    p.heatOn = "M3 S{power}";
    p.heatPower = 255;
    p.heatOff = "M5";
    p.preheat = 1.5;
    p.dwellUnit = DwellUnit::Milliseconds;
    p.startBlock = {"G17", "M7"};
    p.endBlock = {"M9"};
    p.park = {0, 0, 0, 0};
    p.endCode = "M30";
    p.percent = true;
    p.travel = {{{0, 800}, {-10, 400}, {0, 800.5}, {0, 400}}};
    p.displayComments = true;
    p.xyZ = -5;
    p.uvZ = 750;
    return p;
}

// kValid with the first `from` replaced by `to`.
std::string edited(const std::string& from, const std::string& to) {
    // Each call starts again from kValid, so edits do not add up; a test that needs two changes
    // makes the second on the returned string. Only the first match is changed: "xg = 40" reaches
    // the [acceleration] table because the earlier xg lines have other values.
    std::string text = kValid;
    const auto at = text.find(from);
    // Without this stop a case whose `from` no longer matches kValid would have no edit to make.
    // Throwing makes the outdated case fail, with the missing text named.
    if (at == std::string::npos)
        throw std::logic_error("not in the valid profile: " + from);
    // The new text may hold line breaks or remove whole lines. Each added line moves everything
    // after it down by one, which the positions in the expected messages must take into account.
    return text.replace(at, from.size(), to);
}

// One comparison covers all fields, so it relies on the equality operator of MachineProfile. The
// numbers are compared exactly; the fractions used in kValid, such as 900.5 and 30.5, are exact in
// binary.
TEST(MachineProfile, reads_every_field) {
    EXPECT_EQ(parseMachineProfile(kValid, "t"), validProfile());
}

// A profile written before the junction deviation was a key still loads, with grbl's $11.
TEST(MachineProfile, reads_the_junction_deviation_or_keeps_grbls) {
    // kValid has no junction_deviation key, so the value seen here can only be the default.
    EXPECT_EQ(parseMachineProfile(kValid, "t").junctionDeviation, 0.01);
    // The blend line is the last one of kValid and belongs to [acceleration], so a key put after
    // it falls into that table.
    const std::string text =
        edited("blend = \"xyz-only\"", "blend = \"xyz-only\"\njunction_deviation = 0.05");
    EXPECT_EQ(parseMachineProfile(text, "t").junctionDeviation, 0.05);
}

// Each case makes one edit to the text and the matching change to the expected profile, then
// compares the whole profiles. That also catches an edit that disturbs a field it should not
// touch.
TEST(MachineProfile, reads_each_choice_of_the_enumerations) {
    struct Case {
        const char* from;
        const char* to;
        // A plain function pointer is enough because the lambdas capture nothing. A case that
        // needs a local variable would not convert to this type.
        void (*expect)(MachineProfile&);
    };
    const Case cases[] = {
        {R"(units = "mm")", R"(units = "inch")",
         [](MachineProfile& p) { p.units = Units::Inches; }},
        {R"(mode = "per-minute")", R"(mode = "inverse-time")",
         [](MachineProfile& p) { p.feedMode = FeedMode::InverseTime; }},
        {R"(length_rule = "longer-plane")", R"(length_rule = "xyz-first")",
         [](MachineProfile& p) { p.lengthRule = LengthRule::XyzFirst; }},
        {R"(length_rule = "longer-plane")", R"(length_rule = "all-axes")",
         [](MachineProfile& p) { p.lengthRule = LengthRule::AllAxes; }},
        {R"(dwell_unit = "milliseconds")", R"(dwell_unit = "seconds")",
         [](MachineProfile& p) { p.dwellUnit = DwellUnit::Seconds; }},
        {R"(blend = "xyz-only")", R"(blend = "all")",
         [](MachineProfile& p) { p.blending = Blending::All; }},
        {R"(end_code = "M30")", R"(end_code = "M2")", [](MachineProfile& p) { p.endCode = "M2"; }},
        {R"(end_code = "M30")", R"(end_code = "")", [](MachineProfile& p) { p.endCode = ""; }},
        {"park = [0, 0, 0, 0]", "park = []", [](MachineProfile& p) { p.park.clear(); }},
        {"park = [0, 0, 0, 0]", "park = [800, 400, 0.5, -0]",
         [](MachineProfile& p) {
             // The park sits exactly on the upper limits of xg (800) and yg (400), so this case
             // also shows that the ends of the travel count as inside. The -0 in the text must
             // compare equal to 0.
             p.park = {800, 400, 0.5, 0};
         }},
        {"start = [\"G17\", \"M7\"]", "start = []", [](MachineProfile& p) { p.startBlock = {}; }},
        {"scale = 1", "scale = 2.5e-1", [](MachineProfile& p) { p.scale = 0.25; }},
        {"decimals = 3", "decimals = 0", [](MachineProfile& p) { p.decimals = 0; }},
        {"decimals = 3", "decimals = 9", [](MachineProfile& p) { p.decimals = 9; }},
        {"max_line_length = 60", "max_line_length = 40",
         [](MachineProfile& p) { p.maxLineLength = 40; }},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Built afresh for each case, so the change made by one case does not leak into the next.
        MachineProfile expected = validProfile();
        c.expect(expected);
        EXPECT_EQ(parseMachineProfile(edited(c.from, c.to), "t"), expected);
    }
}

// Messages are compared whole, as source:line:column and then the fault. A wrong value is reported
// where the value starts: in scale = "1" the value follows eight characters, hence 3:9. An unknown
// key is reported at the key itself, a missing key at the header of its table (18:1 for [heat]),
// and a missing table or top-level key at 1:1. Adding or removing a line in kValid shifts the
// expected positions of everything below it.
TEST(MachineProfile, refuses_a_broken_profile_with_the_place_and_the_fault) {
    struct Case {
        const char* name;
        // Strings rather than pointers, because the case of the too long start line puts its text
        // together at run time: a bracket, 59 letters and a bracket make 61 characters, one more
        // than the limit of 60 in kValid. A pointer into that temporary would dangle.
        std::string from;
        std::string to;
        const char* message;
    };
    // Escapes inside the raw strings reach the TOML parser as written, so "M7\nM8" there is a TOML
    // escape that yields a line break within the value. In the ordinary strings \n is a real line
    // break in the profile text and counts as a new line for the positions.
    const Case cases[] = {
        {"unknown key", "preheat = 1.5", "colour = 1.5", R"(src:22:1: unknown key "heat.colour")"},
        {"typo'd key", "scale = 1", "scle = 1",
         R"(src:3:1: unknown key "scle" (did you mean "scale"?))"},
        {"typo'd table", "[display]", "[displays]",
         R"(src:35:2: unknown key "displays" (did you mean "display"?))"},
        {"wrong type", "scale = 1", R"(scale = "1")",
         R"(src:3:9: "scale" must be a number, not a string)"},
        {"float for an integer", "decimals = 3", "decimals = 3.0",
         R"(src:4:12: "decimals" must be an integer, not a float)"},
        {"wrong type in a table", "percent = true", R"(percent = "yes")",
         R"(src:29:11: "program.percent" must be true or false, not a string)"},
        {"value for a table", "[axes]\nxg = \"X\"\nyg = \"Y\"\nxd = \"U\"\nyd = \"V\"\n",
         "axes = \"XYUV\"\n", R"(src:6:8: "axes" must be a table, not a string)"},
        {"missing key", "preheat = 1.5\n", "", R"(src:18:1: missing key "heat.preheat")"},
        {"missing top-level key", "units = \"mm\"\n", "", R"(src:1:1: missing key "units")"},
        {"missing table", "[display]\ncomments = true\nxy_z = -5\nuv_z = 750\n", "",
         "src:1:1: missing table [display]"},
        {"bad enum text", R"(units = "mm")", R"(units = "cm")",
         R"(src:2:9: "units" must be "mm" or "inch", not "cm")"},
        {"bad enum text of three", R"(length_rule = "longer-plane")", R"(length_rule = "xyz")",
         R"(src:13:15: "feed.length_rule" must be "xyz-first", "all-axes" or "longer-plane", not "xyz")"},
        {"bad end code", R"(end_code = "M30")", R"(end_code = "M1")",
         R"(src:28:12: "program.end_code" must be "M2", "M30" or "", not "M1")"},
        {"reserved letter", R"(xd = "U")", R"(xd = "F")",
         R"(src:9:6: "axes.xd" cannot be "F": G-code reads that letter as another word)"},
        {"two letters", R"(yg = "Y")", R"(yg = "YY")",
         R"(src:8:6: "axes.yg" must be one capital letter, not "YY")"},
        {"small letter", R"(yg = "Y")", R"(yg = "y")",
         R"(src:8:6: "axes.yg" must be one capital letter, not "y")"},
        {"duplicate letters", R"(yd = "V")", R"(yd = "X")",
         R"(src:10:6: "axes.yd" repeats "X" of "axes.xg")"},
        {"decimals above 9", "decimals = 3", "decimals = 10",
         R"(src:4:12: "decimals" must be from 0 to 9, not 10)"},
        {"decimals below 0", "decimals = 3", "decimals = -1",
         R"(src:4:12: "decimals" must be from 0 to 9, not -1)"},
        {"min equal to max", "yg = [-10, 400]", "yg = [400, 400]",
         R"(src:32:6: "travel.yg" min 400 must be below its max 400)"},
        {"min above max", "xd = [0, 800.5]", "xd = [900, 800.5]",
         R"(src:33:6: "travel.xd" min 900 must be below its max 800.5)"},
        {"travel of three numbers", "xg = [0, 800]", "xg = [0, 800, 900]",
         R"(src:31:6: "travel.xg" must be [min, max], not 3 numbers)"},
        {"text for a travel limit", "xg = [0, 800]", R"(xg = [0, "800"])",
         R"(src:31:10: "travel.xg" max must be a number, not a string)"},
        {"negative speed", "max_speed_d = 800", "max_speed_d = -800",
         R"(src:16:15: "feed.max_speed_d" must be above 0, not -800)"},
        {"zero travel feed", "travel = 500", "travel = 0",
         R"(src:14:10: "feed.travel" must be above 0, not 0)"},
        {"negative scale", "scale = 1", "scale = -1",
         R"(src:3:9: "scale" must be above 0, not -1)"},
        {"negative preheat", "preheat = 1.5", "preheat = -1.5",
         R"(src:22:11: "heat.preheat" must be 0 or more, not -1.5)"},
        {"negative inverse-time floor", "inverse_time_floor = 0", "inverse_time_floor = -0.1",
         R"(src:17:22: "feed.inverse_time_floor" must be 0 or more, not -0.1)"},
        {"not a number", "xy_z = -5", "xy_z = nan",
         R"(src:37:8: "display.xy_z" must be a finite number, not Nan)"},
        {"infinite", "uv_z = 750", "uv_z = -inf",
         R"(src:38:8: "display.uv_z" must be a finite number, not -Inf)"},
        {"multi-line start line", R"(start = ["G17", "M7"])", R"(start = ["G17", "M7\nM8"])",
         R"(src:25:17: "program.start" item 2 must be one line without control characters)"},
        {"end line of a number", R"(end = ["M9"])", "end = [9]",
         R"(src:26:8: "program.end" item 1 must be a string, not an integer)"},
        {"start line too long", R"(start = ["G17", "M7"])",
         "start = [\"G17\", \"(" + std::string(59, 'x') + ")\"]",
         R"(src:25:17: "program.start" item 2 is 61 characters long: the controller takes lines up to 60 (max_line_length))"},
        {"heat text with a tab", R"(on = "M3 S{power}")", R"(on = "M3\tS{power}")",
         R"(src:19:6: "heat.on" must be one line without control characters)"},
        {"two-line description", R"(description = "test cutter")",
         R"(description = "test\rcutter")",
         R"(src:1:15: "description" must be one line without control characters)"},
        {"line limit below 40", "max_line_length = 60", "max_line_length = 39",
         R"(src:5:19: "max_line_length" must be at least 40, not 39)"},
        {"park outside the travel", "park = [0, 0, 0, 0]", "park = [0, 0, 900, 0]",
         R"(src:27:15: "program.park" xd 900 is outside travel.xd [0, 800.5])"},
        {"park of two numbers", "park = [0, 0, 0, 0]", "park = [0, 0]",
         R"(src:27:8: "program.park" must be [] or [xg, yg, xd, yd], not 2 numbers)"},
        {"missing acceleration table",
         "[acceleration]\nxg = 40\nyg = 30.5\nxd = 40\nyd = 2e1\nblend = \"xyz-only\"\n", "",
         "src:1:1: missing table [acceleration]"},
        {"missing acceleration", "yd = 2e1\n", "", R"(src:39:1: missing key "acceleration.yd")"},
        {"missing blend", "blend = \"xyz-only\"\n", "",
         R"(src:39:1: missing key "acceleration.blend")"},
        {"zero acceleration", "xd = 40", "xd = 0",
         R"(src:42:6: "acceleration.xd" must be above 0, not 0)"},
        {"negative acceleration", "yg = 30.5", "yg = -30.5",
         R"(src:41:6: "acceleration.yg" must be above 0, not -30.5)"},
        {"infinite acceleration", "yd = 2e1", "yd = inf",
         R"(src:43:6: "acceleration.yd" must be a finite number, not +Inf)"},
        {"acceleration not a number", "yd = 2e1", "yd = nan",
         R"(src:43:6: "acceleration.yd" must be a finite number, not Nan)"},
        {"acceleration as text", "xg = 40", R"(xg = "40")",
         R"(src:40:6: "acceleration.xg" must be a number, not a string)"},
        {"acceleration of an axis per tower", "xg = 40", "g = 40",
         R"(src:40:1: unknown key "acceleration.g" (did you mean "acceleration.xg"?))"},
        {"bad blend", R"(blend = "xyz-only")", R"(blend = "never")",
         R"(src:44:9: "acceleration.blend" must be "all" or "xyz-only", not "never")"},
        {"junction deviation of none", R"(blend = "xyz-only")",
         "blend = \"xyz-only\"\njunction_deviation = 0",
         R"(src:45:22: "acceleration.junction_deviation" must be above 0, not 0)"},
        {"TOML syntax", "scale = 1",
         "scale = ", R"(src:3:9: Error while parsing key-value pair: expected value, saw '\n')"},
        {"duplicate key", "scale = 1", "scale = 1\nscale = 2",
         R"(src:4:9: Error while parsing key-value pair: cannot redefine existing integer 'scale')"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument serves two purposes: here "src" is the prefix of the message, while
        // in a profile that parses it becomes the name. The edit is made inside the lambda, so a
        // failed edit is raised there too.
        EXPECT_EQ(errorOf([&] { parseMachineProfile(edited(c.from, c.to), "src"); }), c.message);
    }
}

// Numbers no machine has: each would write a program of absurd words (F0, a dwell of centuries,
// every position rounded to 0), so each is refused where it stands.
TEST(MachineProfile, refuses_each_number_outside_its_range) {
    // These values get past the plainer checks of the test above and fail on the full range. A
    // scale of -1 is told it "must be above 0", while 1e-320 is positive, passes that, and is
    // refused as below 0.001.
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // The expected texts also fix how numbers are printed. Floating-point values have at most 15
    // significant digits, and 1e-320 is so small that its nearest double prints as
    // 9.99988867182683E-321. The largest 64-bit integer stays exact for max_line_length, an
    // integer key, but becomes 9.22337203685478E18 for preheat, which is read as a floating-point
    // number.
    const Case cases[] = {
        {"scale = 1", "scale = 1e-320",
         R"(src:3:9: "scale" must be from 0.001 to 1000, not 9.99988867182683E-321)"},
        {"scale = 1", "scale = 1001", R"(src:3:9: "scale" must be from 0.001 to 1000, not 1001)"},
        {"max_line_length = 60", "max_line_length = 9223372036854775807",
         R"(src:5:19: "max_line_length" must be from 40 to 4096, not 9223372036854775807)"},
        {"travel = 500", "travel = 1e-320",
         R"(src:14:10: "feed.travel" must be from 0.1 to 100000, not 9.99988867182683E-321)"},
        {"max_speed_g = 900.5", "max_speed_g = 100001",
         R"(src:15:15: "feed.max_speed_g" must be from 0.1 to 100000, not 100001)"},
        {"max_speed_d = 800", "max_speed_d = 0.09",
         R"(src:16:15: "feed.max_speed_d" must be from 0.1 to 100000, not 0.09)"},
        {"inverse_time_floor = 0", "inverse_time_floor = 1e6",
         R"(src:17:22: "feed.inverse_time_floor" must be from 0 to 100000, not 1000000)"},
        {"power = 255", "power = 1e300",
         R"(src:20:9: "heat.power" must be from 0 to 1000000, not 1E300)"},
        {"preheat = 1.5", "preheat = 9223372036854775807",
         R"(src:22:11: "heat.preheat" must be from 0 to 600, not 9.22337203685478E18)"},
        {"preheat = 1.5", "preheat = 600.5",
         R"(src:22:11: "heat.preheat" must be from 0 to 600, not 600.5)"},
        {"xg = [0, 800]", "xg = [0, 1e9]",
         R"(src:31:10: "travel.xg" max must be from -100000 to 100000, not 1000000000)"},
        {"yg = [-10, 400]", "yg = [-1e6, 400]",
         R"(src:32:7: "travel.yg" min must be from -100000 to 100000, not -1000000)"},
        {"xd = [0, 800.5]", "xd = [0, 0.5]",
         R"(src:33:6: "travel.xd" max 0.5 must be at least 1 above its min 0)"},
        {"xy_z = -5", "xy_z = -1e200",
         R"(src:37:8: "display.xy_z" must be from -100000 to 100000, not -1E200)"},
        {"uv_z = 750", "uv_z = 100001",
         R"(src:38:8: "display.uv_z" must be from -100000 to 100000, not 100001)"},
        {"xd = 40", "xd = 0.001",
         R"(src:42:6: "acceleration.xd" must be from 0.01 to 100000, not 0.001)"},
        {"yd = 2e1", "yd = 1e9",
         R"(src:43:6: "acceleration.yd" must be from 0.01 to 100000, not 1000000000)"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(errorOf([&] { parseMachineProfile(edited(c.from, c.to), "src"); }), c.message);
    }
    // The park as the program writes it, at the profile's 3 decimals, lies outside the travel.
    std::string text = edited("xd = [0, 800.5]", "xd = [0.0004, 800.5]");
    // The second edit is made on the string itself, since edited() would start again from kValid.
    // The 19 is the length of the text being replaced and must change with it. As a plain number
    // 0.0004 is just inside the travel, which starts at 0.0004, but with 3 decimals it is written
    // as 0 and falls below the minimum.
    text.replace(text.find("park = [0, 0, 0, 0]"), 19, "park = [0, 0, 0.0004, 0]");
    EXPECT_EQ(
        errorOf([&] { parseMachineProfile(text, "src"); }),
        R"(src:27:15: "program.park" xd 0.0004 is written as 0, outside travel.xd [0.0004, 800.5])");
}

// The counterpart of the range test: the limits themselves are accepted, so the ranges include
// both ends. The travel [0, 1] has the smallest width allowed, 1, and still contains the park at
// 0. Only the absence of an error is checked here, not the value read.
TEST(MachineProfile, reads_each_number_at_the_ends_of_its_range) {
    const std::pair<const char*, const char*> cases[] = {
        {"scale = 1", "scale = 0.001"},
        {"scale = 1", "scale = 1000"},
        {"max_line_length = 60", "max_line_length = 4096"},
        {"travel = 500", "travel = 0.1"},
        {"max_speed_g = 900.5", "max_speed_g = 100000"},
        {"inverse_time_floor = 0", "inverse_time_floor = 100000"},
        {"power = 255", "power = 1000000"},
        {"preheat = 1.5", "preheat = 600"},
        {"xg = [0, 800]", "xg = [-100000, 100000]"},
        {"xd = [0, 800.5]", "xd = [0, 1]"},
        {"uv_z = 750", "uv_z = -100000"},
        {"xd = 40", "xd = 0.01"},
        {"yd = 2e1", "yd = 100000"},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(to);
        // errorOf gives this text when the call throws nothing, so a refusal shows its message in
        // the failure.
        EXPECT_EQ(errorOf([&] { parseMachineProfile(edited(from, to), "src"); }), "(no error)");
    }
}

// Guards the check for unknown keys table by table, so that a table read without it is noticed.
// [stream] is left out because kValid does not have it; its own test covers that key check.
TEST(MachineProfile, refuses_an_unknown_key_in_every_table) {
    const char* const tables[] = {"[axes]",    "[feed]",   "[acceleration]", "[heat]",
                                  "[program]", "[travel]", "[display]"};
    ASSERT_GT(std::size(tables), 0u);
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        // The key goes directly below the header, so it belongs to that table whatever keys
        // follow.
        const std::string text = edited(table, std::string(table) + "\nextra = 1");
        // Drops the two brackets: "[axes]" has 6 characters, and taking 4 from index 1 leaves
        // "axes".
        const std::string name = std::string(table).substr(1, std::string(table).size() - 2);
        // Only part of the message is looked for, because the line number differs from table to
        // table. The search starts at the colon after the position and ends at the closing quote
        // of the key, so a suggestion after it would not matter.
        EXPECT_NE(errorOf([&] {
                      parseMachineProfile(text, "src");
                  }).find(": unknown key \"" + name + ".extra\""),
                  std::string::npos);
    }
}

// The [stream] table is optional: without it a machine is not streamed; with it every key is
// required and checked where it stands.
TEST(MachineProfile, stream_table_is_optional_and_checked) {
    const std::string stream = "[stream]\nprotocol = \"marlin\"\nrx_buffer = 64\nbaud = 250000\n"
                               "latched_errors = true\nunlock = false\nhome = true\n";
    // A missing table must give exactly the default StreamProfile, which is how a machine that is
    // not streamed is recognised.
    EXPECT_EQ(parseMachineProfile(kValid, "t").stream, StreamProfile{});
    const MachineProfile p = parseMachineProfile(std::string(kValid) + stream, "t");
    // The values follow the order of the keys in the text: protocol, buffer, baud, latched errors,
    // unlock, home. The last three are all booleans, so swapping two of them would compile without
    // complaint.
    EXPECT_EQ(p.stream, (StreamProfile{StreamProtocol::Marlin, 64, 250000, true, false, true}));
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"bad protocol", "\"marlin\"", "\"octoprint\"",
         R"(src:46:12: "stream.protocol" must be "grbl" or "marlin", not "octoprint")"},
        {"buffer too small for a line", "rx_buffer = 64", "rx_buffer = 40",
         R"(src:47:13: "stream.rx_buffer" must be from 41 to 1048576, not 40)"},
        {"no baud", "baud = 250000", "baud = 0",
         R"(src:48:8: "stream.baud" must be from 300 to 4000000, not 0)"},
        {"missing key", "home = true\n", "", R"(src:45:1: missing key "stream.home")"},
        {"unknown key", "home = true", "home = true\nport = \"/dev/ttyUSB0\"",
         R"(src:52:1: unknown key "stream.port")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string(kValid) + stream;
        // The search begins at the [stream] header, so a case cannot change an equal text in the
        // tables above it. edited() is no help here, as it only knows kValid.
        const std::size_t at = text.find(c.from, text.find("[stream]"));
        // Stops before replace() is called with npos, which would throw std::out_of_range and hide
        // which case has the outdated text.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string_view(c.from).size(), c.to);
        EXPECT_EQ(errorOf([&] { parseMachineProfile(text, "src"); }), c.message);
    }
    // The built-in controllers that are streamed, and LinuxCNC, which runs its own files.
    EXPECT_EQ(builtInMachine("linuxcnc").stream.protocol, StreamProtocol::None);
    EXPECT_EQ(builtInMachine("grbl-mega-5x").stream,
              (StreamProfile{StreamProtocol::Grbl, 255, 115200, false, true, true}));
    EXPECT_EQ(builtInMachine("grblhal").stream,
              (StreamProfile{StreamProtocol::Grbl, 900, 115200, true, true, true}));
    EXPECT_EQ(builtInMachine("fluidnc").stream,
              (StreamProfile{StreamProtocol::Grbl, 128, 115200, false, true, true}));
    EXPECT_EQ(builtInMachine("marlin").stream,
              (StreamProfile{StreamProtocol::Marlin, 128, 250000, false, false, true}));
}

// What each controller's profile must say for its G-code to run as timed.
TEST(MachineProfile, blocks_per_second_is_optional_with_its_controllers_default) {
    // The stream table decides the default under test, so the same text is built for both
    // protocols and differs in nothing else.
    const std::string grbl = "[stream]\nprotocol = \"grbl\"\nrx_buffer = 128\nbaud = 115200\n"
                             "latched_errors = false\nunlock = true\nhome = true\n";
    std::string marlin = grbl;
    // The 6 is the length of "grbl" with its quotes; the quotes are part of the search so that
    // only the value matches.
    marlin.replace(marlin.find("\"grbl\""), 6, "\"marlin\"");
    const std::string given = edited("inverse_time_floor = 0", "inverse_time_floor = 0\n"
                                                               "blocks_per_second = 120.5");
    struct Case {
        std::string text;
        double perSecond;
    };
    // Without a stream the default is 1000, with the grbl protocol 250 and with marlin 50. In the
    // last case the key is given together with a grbl stream, and the given 120.5 must win over
    // 250.
    const Case cases[] = {
        {kValid, 1000},
        {std::string(kValid) + grbl, 250},
        {std::string(kValid) + marlin, 50},
        {given + grbl, 120.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perSecond);
        EXPECT_EQ(parseMachineProfile(c.text, "t").blocksPerSecond, c.perSecond);
    }
    EXPECT_EQ(errorOf([&] {
                  parseMachineProfile(edited("inverse_time_floor = 0", "inverse_time_floor = 0\n"
                                                                       "blocks_per_second = 0.5"),
                                      "src");
              }),
              R"(src:18:21: "feed.blocks_per_second" must be at least 1, not 0.5)");
    // grbl-mega-5x and fluidnc are streamed with the grbl protocol too, yet have 150 and 190 here
    // and not the default of 250. Those figures belong to the profiles, so changing the default
    // must not change them.
    const std::pair<const char*, double> builtIns[] = {
        {"linuxcnc", 1000}, {"grblhal", 250}, {"grbl-mega-5x", 150},
        {"fluidnc", 190},   {"marlin", 50},
    };
    for (const auto& [name, perSecond] : builtIns) {
        SCOPED_TRACE(name);
        EXPECT_EQ(builtInMachine(name).blocksPerSecond, perSecond);
    }
}

// Follows the same pattern as blocks_per_second: the default depends on the stream protocol, and a
// key in [program] overrides it.
TEST(MachineProfile, extension_is_optional_with_its_controllers_default) {
    const std::string grbl = "[stream]\nprotocol = \"grbl\"\nrx_buffer = 128\nbaud = 115200\n"
                             "latched_errors = false\nunlock = true\nhome = true\n";
    std::string marlin = grbl;
    marlin.replace(marlin.find("\"grbl\""), 6, "\"marlin\"");
    const std::string given = edited("percent = true", "percent = true\nextension = \".tap\"");
    struct Case {
        const char* name;
        std::string text;
        const char* extension;
    };
    const Case cases[] = {
        {"run by its controller", kValid, ".ngc"},
        {"streamed to grbl", std::string(kValid) + grbl, ".nc"},
        {"streamed to Marlin", std::string(kValid) + marlin, ".gcode"},
        {"given", given + grbl, ".tap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseMachineProfile(c.text, "t").extension, c.extension);
    }
    // The leading dot is part of the value, so "ngc" is refused although ".ngc" is accepted.
    EXPECT_EQ(
        errorOf([&] {
            parseMachineProfile(edited("percent = true", "percent = true\nextension = \"ngc\""),
                                "src");
        }),
        R"(src:30:13: "program.extension" must be ".ngc", ".nc", ".gcode" or ".tap", not "ngc")");
    const std::pair<const char*, const char*> builtIns[] = {
        {"linuxcnc", ".ngc"}, {"grblhal", ".nc"},   {"grbl-mega-5x", ".nc"},
        {"fluidnc", ".nc"},   {"marlin", ".gcode"},
    };
    for (const auto& [name, extension] : builtIns) {
        SCOPED_TRACE(name);
        EXPECT_EQ(builtInMachine(name).extension, extension);
    }
}

// Pins down what sets the dialects apart, one row for each, and then the values they share. A
// change to a built-in profile that touches one of these fields has to be made here as well.
TEST(MachineProfile, built_in_dialects) {
    struct Case {
        const char* name;
        // One letter for each axis in the order xg, yg, xd, yd.
        std::array<char, 4> axes;
        FeedMode feedMode;
        LengthRule lengthRule;
        double inverseTimeFloor;
        DwellUnit dwellUnit;
        const char* endCode;
        bool displayComments;
        Blending blending;
    };
    const Case cases[] = {
        {"linuxcnc",
         {'X', 'Y', 'U', 'V'},
         FeedMode::InverseTime,
         LengthRule::XyzFirst,
         0.1,
         DwellUnit::Seconds,
         "M2",
         true,
         Blending::XyzOnly},
        {"grblhal",
         {'X', 'Y', 'Z', 'A'},
         FeedMode::InverseTime,
         LengthRule::AllAxes,
         0,
         DwellUnit::Seconds,
         "M2",
         false,
         Blending::All},
        {"grbl-mega-5x",
         {'X', 'Y', 'Z', 'A'},
         FeedMode::InverseTime,
         LengthRule::AllAxes,
         0,
         DwellUnit::Seconds,
         "M2",
         false,
         Blending::All},
        {"fluidnc",
         {'X', 'Y', 'Z', 'A'},
         FeedMode::InverseTime,
         LengthRule::AllAxes,
         0,
         DwellUnit::Seconds,
         "M2",
         false,
         Blending::All},
        {"marlin",
         {'X', 'Y', 'U', 'V'},
         FeedMode::PerMinute,
         LengthRule::LongerPlane,
         0,
         DwellUnit::Milliseconds,
         "",
         false,
         Blending::All},
    };
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.name);
    // Compares names, number and order, so a new built-in profile fails here until it has its own
    // row in the table. The order also matters to users, since the message for an unknown machine
    // lists the names in the same sequence.
    ASSERT_EQ(builtInMachineNames(), names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MachineProfile p = builtInMachine(c.name);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.axes, c.axes);
        EXPECT_EQ(p.feedMode, c.feedMode);
        EXPECT_EQ(p.lengthRule, c.lengthRule);
        EXPECT_EQ(p.inverseTimeFloor, c.inverseTimeFloor);
        EXPECT_EQ(p.dwellUnit, c.dwellUnit);
        EXPECT_EQ(p.endCode, c.endCode);
        EXPECT_EQ(p.displayComments, c.displayComments);
        EXPECT_EQ(p.blending, c.blending);
        // The foam cutter defaults every dialect shares.
        EXPECT_EQ(p.units, Units::Millimetres);
        EXPECT_EQ(p.scale, 1);
        EXPECT_EQ(p.decimals, 4);
        EXPECT_EQ(p.travelFeed, 600);
        EXPECT_EQ(p.maxSpeedG, 1200);
        EXPECT_EQ(p.maxSpeedD, 1200);
        // A foam cutter's towers, whatever drives them.
        EXPECT_EQ(p.acceleration, (std::array<double, 4>{50, 50, 50, 50}));
        EXPECT_EQ(p.preheat, 2);
        EXPECT_EQ(p.heatOn, "M3 S{power}");
        EXPECT_EQ(p.heatOff, "M5");
        EXPECT_TRUE(p.park.empty());
        EXPECT_FALSE(p.percent);
        // Indexes 0 and 2 are xg and xd, 1 and 3 are yg and yd, so both towers must have the same
        // range: 1000 along x and 500 along y.
        for (const AxisRange& r : {p.travel[0], p.travel[2]})
            EXPECT_EQ(r, (AxisRange{0, 1000}));
        for (const AxisRange& r : {p.travel[1], p.travel[3]})
            EXPECT_EQ(r, (AxisRange{0, 500}));
        // The exact line limit and heat power are left open here. 40 is the smallest limit the
        // parser accepts.
        EXPECT_GE(p.maxLineLength, 40u);
        EXPECT_GT(p.heatPower, 0);
    }
}

// Ties together the ways to reach a built-in profile: the text held by the program, the file in
// the profiles folder, and the lookup by name. Editing one of the files without the built-in text
// following it makes the byte comparison fail.
TEST(MachineProfile, built_in_text_is_the_profile_file_and_reads_back_the_same) {
    const std::vector<std::string> names = builtInMachineNames();
    // With an empty list the loop would run zero times and the test would pass without checking a
    // thing.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string text = builtInMachineToml(name);
        EXPECT_EQ(text, slurp(kProfilesFolder + "/" + name + ".toml"));
        EXPECT_EQ(parseMachineProfile(text, name), builtInMachine(name));
        // Reading from disk takes the profile's name from the file name, so this equality also
        // requires each file to be called after its machine.
        EXPECT_EQ(readMachineProfile(kProfilesFolder + "/" + name + ".toml"), builtInMachine(name));
        EXPECT_TRUE(isBuiltInMachine(name));
        EXPECT_EQ(machineProfile(name), builtInMachine(name));
    }
}

// Spells out every built-in name in the order of builtInMachineNames(), so adding or reordering
// profiles changes this text too.
const char* const kUnknownMessage = "Unknown machine \"haas\": choose linuxcnc, grblhal, "
                                    "grbl-mega-5x, fluidnc, marlin or a profile file";

// Names are matched exactly, including case: "LinuxCNC" is not "linuxcnc".
TEST(MachineProfile, unknown_built_in_name) {
    EXPECT_FALSE(isBuiltInMachine("haas"));
    EXPECT_FALSE(isBuiltInMachine("LinuxCNC"));
    EXPECT_FALSE(isBuiltInMachine(""));
    EXPECT_EQ(errorOf([] { builtInMachine("haas"); }), kUnknownMessage);
    EXPECT_EQ(errorOf([] { builtInMachineToml("haas"); }), kUnknownMessage);
    // The message alone does not show the type of the exception, so the type is checked
    // separately; code that catches UnknownMachineError depends on it.
    EXPECT_THROW(builtInMachine("haas"), UnknownMachineError);
}

// Gives each test an empty folder of its own under the system's temporary folder. The folder
// carries the name of the test, so different tests can run at the same time in separate processes,
// but two runs of the same test would share it.
class MachineProfileFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("korvex_machine_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short never reached TearDown, and its leftover files could change the
        // result, for example by making a missing file exist.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the content to the test's folder and returns the full path. Binary mode keeps the
    // size on disk equal to content.size(), which the tests at the size limit need. The stream is
    // a temporary, so it is closed and its data written out before the path is returned.
    std::string file(const std::string& name, const std::string& content) const {
        const auto p = dir_ / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    fs::path dir_;
};

// Only the last extension is dropped: "hot-wire.2.toml" becomes "hot-wire.2", with the inner dot
// kept. The same profile must come back through machineProfile, which has to recognise the text as
// a path.
TEST_F(MachineProfileFile, is_named_after_the_file) {
    const std::string path = file("hot-wire.2.toml", kValid);
    MachineProfile expected = validProfile();
    expected.name = "hot-wire.2";
    EXPECT_EQ(readMachineProfile(path), expected);
    EXPECT_EQ(machineProfile(path), expected);
}

// The full path stands where the other tests have "src", although the profile itself would be
// named just "cutter".
TEST_F(MachineProfileFile, errors_name_the_path_as_given) {
    const std::string path = file("cutter.toml", edited("scale = 1", "scale = -1"));
    EXPECT_EQ(errorOf([&] { readMachineProfile(path); }),
              path + R"(:3:9: "scale" must be above 0, not -1)");
}

TEST_F(MachineProfileFile, file_errors_as_the_io_layer_gives_them) {
    const std::string missing = (dir_ / "missing.toml").string();
    // A long comment line is put before a valid profile, so size is the only reason to refuse it.
    // The total is the limit plus 2 bytes: limit + 1 - length of '#', one line break, and the
    // length of kValid. The subtraction is unsigned, so the limit must stay larger than kValid.
    const std::string tooLarge =
        file("large.toml",
             std::string(kMaxMachineProfileSize + 1 - std::strlen(kValid), '#') + "\n" + kValid);
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    // A missing file and a missing folder on the way to it give different messages. The third path
    // is the test's own folder, which exists but cannot be read as a file.
    const Case cases[] = {
        {"missing file", missing, kFileNotFound},
        {"missing folder", (dir_ / "no" / "cutter.toml").string(), kInvalidFilename},
        {"a folder", dir_.string(), kAccessDenied},
        {"too large", tooLarge, kMachineProfileTooLarge},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { readMachineProfile(c.path); }), c.message);
        // The choice between name and path must pass on the same errors. None of these paths may
        // end up as an unknown machine name, not even the folder, which has no ".toml" in it.
        EXPECT_EQ(errorOf([&] { machineProfile(c.path); }), c.message);
    }
}

// The size limit is inclusive: a file of exactly that many bytes is read.
TEST_F(MachineProfileFile, the_largest_profile_file_is_read) {
    const std::string text =
        std::string(kMaxMachineProfileSize - 1 - std::strlen(kValid), '#') + "\n" + kValid;
    // Checks the arithmetic above, so that an error in the filling cannot quietly turn this into a
    // test of a smaller file.
    ASSERT_EQ(text.size(), kMaxMachineProfileSize);
    // The description comes after the long comment line, so finding it shows that the file was
    // read beyond the filling.
    EXPECT_EQ(readMachineProfile(file("large.toml", text)).description, "test cutter");
}

TEST_F(MachineProfileFile, name_or_path) {
    // A text with no '/' and no ".toml" is a name unless such a file exists.
    EXPECT_EQ(errorOf([] { machineProfile("haas"); }), kUnknownMessage);
    EXPECT_THROW(machineProfile("haas"), UnknownMachineError);
    // The current folder belongs to the whole process, so it is saved here and has to be put back
    // before the test ends.
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    // The same text "haas" that was an unknown name above now names an existing file in the
    // current folder. The order matters: the checks for the unknown name have to come before this
    // file is found.
    file("haas", kValid);
    // Wrapped in errorOf so that an exception from either lookup becomes a text instead of leaving
    // the test before the current folder is restored.
    const auto result = errorOf([] {
        EXPECT_EQ(machineProfile("haas").name, "haas");
        // Meant as a path: a missing file is not an unknown name.
        EXPECT_EQ(errorOf([] { machineProfile("mill.toml"); }), kFileNotFound);
    });
    // Must come before TearDown deletes dir_; otherwise the process would be left in a folder that
    // no longer exists, or the removal could fail on systems that lock the current folder.
    fs::current_path(before);
    // Compared only after the folder is restored. An unexpected exception from the file lookup
    // appears here with its message.
    EXPECT_EQ(result, "(no error)");
}

} // namespace
} // namespace korvex
