// Line ends, Ctrl-Z, reading past the end and refills, in memory and from files.
#include "files/line_reader.h"
#include "model/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace korvex {
namespace {

// Every line, a long one put together from its pieces.
std::vector<std::string> allLines(LineReader& r) {
    std::vector<std::string> lines;
    while (!r.atEnd()) {
        lines.emplace_back(r.readLine());
        while (r.lineContinues())
            lines.back() += r.readMore();
    }
    return lines;
}

// Named after the test too: tests that share a case table run at the same time under ctest -j.
std::filesystem::path tempFile(const std::string& name, const std::string& content) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("korvex_lr_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"crlf", "a\r\nbc\r\n", {"a", "bc"}},
        {"lf", "a\nbc\n", {"a", "bc"}},
        {"cr", "a\rbc\r", {"a", "bc"}},
        {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
        {"lf_cr_is_two_ends", "a\n\rb", {"a", "", "b"}},
        {"no_final_end", "abc", {"abc"}},
        {"empty", "", {}},
        {"one_empty_line", "\r\n", {""}},
        {"ctrl_z_mid_line",
         "ab\r\ncd\x1a"
         "ef\r\ngh\r\n",
         {"ab", "cd"}},
        {"ctrl_z_at_line_start",
         "ab\r\n\x1a"
         "cd\r\n",
         {"ab"}},
        {"nul_bytes_are_text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    return c;
}

TEST(LineReader, line_ends_and_ctrl_z_in_memory) {
    ASSERT_FALSE(cases().empty());
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto r = LineReader::fromMemory(c.text);
        EXPECT_EQ(allLines(r), c.lines);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(r.readLine(), "") << "a line read at the end is empty";
    }
}

TEST(LineReader, line_ends_and_ctrl_z_from_file) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto path = tempFile(c.name, c.text);
        LineReader r(path.string());
        EXPECT_EQ(allLines(r), c.lines);
        EXPECT_EQ(r.readLine(), "");
        std::filesystem::remove(path);
    }
}

// Lines longer than the read buffer, and a CR LF split across two reads.
TEST(LineReader, reads_lines_across_buffer_refills) {
    const std::size_t chunk = 256 * 1024;
    std::string big(chunk - 1, 'x');
    const std::string text = big + "\r\n" + std::string(3 * chunk, 'y') + "\rend";
    const auto path = tempFile("refill", text);
    LineReader r(path.string());
    const auto lines = allLines(r);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], big);
    EXPECT_EQ(lines[1], std::string(3 * chunk, 'y'));
    EXPECT_EQ(lines[2], "end");
    std::filesystem::remove(path);
}

constexpr std::size_t kBuffer = 256 * 1024;
// The reader gathers at most 64 KiB of a line before a refill and adds one buffer to it.
constexpr std::size_t kMostHeld = 64 * 1024 + kBuffer;

// Texts with lines too long to hold, their line ends and Ctrl-Z placed at and around refills.
const std::vector<Case>& longLineCases() {
    static const std::vector<Case> c = [] {
        const std::string a(3 * kBuffer + 5, 'a');
        const std::string edge(kBuffer - 1, 'e'); // its end falls on the first refill
        const std::string spans(200'000, 's');    // gathered across a refill, then too long
        std::vector<Case> v = {
            {"one_line_no_end", a, {a}},
            {"long_then_short", a + "\r\nb\nc", {a, "b", "c"}},
            {"short_then_long", "b\r\n" + a + "\n", {"b", a}},
            {"cr_lf_split_by_refill", edge + "\r\nb", {edge, "b"}},
            {"cr_at_buffer_end_then_text", edge + "\rb", {edge, "b"}},
            {"cr_at_buffer_end_then_cr", edge + "\r\rb", {edge, "", "b"}},
            {"cr_ends_the_file_at_buffer_end", edge + "\r", {edge}},
            {"lf_at_buffer_end", edge + "\nb", {edge, "b"}},
            {"ctrl_z_first_after_refill",
             std::string(kBuffer, 'z') + "\x1a" + "never",
             {std::string(kBuffer, 'z')}},
            {"ctrl_z_inside_a_long_line", a + "\x1a" + "never\r\n", {a}},
            {"ctrl_z_last_before_refill", edge + "\x1a" + "never", {edge}},
            {"ends_exactly_at_a_refill",
             std::string(2 * kBuffer, 'x'),
             {std::string(2 * kBuffer, 'x')}},
            {"long_line_ended_at_refill",
             std::string(2 * kBuffer - 1, 'x') + "\n" + "y",
             {std::string(2 * kBuffer - 1, 'x'), "y"}},
            {"long_line_cr_lf_split_by_refill",
             std::string(2 * kBuffer - 1, 'x') + "\r\ny",
             {std::string(2 * kBuffer - 1, 'x'), "y"}},
            {"gathered_then_too_long",
             std::string(kBuffer - 60'000 - 2, 'p') + "\r\n" + spans + "\r\nq",
             {std::string(kBuffer - 60'000 - 2, 'p'), spans, "q"}},
            {"gathered_and_whole",
             std::string(kBuffer - 1000 - 1, 'p') + "\n" + std::string(5000, 'w') + "\nq",
             {std::string(kBuffer - 1000 - 1, 'p'), std::string(5000, 'w'), "q"}},
        };
        return v;
    }();
    return c;
}

TEST(LineReader, long_lines_come_in_bounded_pieces_that_make_the_whole_line) {
    ASSERT_FALSE(longLineCases().empty());
    for (const auto& c : longLineCases()) {
        SCOPED_TRACE(c.name);
        auto memory = LineReader::fromMemory(c.text);
        EXPECT_EQ(allLines(memory), c.lines);
        const auto path = tempFile(c.name, c.text);
        LineReader r(path.string());
        std::vector<std::string> lines;
        while (!r.atEnd()) {
            const std::string_view first = r.readLine();
            EXPECT_LE(first.size(), kMostHeld);
            lines.emplace_back(first);
            while (r.lineContinues()) {
                const std::string_view piece = r.readMore();
                EXPECT_LE(piece.size(), kMostHeld);
                lines.back() += piece;
            }
            EXPECT_EQ(r.readMore(), "") << "nothing follows the last piece";
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(r.readLine(), "");
        std::filesystem::remove(path);
    }
}

// A reader that wants only whole lines reads on: the rest of a long line is skipped, and
// atEnd() looks past it too.
TEST(LineReader, the_rest_of_a_long_line_is_skipped_by_the_next_read) {
    for (const auto& c : longLineCases()) {
        SCOPED_TRACE(c.name);
        const auto path = tempFile(c.name, c.text);
        LineReader r(path.string());
        std::size_t n = 0;
        while (!r.atEnd()) {
            ASSERT_LT(n, c.lines.size());
            const std::string_view line = r.readLine();
            if (r.lineContinues())
                EXPECT_EQ(line, std::string_view(c.lines[n]).substr(0, line.size()));
            else
                EXPECT_EQ(line, c.lines[n]);
            ++n;
        }
        EXPECT_EQ(n, c.lines.size());
        std::filesystem::remove(path);
    }
}

// Tiny buffers and long-line limits put refills and pieces at every place in small texts.
TEST(LineReader, tiny_buffers_and_limits_give_the_same_lines) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto path = tempFile(c.name, c.text);
        for (std::size_t buffer = 1; buffer <= 6; ++buffer) {
            for (std::size_t longLine = 0; longLine <= 4; ++longLine) {
                SCOPED_TRACE(std::to_string(buffer) + " byte buffer, long from " +
                             std::to_string(longLine));
                LineReader r(path.string(), buffer, longLine);
                EXPECT_EQ(allLines(r), c.lines);
                EXPECT_EQ(r.readLine(), "");
            }
        }
        std::filesystem::remove(path);
    }
}

TEST(LineReader, a_line_in_memory_comes_whole_however_long) {
    const std::string text = std::string(3 * kBuffer, 'm') + "\r\n" + std::string(kBuffer, 'n');
    auto r = LineReader::fromMemory(text);
    EXPECT_EQ(r.readLine().size(), 3 * kBuffer);
    EXPECT_FALSE(r.lineContinues());
    EXPECT_EQ(r.readLine().size(), kBuffer);
    EXPECT_FALSE(r.lineContinues());
    EXPECT_TRUE(r.atEnd());
}

TEST(LineReader, open_errors) {
    const auto dir = std::filesystem::temp_directory_path();
    auto messageFor = [](const std::string& path) -> std::string {
        try {
            LineReader r(path);
        } catch (const Error& e) {
            return e.message();
        }
        return "(opened)";
    };
    EXPECT_EQ(messageFor((dir / "korvex_missing_file.cut").string()), "File not found");
    EXPECT_EQ(messageFor((dir / "korvex_missing_dir" / "a.cut").string()), "Invalid filename");
    EXPECT_EQ(messageFor(dir.string()), "Access denied");
    EXPECT_EQ(messageFor(std::string(5000, 'n')), "Invalid filename");
}

} // namespace
} // namespace korvex
