// The job's key table against the file's writer: every key the reader takes is written.
#include "files/toml_table.h"
#include "job/job.h"
#include "job/job_file.h"
#include "job/job_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace korvex {
namespace {

// Every key path of `table`, array indices left out: "part.slot.depth".
void collectKeys(const toml::table& table, const std::string& prefix, std::set<std::string>& out);

void collectNode(const toml::node& node, const std::string& path, std::set<std::string>& out) {
    if (const toml::table* t = node.as_table())
        return collectKeys(*t, path + ".", out);
    if (const toml::array* a = node.as_array(); a && a->is_array_of_tables()) {
        for (const toml::node& element : *a)
            collectKeys(*element.as_table(), path + ".", out);
        return;
    }
    out.insert(path);
}

void collectKeys(const toml::table& table, const std::string& prefix, std::set<std::string>& out) {
    for (const auto& [key, node] : table)
        collectNode(node, prefix + std::string(key.str()), out);
}

JobProfile everyProfileKey(const char* file) {
    return {file, "CUT", Point2{1, 2}, DrawingUnit::Inches};
}

// Three jobs between them use every key: one entering from above, its panel sheeted the same on
// both surfaces; one entering from points, sheeted differently; each with a slot, a shape, and
// every optional text and table key given; and a calibration job, whose strips' keys are all
// away from their defaults.
std::vector<Job> jobsOfEveryKey() {
    Job above = defaultJob();
    above.setup.material = "EPS";
    PanelPart panel = defaultPanel();
    panel.root = everyProfileKey("root.dxf");
    panel.tip = everyProfileKey("tip.dxf");
    panel.leCut = {5, true};
    panel.teCut = {2, false};
    panel.sheetingTop = panel.sheetingBottom = 1;
    panel.slots = {SparSlot{}};
    ShapePart shape = defaultShape();
    shape.g = everyProfileKey("g.dxf");
    shape.d = everyProfileKey("d.dxf");
    above.parts = {{"wing", panel}, {"fuselage", shape}};
    Job point = above;
    point.setup.entryFrom = EntryFrom::Point;
    point.setup.safeHeight = JobSetup{}.safeHeight; // not written: read back as left out
    std::get<PanelPart>(point.parts[0].kind).sheetingBottom = 2;
    Job calibration = above;
    calibration.parts.clear();
    calibration.calibration = CalibrationCut{
        .width = 8, .speeds = {0.75, 1.25, 2.5, 5, 7}, .margin = 3, .gap = 4, .leadIn = 12};
    return {above, point, calibration};
}

TEST(JobKeys, every_key_of_the_table_is_written_and_nothing_else) {
    std::set<std::string> written;
    for (const Job& job : jobsOfEveryKey())
        collectKeys(parseToml(jobToml(job, ""), "job.toml"), "", written);
    std::set<std::string> table;
    for (const FileKey& key : everyFileKey())
        table.insert(key.path);
    ASSERT_FALSE(table.empty());
    for (const std::string& key : table)
        EXPECT_TRUE(written.contains(key)) << key << " is read but never written";
    for (const std::string& key : written)
        EXPECT_TRUE(table.contains(key)) << key << " is written but not in the key table";
}

TEST(JobKeys, the_jobs_of_every_key_read_back_the_same) {
    for (const Job& job : jobsOfEveryKey())
        EXPECT_TRUE(parseJob(jobToml(job, ""), "job.toml", "") == job) << jobToml(job, "");
}

// The safe height is used only with an entry from above, the entry points only from points:
// one rule, which the reader, the writer and the checks all keep.
TEST(JobKeys, a_key_not_used_is_neither_written_read_nor_checked) {
    Job job = defaultJob();
    std::get<PanelPart>(job.parts[0].kind).root.file = "root.dat";
    job.setup.entryFrom = EntryFrom::Point;
    job.setup.safeHeight = -1e300; // out of every range, and below the block
    job.setup.entryRoot = {10, 20};
    job.setup.entryTip = {30, 40};
    EXPECT_NO_THROW(checkJob(job));
    const std::string text = jobToml(job, "");
    EXPECT_EQ(text.find("safe_height"), std::string::npos);
    const Job back = parseJob(text, "job.toml", "");
    EXPECT_EQ(back.setup.safeHeight, JobSetup{}.safeHeight);

    job.setup.entryFrom = EntryFrom::Above;
    job.setup.safeHeight = 100;
    job.setup.entryRoot = {std::nan(""), 0};
    EXPECT_NO_THROW(checkJob(job));
    EXPECT_EQ(jobToml(job, "").find("root = ["), std::string::npos);
}

} // namespace
} // namespace korvex
