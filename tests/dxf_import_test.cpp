// DXF import: the worked example with both timing references, BAD TIMING, errors, edge cases.
#include "files/cut_file.h"
#include "files/dxf_import.h"
#include "model/arith.h"
#include "model/error.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

// Folder of the example profiles that the tests below import by path.
const std::string kData = KORVEX_TEST_DATA;

// A release 12 POLYLINE with one VERTEX entry per point, CR LF line ends.
std::string dxf(const std::vector<std::pair<std::string, std::string>>& points,
                const char* eol = "\r\n") {
    // Coordinates are taken as text and not as numbers, so a case can pass "30,5", blanks or "x"
    // just as they would stand in a file.
    std::string s;
    auto line = [&](const std::string& l) { s += l + eol; };
    // The polyline's own 10 and 20 stand before the first VERTEX and must not count as a point.
    // The blanks before the codes matter as well, since the import looks for the exact line " 10".
    for (const char* l : {"  0", "SECTION", "  2", "ENTITIES", "  0", "POLYLINE", "  8", "0", " 10",
                          "0.0", " 20", "0.0", " 30", "0.0"})
        line(l);
    for (const auto& [x, y] : points) {
        for (const std::string& l :
             {std::string("  0"), std::string("VERTEX"), std::string("  8"), std::string("0"),
              std::string(" 10"), x, std::string(" 20"), y, std::string(" 30"), std::string("0.0")})
            line(l);
    }
    for (const char* l : {"  0", "SEQEND", "  0", "ENDSEC", "  0", "EOF"})
        line(l);
    return s;
}

// Settings for one import and a count of its bad timings; a test changes the fields between
// imports.
struct Import {
    std::string timing = "XG";
    double speed = 2;
    int badTimings = 0;

    ImportContext ctx() {
        // The callbacks hold `this`, so the Import has to outlive the context. A context is made
        // for each import, so a changed speed or timing counts from the next one on.
        return {[this] { return timing; }, [this] { ++badTimings; }, speed};
    }
    // Imports the G profile, which replaces the toolpath, and returns the number of points read.
    std::size_t g(const std::string& text, TVertexArray& toolpath) {
        auto r = LineReader::fromMemory(text);
        return importXGLines(r, ctx(), toolpath);
    }
    // Imports the D profile into the vertices that g() left; it adds none of its own.
    void d(const std::string& text, TVertexArray& toolpath) {
        auto r = LineReader::fromMemory(text);
        importXDLines(r, ctx(), toolpath);
    }
};

using test::rows;
using test::Rows;

// Rows are T, XG, YG, XD, YD. A time is the distance from the point before divided by the speed:
// 0,0 to 30,40 is 50, at speed 2 gives 25, and 30,40 to 30,0 is 40 and gives 20. The first point
// has time 0. The D import then fills XD and YD and leaves these times alone.
TEST(DxfImport, worked_example_timed_by_g) {
    Import imp;
    TVertexArray t;
    EXPECT_EQ(importXG(kData + "/example_g.dxf", imp.ctx(), t), 3u);
    EXPECT_EQ(rows(t), (Rows{{0, 0, 0, 0, 0}, {25, 30, 40, 0, 0}, {20, 30, 0, 0, 0}}));
    importXD(kData + "/example_d.dxf", imp.ctx(), t);
    EXPECT_EQ(rows(t), (Rows{{0, 0, 0, 0, 0}, {25, 30, 40, 15, 20}, {20, 30, 0, 15, 0}}));
    EXPECT_EQ(imp.badTimings, 0);
    EXPECT_EQ(vertexCountMessage(3), "Number of vertices: 3");
}

// With "XD" the G import leaves the times at 0 and the D import sets them: 0,0 to 15,20 is 25 and
// gives 12.5, then 15,20 to 15,0 is 20 and gives 10.
TEST(DxfImport, worked_example_timed_by_d) {
    Import imp;
    imp.timing = "XD";
    // A vertex from before, to show that the G import replaces the toolpath and does not add to
    // it.
    TVertexArray t = {{7, 7, 7, 7, 7}};
    importXG(kData + "/example_g.dxf", imp.ctx(), t);
    EXPECT_EQ(rows(t), (Rows{{0, 0, 0, 0, 0}, {0, 30, 40, 0, 0}, {0, 30, 0, 0, 0}}));
    importXD(kData + "/example_d.dxf", imp.ctx(), t);
    EXPECT_EQ(rows(t), (Rows{{0, 0, 0, 0, 0}, {12.5, 30, 40, 15, 20}, {10, 30, 0, 15, 0}}));
}

TEST(DxfImport, any_other_timing_text_is_bad_timing_once_per_point) {
    // The text has to match exactly: other case, a trailing blank or both names together do not
    // count.
    for (const char* text : {"xg", "XG ", "", "XGXD"}) {
        SCOPED_TRACE(text);
        Import imp;
        imp.timing = text;
        TVertexArray t;
        imp.g(dxf({{"0", "0"}, {"30", "40"}, {"30", "0"}}), t);
        EXPECT_EQ(imp.badTimings, 3);
        for (const auto& v : t)
            EXPECT_EQ(v.T, 0);
        t[1].T = 9; // times stay as they are in XD DXF too
        imp.d(dxf({{"1", "1"}, {"2", "2"}}), t);
        // Three from the G import and one for each of the two D points make five.
        EXPECT_EQ(imp.badTimings, 5);
        EXPECT_EQ(rows(t), (Rows{{0, 0, 0, 1, 1}, {9, 30, 40, 2, 2}, {0, 30, 0, 0, 0}}));
    }
}

TEST(DxfImport, timing_text_is_asked_for_at_every_point) {
    Import imp;
    int calls = 0;
    // Only the second question gets a bad answer. That point keeps time 0, but the third is still
    // timed from it: 30,40 to 30,0 is 40, at speed 2 gives 20.
    ImportContext ctx{[&] { return ++calls == 2 ? std::string("nope") : std::string("XG"); },
                      [&] { ++imp.badTimings; }, 2};
    TVertexArray t;
    const std::string text = dxf({{"0", "0"}, {"30", "40"}, {"30", "0"}});
    auto r = LineReader::fromMemory(text);
    importXGLines(r, ctx, t);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(imp.badTimings, 1);
    EXPECT_EQ(rows(t), (Rows{{0, 0, 0, 0, 0}, {0, 30, 40, 0, 0}, {20, 30, 0, 0, 0}}));
}

TEST(DxfImport, shapes_of_files) {
    struct Case {
        const char* name;
        std::string text;
        Rows steps;
    };
    // Two polylines in one text become one path, and the jump between them is timed as a move: 6,0
    // to 0,0 is 6 and gives 3. In the last case the lines after VERTEX are passed over until the
    // first " 10", so the 11 and its 9 have no effect.
    const Case cases[] = {
        {"no_vertex", "  0\r\nLWPOLYLINE\r\n 10\r\n1\r\n 20\r\n2\r\n", {}},
        {"one_point", dxf({{"5", "6"}}), {{0, 5, 6, 0, 0}}},
        {"two_polylines_joined",
         dxf({{"0", "0"}, {"6", "8"}, {"6", "0"}}) + dxf({{"0", "0"}, {"0", "10"}}),
         {{0, 0, 0, 0, 0}, {5, 6, 8, 0, 0}, {4, 6, 0, 0, 0}, {3, 0, 0, 0, 0}, {5, 0, 10, 0, 0}}},
        {"lf_line_ends", dxf({{"0", "0"}, {"6", "8"}}, "\n"), {{0, 0, 0, 0, 0}, {5, 6, 8, 0, 0}}},
        {"e_notation_values", dxf({{"1.5E+02", "0"}}), {{0, 150, 0, 0, 0}}},
        {"vertex_needs_exact_line", "VERTEX \r\n 10\r\n1\r\n 20\r\n2\r\n", {}},
        {"first_10_after_vertex",
         "VERTEX\r\n 11\r\n9\r\n 10\r\n1\r\n 20\r\n2\r\n",
         {{0, 1, 2, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Import imp;
        // Starts with a vertex in place, so the case without points also shows that the toolpath
        // is emptied.
        TVertexArray t = {{1, 1, 1, 1, 1}};
        EXPECT_EQ(imp.g(c.text, t), c.steps.size());
        EXPECT_EQ(rows(t), c.steps);
    }
}

TEST(DxfImport, d_profile_shorter_or_longer) {
    Import imp;
    TVertexArray t;
    imp.g(dxf({{"0", "0"}, {"30", "40"}, {"30", "0"}}), t);
    // One point for three vertices: the first is filled and the others keep their zeros.
    imp.d(dxf({{"1", "2"}}), t);
    EXPECT_EQ(rows(t), (Rows{{0, 0, 0, 1, 2}, {25, 30, 40, 0, 0}, {20, 30, 0, 0, 0}}));
    // The import stops once every vertex has its D point. The fourth point is never read,
    // otherwise its "x" would be an invalid float.
    imp.d(dxf({{"3", "4"}, {"5", "6"}, {"7", "8"}, {"x", "not read"}}), t);
    EXPECT_EQ(rows(t), (Rows{{0, 0, 0, 3, 4}, {25, 30, 40, 5, 6}, {20, 30, 0, 7, 8}}));
    TVertexArray empty;
    imp.d(dxf({{"3", "4"}}), empty);
    EXPECT_TRUE(empty.empty());
}

TEST(DxfImport, errors_keep_the_former_toolpath) {
    struct Case {
        const char* name;
        std::string text;
        double speed;
        // Null where some error has to come but its text is not fixed.
        const char* message;
    };
    // Without its blank, "10" is not the group code, so the search runs to the end of the text and
    // the number read there is empty. At speed 0 a distance of 5 gives a division by zero, while
    // equal points give 0/0, an invalid operation. From -1e308 to 1e308 is 2e308, more than a
    // double holds.
    const Case cases[] = {
        {"decimal_comma", dxf({{"0", "0"}, {"30,5", "0"}}), 2, "\"30,5\" is an invalid float"},
        {"no_leading_blank_group_code", "VERTEX\r\n10\r\n1\r\n20\r\n2\r\n", 2,
         "\"\" is an invalid float"},
        {"ends_inside_vertex", "  0\r\nVERTEX\r\n  8\r\n0\r\n 10\r\n1.5\r\n", 2,
         "\"\" is an invalid float"},
        {"speed_zero_distinct_points", dxf({{"0", "0"}, {"3", "4"}}), 0, kDivisionByZero},
        {"speed_zero_same_points", dxf({{"1", "1"}, {"1", "1"}}), 0, kInvalidOperation},
        {"distance_overflows", dxf({{"-1e308", "0"}, {"1e308", "0"}}), 2, kOverflow},
        {"binary_junk", std::string("VERTEX\n 10\n\x01\x02\xff\0", 14), 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Import imp;
        imp.speed = c.speed;
        // Has more vertices than any case has points, because the D import reads no further than
        // the toolpath reaches and could stop before the fault.
        const TVertexArray before = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};
        TVertexArray t = before;
        const std::string msg = errorOf([&] { imp.g(c.text, t); });
        if (c.message)
            EXPECT_EQ(msg, c.message);
        else
            EXPECT_NE(msg, "(no error)");
        EXPECT_EQ(rows(t), rows(before));
        imp.timing = "XD"; // so the D import meets the same timing faults
        EXPECT_EQ(errorOf([&] { imp.d(c.text, t); }), msg);
        // A fault at a later point must not leave the earlier points written.
        EXPECT_EQ(rows(t), rows(before));
    }
}

// The toolpath an import leaves, or its error's message.
std::string importOutcome(const std::function<void(TVertexArray&)>& import) {
    // Starts with two vertices, because a D import into an empty toolpath would do nothing; the G
    // import replaces them.
    TVertexArray t = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    try {
        import(t);
    } catch (const Error& e) {
        // Errors become text like results do, so two ways of reading can be compared even where
        // both have to fail.
        return "error: " + e.message();
    }
    std::string text;
    for (const auto& v : t) {
        appendRecordLine(text, v);
        text += '\n';
    }
    return text;
}

// Lines too long to hold reach the import in pieces from a file; in memory they come whole and
// take the ordinary path, which makes memory the reference.
TEST(DxfImport, long_lines_read_as_the_whole_line_reads) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string mb(1 << 20, ' ');
    const std::string sep(1, thousandsSeparator());
    // Each case puts a long line in a different role: number, VERTEX, group code, skipped line or
    // last line. The "3" after the control character is a literal of its own, because "\x1a3"
    // would be read as one hex escape.
    const Case cases[] = {
        {"blanks_around_the_numbers", dxf({{mb + mb + "5", "6" + mb}, {"7", mb + "-8.5E1" + mb}})},
        {"long_digit_run", dxf({{"1", "2"}, {std::string(3'000'000, '4'), "3"}})},
        {"separator_deep_in_blanks", dxf({{mb + sep + mb + "5", "6"}})},
        {"two_numbers_far_apart", dxf({{"5" + mb + "6", "7"}})},
        {"vertex_followed_by_blanks_is_no_vertex", "VERTEX" + mb + "\r\n 10\r\n1\r\n 20\r\n2\r\n"},
        {"group_code_followed_by_blanks_is_no_group_code",
         "VERTEX\r\n 10" + mb + "\r\n9\r\n 10\r\n1\r\n 20\r\n2\r\n"},
        {"long_skipped_line_between_x_and_y", "VERTEX\r\n 10\r\n1\r\n" + mb + mb + "\r\n2\r\n"},
        {"long_junk_lines_between_vertices",
         mb + "\r\n" + dxf({{"0", "0"}}) + mb + mb + "\n" + dxf({{"3", "4"}})},
        {"number_line_ends_the_file", "VERTEX\r\n 10\r\n1\r\n 20\r\n" + mb + "2"},
        {"ctrl_z_inside_a_long_number", "VERTEX\n 10\n1\n 20\n" + mb + "2\x1a" + "3\n"},
    };
    ASSERT_GT(std::size(cases), 0u);
    const auto path = std::filesystem::temp_directory_path() / "korvex_dxf_long.dxf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the imports open it. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << c.text;
        // Both timings are needed, since the G import computes times only for "XG" and the D
        // import only for "XD".
        for (const char* timing : {"XG", "XD"}) {
            SCOPED_TRACE(timing);
            Import imp;
            imp.timing = timing;
            // The memory import gives the expected text, so no case needs a result written out.
            const std::string g = importOutcome([&](TVertexArray& t) { imp.g(c.text, t); });
            EXPECT_EQ(importOutcome([&](TVertexArray& t) { importXG(path, imp.ctx(), t); }), g);
            const std::string d = importOutcome([&](TVertexArray& t) { imp.d(c.text, t); });
            EXPECT_EQ(importOutcome([&](TVertexArray& t) { importXD(path, imp.ctx(), t); }), d);
        }
    }
    std::filesystem::remove(path);
}

// With a tiny buffer and long-line limit every line comes in pieces, split everywhere; even
// "VERTEX" and " 10" then arrive in pieces.
TEST(DxfImport, lines_split_at_every_place_read_as_whole_lines) {
    // Includes near misses such as "VERTEXX", "VERTE", " 1" and " 100", which must not match when
    // only a piece of the line has been seen, and texts that end in an error, which has to be the
    // same in pieces.
    const std::string texts[] = {
        dxf({{"0", "0"}, {"30", "40"}, {"30", "0"}}),
        dxf({{" 1.5E+02 ", "-7"}}, "\n"),
        "VERTEX\r\n 11\r\n9\r\n 10\r\n1\r\n 20\r\n2\r\n",
        "VERTEXX\r\nVERTE\r\n 1\r\n 100\r\nVERTEX\n 10\n3\n 20\n4\n",
        "VERTEX\r\n 10\r\n1,5\r\n 20\r\n2\r\n",
        "  0\r\nVERTEX\r\n  8\r\n0\r\n 10\r\n1.5\r\n",
        "VERTEX\n 10\n1\n 20\n2\x1a\n",
    };
    const auto path = std::filesystem::temp_directory_path() / "korvex_dxf_split.dxf";
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::ofstream(path, std::ios::binary) << text;
        Import imp;
        const std::string g = importOutcome([&](TVertexArray& t) { imp.g(text, t); });
        const std::string d = importOutcome([&](TVertexArray& t) { imp.d(text, t); });
        // Buffers of 1 to 5 bytes put the splits at different places in the same line; each goes
        // with four long-line limits, which makes 20 readers for each text.
        for (std::size_t buffer = 1; buffer <= 5; ++buffer) {
            for (std::size_t longLine = 0; longLine <= 3; ++longLine) {
                SCOPED_TRACE(std::to_string(buffer) + " byte buffer, long from " +
                             std::to_string(longLine));
                EXPECT_EQ(importOutcome([&](TVertexArray& t) {
                              // Made inside the lambda, so each import starts at the beginning of
                              // the file.
                              LineReader r(path.string(), buffer, longLine);
                              importXGLines(r, imp.ctx(), t);
                          }),
                          g);
                EXPECT_EQ(importOutcome([&](TVertexArray& t) {
                              LineReader r(path.string(), buffer, longLine);
                              importXDLines(r, imp.ctx(), t);
                          }),
                          d);
            }
        }
    }
    std::filesystem::remove(path);
}

TEST(DxfImport, one_point_imports_at_any_speed_and_negative_speed_is_allowed) {
    Import imp;
    // A single point has no distance to divide, so speed 0 raises no error here.
    imp.speed = 0;
    TVertexArray t;
    imp.g(dxf({{"1", "1"}}), t);
    EXPECT_EQ(t.size(), 1u);
    imp.speed = -2;
    imp.g(dxf({{"0", "0"}, {"3", "4"}}), t);
    // 0,0 to 3,4 is 5, divided by -2.
    EXPECT_EQ(t[1].T, -2.5);
}

TEST(DxfImport, missing_file) {
    Import imp;
    TVertexArray t = {{1, 2, 3, 4, 5}};
    // A file missing from an existing folder and a missing folder give different messages.
    EXPECT_EQ(errorOf([&] { importXG(kData + "/nope.dxf", imp.ctx(), t); }), "File not found");
    EXPECT_EQ(errorOf([&] { importXD(kData + "/nope/nope.dxf", imp.ctx(), t); }),
              "Invalid filename");
    EXPECT_EQ(t.size(), 1u);
}

TEST(DxfImport, example_profiles_save_as_the_example_cut_file) {
    Import imp;
    TVertexArray t;
    // The G import has to come first: it makes the vertices that the D import fills.
    importXG(kData + "/example_g.dxf", imp.ctx(), t);
    importXD(kData + "/example_d.dxf", imp.ctx(), t);
    std::string text;
    for (const auto& v : t) {
        appendRecordLine(text, v);
        text += "\r\n";
    }
    EXPECT_EQ(text, "T:0 XG:0 YG:0 XD:0 YD:0\r\nT:25 XG:30 YG:40 XD:15 YD:20\r\n"
                    "T:20 XG:30 YG:0 XD:15 YD:0\r\n");
}

} // namespace
} // namespace korvex
