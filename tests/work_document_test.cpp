// The shared document of the work at hand: what each command keeps, drops and tells.
#include "document/work_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace korvex {
namespace {

// Two steps against the planned job's three, so the step count alone shows which toolpath the
// document holds.
const TVertexArray kCut{{0, 1, 2, 3, 4}, {1, 5, 6, 7, 8}};
const ToolpathOrigin kCutOrigin{ToolpathOrigin::Kind::CutFile, "wing.cut"};
const ToolpathOrigin kJobOrigin{ToolpathOrigin::Kind::Job, "wing.toml", Side::Right};

// Only the toolpath of the plan is filled in. The last number of each row is YD, which the load
// test reads back.
PlannedJob plannedJob() {
    PlannedJob planned{defaultJob(), {}};
    planned.plan.toolpath = {{0, 10, 20, 30, 40}, {2, 11, 21, 31, 41}, {2, 12, 22, 32, 42}};
    return planned;
}

// A document holding a loaded job, and what its watcher heard from then on.
struct Watched {
    WorkDocument document;
    std::vector<WorkChange> heard;
    // Declared last so that it is destroyed first, while the list its callback writes to still
    // exists.
    WorkDocument::Watch watch;

    // The watch starts after the set-up commands, so heard begins empty. The callback captures
    // this, so a Watched must stay where it was made.
    Watched() {
        document.setXgAxisText("1175");
        document.load(plannedJob(), kJobOrigin);
        watch = document.watch([this](WorkChange c) { heard.push_back(c); });
    }
};

struct Command {
    const char* name;
    std::function<void(WorkDocument&)> run;
    WorkChange told;
    bool keepsJob;
    ToolpathOrigin origin; // after the command
    std::size_t steps;     // after the command
};

TEST(WorkDocument, each_command_is_told_once_and_keeps_or_drops_the_job) {
    // Replacing the toolpath drops the job and changes the origin; editing it drops the job but
    // keeps the origin, as the steps still come from that source. Loading brings its own job, and
    // the axis text touches neither.
    const Command commands[] = {
        {"a cut file", [](WorkDocument& d) { d.replace(kCut, kCutOrigin); }, WorkChange::Toolpath,
         false, kCutOrigin, 2},
        {"an import",
         [](WorkDocument& d) {
             d.replace(kCut, {ToolpathOrigin::Kind::Import, ""});
         },
         WorkChange::Toolpath,
         false,
         {ToolpathOrigin::Kind::Import, ""},
         2},
        {"a job's Load", [](WorkDocument& d) { d.load(plannedJob(), kJobOrigin); },
         WorkChange::Toolpath, true, kJobOrigin, 3},
        {".pcut process in place",
         [](WorkDocument& d) { d.edit([](TVertexArray& t) { t[1].XG = 99; }); },
         WorkChange::Toolpath, false, kJobOrigin, 3},
        {"a step through the form's toolpath",
         [](WorkDocument& d) {
             // toolpath() gives direct access, which the form uses as its Vertex, so the document
             // learns of such a change only through edited().
             d.toolpath().pop_back();
             d.edited();
         },
         WorkChange::Toolpath, false, kJobOrigin, 2},
        {"the XG axis position typed", [](WorkDocument& d) { d.setXgAxisText("900"); },
         WorkChange::XgAxisText, true, kJobOrigin, 3},
    };
    ASSERT_GT(std::size(commands), 0u);
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        Watched w;
        // Setting up has already changed the document, so the version is compared with this value
        // and not with a fixed number.
        const std::uint64_t version = w.document.version();
        c.run(w.document);
        // Comparing the whole list catches a missing, repeated or wrong message alike.
        EXPECT_EQ(w.heard, std::vector<WorkChange>{c.told});
        EXPECT_EQ(w.document.version(), version + 1);
        EXPECT_EQ(w.document.job().has_value(), c.keepsJob);
        EXPECT_EQ(w.document.origin(), c.origin);
        EXPECT_EQ(w.document.sourceName(), c.origin.file);
        EXPECT_EQ(w.document.toolpath().size(), c.steps);
    }
}

TEST(WorkDocument, load_holds_the_plans_toolpath_and_its_job) {
    WorkDocument document;
    document.load(plannedJob(), kJobOrigin);
    ASSERT_TRUE(document.job());
    EXPECT_EQ(document.toolpath().size(), document.job()->plan.toolpath.size());
    // The third row of the plan ends in 42, so the rows arrive in order and with their values
    // intact.
    EXPECT_EQ(document.toolpath()[2].YD, 42.0);
    EXPECT_EQ(document.job()->job.setup, defaultJob().setup);
}

TEST(WorkDocument, failed_edit_tells_nothing_and_keeps_the_job) {
    Watched w;
    const std::uint64_t version = w.document.version();
    // The exception has to come out of edit(), because the form's run() turns it into the error
    // box.
    EXPECT_THROW(w.document.edit([](TVertexArray&) { throw std::runtime_error("refused"); }),
                 std::runtime_error);
    EXPECT_TRUE(w.heard.empty());
    EXPECT_EQ(w.document.version(), version);
    EXPECT_TRUE(w.document.job());
}

TEST(WorkDocument, the_xg_axis_text_is_kept_as_typed) {
    WorkDocument document;
    // The letter o makes this no number. The form passes on the text at every change, half-typed
    // or not, so the document must take it unparsed, and a new toolpath must leave it alone.
    document.setXgAxisText("9o0");
    EXPECT_EQ(document.xgAxisText(), "9o0");
    document.replace(kCut, kCutOrigin);
    EXPECT_EQ(document.xgAxisText(), "9o0");
}

// Its unsaved changes outlast whatever the toolpath goes through, until it is saved.
TEST(WorkDocument, the_edited_job_outlasts_toolpath_changes_until_saved) {
    Watched w;
    // The edited job is held apart from the planned one: replace() drops the planned job, while
    // this one keeps its unsaved mark.
    w.document.setEditedJob({defaultJob(), "", true});
    w.document.replace(kCut, kCutOrigin);
    w.document.edited();
    ASSERT_TRUE(w.document.editedJob());
    EXPECT_TRUE(w.document.editedJob()->unsaved);
    EXPECT_EQ(w.document.editedJob()->job, defaultJob());
    // One call both records the path and clears the unsaved mark, and it is told as one EditedJob
    // change.
    w.document.editedJobSaved("/jobs/wing.toml");
    EXPECT_FALSE(w.document.editedJob()->unsaved);
    EXPECT_EQ(w.document.editedJob()->path, "/jobs/wing.toml");
    EXPECT_EQ(w.heard, (std::vector<WorkChange>{WorkChange::EditedJob, WorkChange::Toolpath,
                                                WorkChange::Toolpath, WorkChange::EditedJob}));
}

TEST(WorkDocument, dropped_watch_hears_nothing_and_either_may_go_first) {
    int first = 0, second = 0;
    // Held by pointer so the test can destroy the document while a watch on it is still alive.
    auto document = std::make_unique<WorkDocument>();
    WorkDocument::Watch a = document->watch([&](WorkChange) { ++first; });
    WorkDocument::Watch b = document->watch([&](WorkChange) { ++second; });
    document->edited();
    a.reset();
    document->edited();
    // The first watch heard only the change before its reset; the second heard both.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    document.reset(); // the watch outlives the document
    // Letting go of a watch must work even when its document no longer exists.
    b.reset();
}

TEST(WorkDocument, a_watch_started_while_hearing_hears_the_next_change) {
    WorkDocument document;
    int late = 0;
    // Declared before outer, whose callback assigns to it, so it is destroyed after outer.
    WorkDocument::Watch inner;
    WorkDocument::Watch outer = document.watch([&](WorkChange) {
        // Adds one watch only, on the first change. That change is not passed to the newcomer, so
        // late goes from 0 to 1 with the second.
        if (!inner)
            inner = document.watch([&](WorkChange) { ++late; });
    });
    document.edited();
    EXPECT_EQ(late, 0);
    document.edited();
    EXPECT_EQ(late, 1);
}

} // namespace
} // namespace korvex
