// A failure's place as fields: how each edge words it, and how a layer adds to it.
#include "files/toml_table.h"
#include "job/job.h"
#include "machine/machine_profile.h"
#include "model/error.h"
#include "model/failure.h"
#include "profiles/profile_import.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace korvex {
namespace {

Place partPlace(std::size_t index, std::string title) {
    Place p;
    p.part = index;
    p.partTitle = std::move(title);
    return p;
}

// Each combination of fields, as korvex-cli prints it after its name (detailed()) and as a form
// shows it with the field's label.
TEST(Failure, each_place_reads_the_same_in_korvex_cli_and_names_the_field_in_a_form) {
    const auto place = [](auto change) {
        Place p;
        change(p);
        return p;
    };
    struct Case {
        const char* name;
        Place place;
        const char* reason;
        const char* label; // the form's, "" for none
        const char* cli;
        const char* form;
    };
    const Case cases[] = {
        {"reason alone", {}, "Not a number", "", "Not a number", "Not a number"},
        {"file", place([](Place& p) { p.file = "a.cut"; }), "File not found", "",
         "a.cut: File not found", "a.cut: File not found"},
        {"file, line and column", place([](Place& p) {
             p.file = "j.toml";
             p.line = 3;
             p.column = 9;
         }),
         "missing key \"span\"", "", "j.toml:3:9: missing key \"span\"",
         "j.toml:3:9: missing key \"span\""},
        {"file and line", place([](Place& p) {
             p.file = "p.gcode";
             p.line = 12;
         }),
         "too long", "", "p.gcode:12: too long", "p.gcode:12: too long"},
        {"the key opens the reason", place([](Place& p) {
             p = partPlace(1, "Part 2 \"outer\"");
             p.file = "j.toml";
             p.line = 4;
             p.column = 8;
             p.key = "span";
             p.keyOpens = true;
         }),
         "must be above 0, not -3", "Span (mm)",
         "j.toml:4:8: Part 2 \"outer\": \"span\" must be above 0, not -3",
         "j.toml:4:8: Part 2 \"outer\": Span (mm): must be above 0, not -3"},
        {"a slot's key", place([](Place& p) {
             p = partPlace(0, "Part 1");
             p.slot = 1;
             p.key = "width";
             p.keyOpens = true;
         }),
         "must be above 0, not 0", "Width (mm)", "Part 1: slot 2: \"width\" must be above 0, not 0",
         "Part 1: Slot 2: Width (mm): must be above 0, not 0"},
        {"a key the reason names in its own words", place([](Place& p) { p.key = "block.g_face"; }),
         "The block's G face at 9 lies outside the towers", "G face (mm)",
         "The block's G face at 9 lies outside the towers",
         "G face (mm): The block's G face at 9 lies outside the towers"},
        {"a part with no title", place([](Place& p) { p.part = 2; }), "The job has no faces", "",
         "Part 3: The job has no faces", "Part 3: The job has no faces"},
        {"a part's own file", place([](Place& p) {
             p = partPlace(0, "Part 1 \"fin\"");
             p.file = "fin.dxf";
             p.fileOfPart = true;
         }),
         "File not found", "", "Part 1 \"fin\": fin.dxf: File not found",
         "Part 1 \"fin\": fin.dxf: File not found"},
        {"side, part and stage", place([](Place& p) {
             p = partPlace(0, "Part 1");
             p.side = "Left side";
             p.stage = "The root core";
         }),
         "the slot cuts through", "", "Left side: Part 1: The root core: the slot cuts through",
         "Left side: Part 1: The root core: the slot cuts through"},
        {"file and step", place([](Place& p) {
             p.file = "sp0.cut";
             p.step = 2;
         }),
         "Floating point division by zero", "", "sp0.cut: Step 2: Floating point division by zero",
         "sp0.cut: Step 2: Floating point division by zero"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Error e(c.place, c.reason);
        EXPECT_EQ(e.detailed(), c.cli);
        EXPECT_EQ(e.message(), c.cli);
        EXPECT_STREQ(e.what(), c.cli);
        EXPECT_EQ(e.reason(), c.reason);
        EXPECT_EQ(formText(e, c.label), c.form);
    }
}

// The original commands' words stay apart from the fuller ones wherever the place is.
TEST(Failure, the_original_and_detailed_words_share_the_place) {
    Error e("Access denied", "Is a folder, not a file");
    e.withPlace(partPlace(0, "Part 1")).withPlace({.file = "x"});
    EXPECT_EQ(e.message(), "x: Part 1: Access denied");
    EXPECT_EQ(e.detailed(), "x: Part 1: Is a folder, not a file");
    EXPECT_EQ(formText(e, ""), e.detailed());
}

// A layer fills in only what the failure does not know: a file named deeper stays, with its
// line; the reason is never touched; and the failure keeps its own type on the way out.
TEST(Failure, a_layer_adds_its_place_and_leaves_the_reason) {
    Place inner;
    inner.file = "inner.toml";
    inner.line = 2;
    inner.column = 5;
    try {
        withPlace({.file = "outer.toml", .side = "Right side"},
                  [&] { throw UnknownMachineError("nosuch"); });
        FAIL() << "no failure";
    } catch (const UnknownMachineError& e) {
        EXPECT_EQ(e.place().file, "outer.toml");
        EXPECT_EQ(e.place().side, "Right side");
        EXPECT_EQ(e.message(), "outer.toml: Right side: " + e.reason());
    }
    try {
        withPlace({.file = "outer.toml", .line = 9}, [&] { throw Error(inner, "bad"); });
        FAIL() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "inner.toml:2:5: bad");
    }
}

// The readers name their file by filling the field: the reason is the reader's own words.
TEST(Failure, readers_name_the_file_by_its_field) {
    try {
        readProfile("no/such/profile.dat", 0, {}, std::nullopt);
        FAIL() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.place().file, "no/such/profile.dat");
        EXPECT_EQ(e.message(), "no/such/profile.dat: " + e.reason());
        EXPECT_EQ(e.reason().find("no/such"), std::string::npos) << e.reason();
    }
    try {
        parseToml("a = [1,\nb", "m.toml");
        FAIL() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.place().file, "m.toml");
        EXPECT_EQ(e.place().line, 2);
        ASSERT_TRUE(e.place().column);
        EXPECT_TRUE(e.message().starts_with("m.toml:2:")) << e.message();
        EXPECT_EQ(e.reason().find("m.toml"), std::string::npos) << e.reason();
    }
}

// A form finds the field at fault from the failure's fields alone: the part, the slot, the key
// within them and the reason, the message as the core has always worded it.
TEST(Failure, a_job_value_names_its_part_slot_and_key_as_fields) {
    Job job = defaultJob();
    job.parts[0].name = "outer";
    PanelPart& panel = std::get<PanelPart>(job.parts[0].kind);
    panel.root.file = "root.dat";
    panel.slots.resize(2);
    panel.slots[1].width = -3;
    try {
        checkJob(job);
        FAIL() << "no failure";
    } catch (const JobValueError& e) {
        EXPECT_EQ(e.place().part, 0u);
        EXPECT_EQ(e.place().partTitle, "Part 1 \"outer\"");
        EXPECT_EQ(e.place().slot, 1u);
        EXPECT_EQ(e.place().key, "width");
        EXPECT_EQ(e.key(), "part[0].slot[1].width");
        EXPECT_EQ(e.reason(), "must be above 0, not -3");
        EXPECT_EQ(e.message(), "Part 1 \"outer\": slot 2: \"width\" must be above 0, not -3");
        EXPECT_EQ(formText(e, "Width (mm)"),
                  "Part 1 \"outer\": Slot 2: Width (mm): must be above 0, not -3");
    }
}

} // namespace
} // namespace korvex
