// Line ends, Ctrl-Z, reading past the end and refills, in memory and from files.
#include "files/line_reader.h"
#include "model/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace korvex {
namespace {

std::vector<std::string> allLines(LineReader& r) {
    std::vector<std::string> lines;
    while (!r.atEnd())
        lines.emplace_back(r.readLine());
    return lines;
}

std::filesystem::path tempFile(const std::string& name, const std::string& content) {
    const auto path = std::filesystem::temp_directory_path() / ("korvex_lr_" + name);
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
