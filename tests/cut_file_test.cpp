// Cut files: record lines, byte-exact writing, the reader's cutting rules, errors, safe save.
#include "files/cut_file.h"
#include "folder_test.h"
#include "model/error.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/resource.h>

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Fields are listed in the order T, XG, YG, XD, YD. The T values add up to 0 + 25 + 20 = 45, the
// total time the reading test expects, so changing a step here means changing kExampleText and
// that total as well.
const TVertexArray kExample = {{0, 0, 0, 0, 0}, {25, 30, 40, 15, 20}, {20, 30, 0, 15, 0}};
const char* const kExampleText = "T:0 XG:0 YG:0 XD:0 YD:0\r\n"
                                 "T:25 XG:30 YG:40 XD:15 YD:20\r\n"
                                 "T:20 XG:30 YG:0 XD:15 YD:0\r\n";

// Binary mode keeps CR LF pairs as they are on disk, which the byte-for-byte comparisons depend
// on. A file that can't be opened gives an empty string, the same as an empty file, so only a
// comparison with non-empty text shows that the file is there.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The comparison is exact, with no tolerance. Infinities of the same sign match and 0.0 matches
// -0.0, but a NaN never equals anything, so steps holding one can't be checked with this function.
bool sameSteps(const TVertexArray& a, const TVertexArray& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TVertex &x = a[i], &y = b[i];
        if (x.T != y.T || x.XG != y.XG || x.YG != y.YG || x.XD != y.XD || x.YD != y.YD)
            return false;
    }
    return true;
}

class CutFile : public test::FolderTest {
  protected:
    // Counts the direct entries of the test's folder, subfolders included but not their contents.
    // The save tests expect 1, the target alone, so a leftover temporary file shows up as a second
    // entry. Such a test must not create other files in dir_.
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
};

TEST_F(CutFile, writes_the_example_byte_for_byte) {
    writeCutFile(path("a.cut"), kExample);
    EXPECT_EQ(slurp(path("a.cut")), kExampleText);
}

TEST_F(CutFile, reads_the_example_with_its_total_time) {
    TVertexArray toolpath;
    const double total = readCutFile(file("a.cut", kExampleText), toolpath);
    EXPECT_TRUE(sameSteps(toolpath, kExample));
    // The message has two blanks on each side of the number.
    EXPECT_EQ(totalTimeMessage(total), "Total time:  45  sec");
}

TEST(CutRecord, line_and_cutting_positions) {
    std::string line;
    appendRecordLine(line, {0.5, -12.75, 0.000001, 100, 1.0 / 3});
    // Numbers carry at most fifteen significant digits, so 1.0 / 3 becomes 0.333333333333333, and
    // small ones use a capital E without padding, as in 1E-6.
    EXPECT_EQ(line, "T:0.5 XG:-12.75 YG:1E-6 XD:100 YD:0.333333333333333");
    // The 51 characters are the record alone: appendRecordLine adds no CR LF, and the reader below
    // accepts the last line without one.
    EXPECT_EQ(line.size(), 51u);
    auto r = LineReader::fromMemory(line);
    const TVertexArray steps = readCutLines(r);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].T, 0.5);
    EXPECT_EQ(steps[0].XG, -12.75);
    EXPECT_EQ(steps[0].YG, 0.000001);
    EXPECT_EQ(steps[0].XD, 100);
    // The value read back is the fifteen-digit decimal, which is a different double from the 1.0 /
    // 3 that went in.
    EXPECT_EQ(steps[0].YD, 0.333333333333333);
}

TEST_F(CutFile, round_trip_keeps_fifteen_digits_and_saves_identically) {
    const double inf = std::numeric_limits<double>::infinity();
    // The first step needs more than fifteen digits in places, the second holds the special
    // values, and the third mixes a long fraction, the smallest positive double and a number just
    // below 1e15.
    const TVertexArray steps = {{0.1 + 0.2, 1.0 / 3, -2.0 / 3, 1e300, -1e-300},
                                {inf, -inf, std::nan(""), 0.0, -0.0},
                                {123456.7890123456, 5e-324, 1e15 - 0.1, 2, 3}};
    writeCutFile(path("a.cut"), steps);
    TVertexArray back;
    readCutFile(path("a.cut"), back);
    ASSERT_EQ(back.size(), steps.size());
    // 0.1 + 0.2 is slightly above 0.3 as a double; rounding to fifteen digits on saving makes it
    // exactly the double 0.3.
    EXPECT_EQ(back[0].T, 0.3);
    EXPECT_EQ(back[0].XG, 0.333333333333333);
    EXPECT_EQ(back[1].T, inf);
    // NaN is unequal to itself, so it needs isnan rather than EXPECT_EQ or sameSteps.
    EXPECT_TRUE(std::isnan(back[1].YG));
    EXPECT_EQ(back[2].T, 123456.789012346);
    // Digits may be lost on the first save only. Saving the values that were read back must give
    // the same bytes, so opening and saving a file repeatedly doesn't make it drift.
    writeCutFile(path("b.cut"), back);
    EXPECT_EQ(slurp(path("a.cut")), slurp(path("b.cut")));
}

TEST_F(CutFile, empty_toolpath_writes_an_empty_file) {
    // With no steps there is no heading or final line end to write, yet the file must still be
    // created.
    writeCutFile(path("e.cut"), {});
    EXPECT_TRUE(fs::exists(path("e.cut")));
    EXPECT_EQ(fs::file_size(path("e.cut")), 0u);
}

TEST(CutRecord, reader_cases) {
    struct Case {
        const char* name;
        std::string text;
        TVertexArray steps;
    };
    // A line counts as a record only if its very first character is a capital T; a heading, a
    // lower-case t or a byte order mark in front makes the reader pass over it without an error.
    // One character after each key is skipped whatever it is, and one before the next key is
    // dropped, so "T=1;XG=2" gives 1 for T. Ctrl-Z ends the input even in the middle of a line,
    // and the record before it still counts.
    const Case cases[] = {
        {"no_record_lines", "heading\r\nt:1 XG:2 YG:3 XD:4 YD:5\r\n\r\n", {}},
        {"empty_file", "", {}},
        {"lf_only",
         "T:1 XG:2 YG:3 XD:4 YD:5\nT:6 XG:7 YG:8 XD:9 YD:10\n",
         {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}},
        {"cr_only",
         "T:1 XG:2 YG:3 XD:4 YD:5\rT:6 XG:7 YG:8 XD:9 YD:10\r",
         {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}},
        {"byte_order_mark_line_skipped",
         "\xEF\xBB\xBFT:1 XG:2 YG:3 XD:4 YD:5\r\nT:1 XG:1 YG:1 XD:1 YD:1",
         {{1, 1, 1, 1, 1}}},
        {"extra_blanks", "T: 1  XG: 2  YG: 3  XD: 4  YD: 5", {{1, 2, 3, 4, 5}}},
        {"any_character_after_key", "T=1;XG=2;YG=3;XD=4;YD=5", {{1, 2, 3, 4, 5}}},
        {"ctrl_z_ends_file",
         "T:1 XG:2 YG:3 XD:4 YD:5\x1aT:9 XG:9 YG:9 XD:9 YD:9\r\n",
         {{1, 2, 3, 4, 5}}},
        {"e_notation",
         "T:1E-6 XG:-1.5E-10 YG:1E15 XD:+Inf YD:-Inf",
         {{1e-6, -1.5e-10, 1e15, std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = LineReader::fromMemory(c.text);
        EXPECT_TRUE(sameSteps(readCutLines(r), c.steps));
    }
}

// The window's Open shows only the bad number, as it always has; korvex-cli and the later
// dialogs show the detailed words, which name the line, counting every line end (LF, CR, CR LF)
// and the lines that are no record.
TEST(CutRecord, bad_number_names_its_line_in_the_detailed_words) {
    struct Case {
        std::string text;
        std::string message;
        std::string line;
    };
    // An error quotes at most 1000 characters of the bad value, followed by three dots.
    const std::string nines(1000, '9');
    const Case cases[] = {
        {"T:1,5 XG:2 YG:3 XD:4 YD:5", "\"1,5\" is an invalid float", "line 1: "},
        {"T:1 XG:2 YG:3 XD:4 YD:5\r\n\r\nnote\r\nT:1 XG:x YG:3 XD:4 YD:5\r\n",
         "\"x\" is an invalid float", "line 4: "},
        {"T:1 XG:2 YG:3 XD:4 YD:5\rT:1 XG:2 YG:3 XD:4 YD:5\nT:1 XG:2 YG:3 XD:4 YD:y",
         "\"y\" is an invalid float", "line 3: "},
        // A line too long to hold, read in pieces.
        {"\n\nT:1 XG:2 YG:3 XD:4 YD:" + std::string(2'000'000, '9') + "\n",
         "\"" + nines + "...\" is an invalid float", "line 3: "},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line + c.message);
        auto r = LineReader::fromMemory(c.text);
        try {
            readCutLines(r);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
            // The detailed words are the plain message with the line number put in front, so the
            // two can't differ in how they quote the value.
            EXPECT_EQ(e.detailed(), c.line + c.message);
        }
    }
}

TEST(CutRecord, bad_values_stop_with_the_cut_text) {
    struct Case {
        const char* line;
        const char* message;
    };
    // A value runs from its own key to the next key in the fixed order T, XG, YG, XD, YD, and the
    // last one to the end of the line. With YG before XG, T's value therefore reaches across to XG
    // and becomes "1 YG:2", while in "T:1 XG:2" the missing YG leaves XG's value empty. Text after
    // the last number belongs to YD, hence "5 extra".
    const Case cases[] = {
        {"T:1 XG:2", "\"\" is an invalid float"},
        {"T:1 YG:2 XG:3 XD:4 YD:5", "\"1 YG:2\" is an invalid float"},
        {"T", "\"\" is an invalid float"},
        {"T:1,5 XG:2 YG:3 XD:4 YD:5", "\"1,5\" is an invalid float"},
        {"T:1 XG:2 YG:3 XD:4 YD:5 extra", "\"5 extra\" is an invalid float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto r = LineReader::fromMemory(c.line);
        try {
            readCutLines(r);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(CutFile, failed_read_keeps_the_former_toolpath) {
    TVertexArray toolpath = kExample;
    // The first record is good and only the second fails, which shows that the caller's toolpath
    // isn't filled step by step: it changes only once the whole file has been read.
    EXPECT_THROW(readCutFile(file("bad.cut", "T:1 XG:2 YG:3 XD:4 YD:5\r\nT:1 XG:2\r\n"), toolpath),
                 Error);
    EXPECT_TRUE(sameSteps(toolpath, kExample));
    try {
        readCutFile(path("missing.cut"), toolpath);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "File not found");
    }
    EXPECT_TRUE(sameSteps(toolpath, kExample));
}

// A hostile file of one enormous line is read in pieces and rejected with a short message.
TEST_F(CutFile, one_huge_line_is_rejected_with_a_short_message) {
    const std::string text = "T:1 XG:2 YG:3 XD:4 YD:" + std::string(20'000'000, '9');
    TVertexArray toolpath = kExample;
    const std::string message =
        test::errorOf([&] { readCutFile(file("huge.cut", text), toolpath); });
    EXPECT_EQ(message, "\"" + std::string(1000, '9') + "...\" is an invalid float");
    EXPECT_TRUE(sameSteps(toolpath, kExample));
}

// What readCutLines gives: the steps written out bit for bit, or the error's message.
std::string readOutcome(LineReader& lines) {
    try {
        const TVertexArray steps = readCutLines(lines);
        // Raw bytes are compared instead of numbers, so a NaN matches an identical NaN, and 0.0
        // and -0.0 count as different, neither of which sameSteps would give.
        std::string bits;
        for (const TVertex& v : steps)
            bits.append(reinterpret_cast<const char*>(&v), sizeof v);
        return "steps " + std::to_string(steps.size()) + ": " + bits;
    } catch (const Error& e) {
        return "error: " + e.message();
    }
}

// Lines too long to hold reach the reader in pieces from a file; in memory they come whole,
// through the same cutting as any record line, which makes memory the reference.
TEST_F(CutFile, long_record_lines_read_as_the_whole_line_reads) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string mb(1 << 20, ' ');
    // The offsets below place chosen characters at refill boundaries, counted from the start of
    // the file. For example "T:1" is 3 characters, and buffer - 4 blanks bring the length to
    // buffer - 1, so the X of "XG" is the last byte of the first refill and the G the first byte
    // of the second. If the reader's refill size changes, this constant has to follow, or these
    // cases no longer test the boundary.
    const std::size_t buffer = 256 * 1024; // the reader's refill size
    // The separator is asked for at run time. How it is treated inside a value isn't spelled out
    // here, since the expected outcome comes from the whole-line read.
    const std::string sep(1, thousandsSeparator());
    // Good and bad records are mixed on purpose, as errors must agree too. In the two
    // dropped-character cases "38XD" must give 3 for YG: the 8 goes because it stands right before
    // the key. With buffer - 15 blanks the X ends the first refill; with buffer - 14 the 8 ends it
    // and the X opens the second.
    const Case cases[] = {
        {"blanks_then_the_number", "T:" + mb + mb + "5 XG:2 YG:3 XD:4 YD:5"},
        {"megabytes_of_blanks_inside_values",
         "T:1" + mb + mb + mb + mb + mb + "XG:2 YG:3" + mb + " XD:4 YD:5" + mb},
        {"keys_megabytes_out", "T:1" + mb + mb + mb + " XG:2" + mb + " YG:3 XD:4 YD:5"},
        {"keys_out_of_order", "T:1 YG:2 XG:3" + mb + " XD:4 YD:5"},
        {"key_found_after_the_next_one", "T:1 YG:" + mb + "3 XG:2 XD:4 YD:5"},
        {"later_key_ends_the_value_first", "T:1 XD:" + mb + "4 XG:2 YG:3 YD:5"},
        {"repeated_key_counts_once", "T:1 XG:2 XG:9" + mb + " YG:3 XD:4 YD:5"},
        {"long_digit_run_last", "T:1 XG:2 YG:3 XD:4 YD:" + std::string(3'000'000, '9')},
        {"long_digit_run_one_char_into_the_line",
         "T" + std::string(2'000'000, '5') + " XG:1 YG:2 XD:3 YD:4"},
        {"value_start_one_char_into_a_run",
         "T:1 XG:2 YG:3 XD:" + std::string(2'000'000, ':') + " YD:5"},
        {"separator_deep_in_a_blank_run", "T:1 XG:" + mb + sep + mb + "2 YG:3 XD:4 YD:5"},
        {"separator_in_a_value_without_its_next_key", "T:1 XG:2 YG:" + mb + sep + " YD:5"},
        {"next_key_missing_makes_the_value_empty", "T:" + mb + "5"},
        {"no_keys_at_all", "T" + mb + mb},
        {"message_edge", "T:1 XG:" + std::string(998, ' ') + "x" + mb + " YG:3 XD:4 YD:5"},
        {"trailing_blanks_after_the_record", "T:1 XG:2 YG:3 XD:4 YD:5" + mb + mb},
        {"key_across_the_first_refill",
         "T:1" + std::string(buffer - 4, ' ') + "XG:2 YG:3 XD:4 YD:5" + mb},
        {"key_letters_at_both_sides_of_a_refill", "T:1 XG:2" + std::string(buffer - 9, ' ') +
                                                      "YG:3" + std::string(buffer - 4, ' ') +
                                                      "XD:4 YD:5" + mb},
        // The character before a key is dropped, also when the key's 'X' ends a piece.
        {"dropped_character_before_a_key_at_a_refill",
         "T:1 XG:2 YG:" + std::string(buffer - 15, ' ') + "38XD:4 YD:5" + mb},
        {"dropped_character_before_a_key_after_a_refill",
         "T:1 XG:2 YG:" + std::string(buffer - 14, ' ') + "38XD:4 YD:5" + mb},
        {"value_starts_right_after_a_refill",
         "T:1 XG:2 YG:3 XD:4" + std::string(buffer - 21, ' ') + " YD:5" + mb},
        {"crlf_across_a_refill_after_a_long_record",
         "T:1 XG:2 YG:3 XD:4 YD:" + std::string(2 * buffer - 23, ' ') +
             "\r\nT:6 XG:7 YG:8 XD:9 YD:10\r\n"},
        {"key_letters_next_to_the_leading_t", "TXGYGXDYD" + mb},
        {"ctrl_z_inside_a_long_record", "T:1 XG:2 YG:3 XD:4 YD:" + mb + "5\x1a" + "junk"},
        {"long_lines_among_records", "T:1 XG:2 YG:3 XD:4 YD:5\r\n" + mb + mb + "\r\nT:" + mb +
                                         "6 XG:7 YG:8 XD:9 YD:10" + mb +
                                         "\r\nT:11 XG:12 YG:13 XD:14 YD:15\r\n"},
        {"inf_and_nan_after_blanks",
         "T:" + mb + "+Inf XG:" + mb + "nan YG:-Inf XD:0 YD:" + mb + "1E-5"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text is read twice, whole from memory for the expected outcome and then from a
        // file with the reader's default sizes.
        auto whole = LineReader::fromMemory(c.text);
        const std::string expected = readOutcome(whole);
        LineReader pieces(file("long.cut", c.text));
        EXPECT_EQ(readOutcome(pieces), expected);
    }
}

// With a tiny buffer and long-line limit every record line comes in pieces, split everywhere.
TEST_F(CutFile, records_split_at_every_place_read_as_whole_lines) {
    // Each text is short enough to follow by hand; together they cover good records, keys out of
    // order or repeated, missing keys, bad numbers, Ctrl-Z and all three line ends.
    const std::string texts[] = {
        "T:1 XG:2 YG:3 XD:4 YD:5\r\nT:0.5 XG:-12.75 YG:1E-6 XD:100 YD:0.333333333333333\r\n",
        "T: 1  XG: 2  YG: 3  XD: 4  YD: 5 \rT=1;XG=2;YG=3;XD=4;YD=5\n",
        "T:1 YG:2 XG:3 XD:4 YD:5",
        "TXGYGXDYD",
        "T:1 XG:2 YG:3 XD:4 YD:5 extra",
        "T:1,5 XG:2 YG:3 XD:4 YD:5",
        "T:1 XG:2 XG:7 YG:3 XD:4 YD:5\x1aT:x",
        "T:+Inf XG:nan YG:-inf XD:1e400 YD:.",
        "T:1 XD:4 XG:2 YG:3 YD:5",
        "heading\r\nT:1 XG:2 YG:3 XD:4\r\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        auto whole = LineReader::fromMemory(text);
        const std::string expected = readOutcome(whole);
        const std::string path = file("split.cut", text);
        // Each text is read with 20 combinations, five buffer sizes by four long-line limits. A
        // one-byte buffer puts every two-letter key and every CR LF across a refill; the larger
        // sizes move the splits to other places.
        for (std::size_t buffer = 1; buffer <= 5; ++buffer) {
            for (std::size_t longLine = 0; longLine <= 3; ++longLine) {
                SCOPED_TRACE(std::to_string(buffer) + " byte buffer, long from " +
                             std::to_string(longLine));
                // A reader is used up by one pass, so each combination opens the file anew.
                LineReader pieces(path, buffer, longLine);
                EXPECT_EQ(readOutcome(pieces), expected);
            }
        }
    }
}

TEST_F(CutFile, infinite_time_makes_an_infinite_total) {
    TVertexArray toolpath;
    // An infinite time in the file is accepted and carries through the sum: infinity + 5 stays
    // infinity.
    const double total = readCutFile(
        file("i.cut", "T:+Inf XG:0 YG:0 XD:0 YD:0\r\nT:5 XG:0 YG:0 XD:0 YD:0"), toolpath);
    EXPECT_EQ(totalTimeMessage(total), "Total time:  +Inf  sec");
    // Both times are finite, but 1e308 + 1e308 lies above the largest double, about 1.8e308. The
    // result would be infinite as well, yet here it must be an error because no infinity was in
    // the file.
    EXPECT_THROW(
        readCutFile(file("o.cut", "T:1e308 XG:0 YG:0 XD:0 YD:0\r\nT:1e308 XG:0 YG:0 XD:0 YD:0"),
                    toolpath),
        Error)
        << "a finite sum beyond range is an overflow";
}

TEST_F(CutFile, save_errors) {
    auto messageOf = [&](const std::string& target) -> std::string {
        try {
            writeCutFile(target, kExample);
        } catch (const Error& e) {
            return e.message();
        }
        // Returned only when no error came, so an unexpected success appears in the test output as
        // a readable mismatch.
        return "(saved)";
    };
    EXPECT_EQ(messageOf(path("no_such_dir/a.cut")), "Invalid filename");
    fs::create_directories(dir_ / "folder");
    EXPECT_EQ(messageOf(path("folder")), "Access denied");
    // The refused save must not have replaced the folder with a file.
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    // The window's Save keeps its words; korvex-cli and the later dialogs say what is wrong.
    const auto detailed =
        failureOf([&] { writeCutFile(path("folder"), kExample); }, Wording::Detailed);
    EXPECT_EQ(detailed.value_or("(saved)"), "Is a folder, not a file");
    TVertexArray toolpath;
    EXPECT_EQ(failureOf([&] { readCutFile(path("folder"), toolpath); }, Wording::Detailed)
                  .value_or("(read)"),
              "Is a folder, not a file");
}

// A save that fails part-way (here: the file size limit) leaves the old file as it was and no
// temporary file behind.
TEST_F(CutFile, failed_save_keeps_the_existing_file) {
    const std::string target = file("keep.cut", kExampleText);
    // Each of these steps takes 25 bytes with its CR LF, so the file would need 250,000 bytes, far
    // beyond the 4096 allowed below.
    TVertexArray big(10000, TVertex{1, 2, 3, 4, 5});

    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message, detailed;
    try {
        writeCutFile(target, big);
    } catch (const Error& e) {
        message = e.message();
        detailed = e.detailed();
    }
    // The limit holds for the whole process, so it is put back before the checks, whose own output
    // might go to a file.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(message, "Unknown Run-Time error : 027"); // EFBIG, as the window's Save says it
    EXPECT_EQ(detailed, "Too large for the system's file-size limit");
    // The old content must survive byte for byte, even though part of the new content could be
    // written before the limit was reached.
    EXPECT_EQ(slurp(target), kExampleText);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(CutFile, save_replaces_the_file_and_keeps_its_permissions) {
    // The old content is 45 bytes and the new record 25, so any old bytes left behind the new ones
    // would show in the comparison.
    const std::string target = file("p.cut", "old content that is longer than the new one\r\n");
    // These permissions, 0640, differ from the 0644 a new file gets under the common umask 022, so
    // a save that simply created a new file would be noticed there.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeCutFile(target, {{1, 2, 3, 4, 5}});
    EXPECT_EQ(slurp(target), "T:1 XG:2 YG:3 XD:4 YD:5\r\n");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), 1u);
}

} // namespace
} // namespace korvex
