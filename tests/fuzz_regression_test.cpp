// Replays the fuzzers' corpus and every input they ever broke on through the same harness.
#include "fuzz/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Feeds the content of each regular file kept for `kind` to `exercise`, which answers with an
// empty string when it has nothing to report. EXPECT rather than ASSERT lets the remaining inputs
// run after a failure, and the returned count lets a caller insist that something was replayed.
std::size_t replay(const std::string& kind, std::string (*exercise)(std::string_view)) {
    std::size_t count = 0;
    for (const char* set : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(KORVEX_FUZZ_CORPUS) / set / kind;
        // Either set may lack a folder for this kind; if both do, the count stays 0 and the
        // caller's check fails.
        if (!fs::exists(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            // Counting a .gitkeep would let a folder without inputs pass the callers' check.
            if (!entry.is_regular_file() || entry.path().filename() == ".gitkeep")
                continue;
            // Binary mode hands over the bytes as stored, line ends included.
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(exercise(s.str()), "");
            ++count;
        }
    }
    return count;
}

TEST(FuzzRegression, cut_reader_inputs) {
    EXPECT_GT(replay("cut", fuzz::exerciseCutReader), 0u);
}

TEST(FuzzRegression, dxf_import_inputs) {
    EXPECT_GT(replay("dxf", fuzz::exerciseDxfImport), 0u);
}

TEST(FuzzRegression, line_reader_inputs) {
    EXPECT_GT(replay("lines", fuzz::exerciseLineReader), 0u);
}

TEST(FuzzRegression, dxf_drawing_inputs) {
    EXPECT_GT(replay("drawing", fuzz::exerciseDxfDrawing), 0u);
}

TEST(FuzzRegression, job_file_inputs) {
    EXPECT_GT(replay("job", fuzz::exerciseJobFile), 0u);
}

TEST(FuzzRegression, profile_import_inputs) {
    EXPECT_GT(replay("profile", fuzz::exerciseProfileImport), 0u);
}

TEST(FuzzRegression, job_plan_inputs) {
    EXPECT_GT(replay("plan", fuzz::exerciseJobPlan), 0u);
}

TEST(FuzzRegression, program_lines_inputs) {
    EXPECT_GT(replay("program", fuzz::exerciseProgramLines), 0u);
}

// Reads the same "program" folder as the test above, so an input put there has to satisfy both
// harnesses.
TEST(FuzzRegression, program_reader_inputs) {
    EXPECT_GT(replay("program", fuzz::exerciseProgramReader), 0u);
}

TEST(FuzzRegression, stream_engine_inputs) {
    EXPECT_GT(replay("stream", fuzz::exerciseStreamEngine), 0u);
}

TEST(FuzzRegression, machine_profile_inputs) {
    EXPECT_GT(replay("machine", fuzz::exerciseMachineProfile), 0u);
}

} // namespace
} // namespace korvex
