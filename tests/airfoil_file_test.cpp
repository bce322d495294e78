// Airfoil .dat files: Selig and Lednicer read to one profile, errors naming their line, and
// files made by xfoil during the run.
#include "airfoil_producer.h"
#include "files/airfoil_file.h"
#include "folder_test.h"
#include "geometry/chord.h"
#include "model/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

// Checks that airfoil tables in either layout become one kind of profile, that bad input is
// refused with the exact message, and that scaling keeps the shape. Most cases pass through
// readText, which hands a string to readAirfoil by way of an in-memory LineReader, so they need no
// file; the xfoil case reads two real files from a test folder instead. The reader sets the
// trailing edge, and the tests then call withLeadingEdge to find the leading edge as an index into
// the points.
Airfoil readText(const std::string& text) {
    auto lines = LineReader::fromMemory(text);
    return readAirfoil(lines);
}

// The order a profile keeps: from the upper trailing edge over the leading edge at index 2 to the
// lower trailing edge. A Lednicer table lists both sides from the leading edge outwards, so its
// upper side has to be turned round to give this.
const std::vector<Point2> kTiny = {{1, 0.01}, {0.5, 0.06}, {0, 0}, {0.5, -0.04}, {1, -0.01}};

TEST(AirfoilFile, selig_and_lednicer_read_to_the_same_profile) {
    struct Case {
        const char* name;
        std::string text;
        AirfoilFormat format;
    };
    // The Lednicer counts differ because of the shared leading edge: "3. 3." repeats 0 0 on the
    // lower side and "3. 2." leaves it out. Both must give five points, with the leading edge held
    // once.
    const Case cases[] = {
        {"selig", "TINY\n1.0 0.01\n0.5 0.06\n0.0 0.0\n0.5 -0.04\n1.0 -0.01\n",
         AirfoilFormat::Selig},
        {"selig_tabs_crlf_e_notation",
         "  TINY \r\n\t1.0\t1E-2\r\n 5e-1  0.06 \r\n0 0\r\n\r\n.5 -4E-2\r\n1 -0.01",
         AirfoilFormat::Selig},
        {"lednicer_both_sides_from_the_leading_edge",
         "TINY\n3.       3.\n\n0.0 0.0\n0.5 0.06\n1.0 0.01\n\n0.0 0.0\n0.5 -0.04\n1.0 -0.01\n",
         AirfoilFormat::Lednicer},
        {"lednicer_lower_without_the_leading_edge",
         "TINY\n3. 2.\n0.0 0.0\n0.5 0.06\n1.0 0.01\n0.5 -0.04\n1.0 -0.01\n",
         AirfoilFormat::Lednicer},
        {"lednicer_counts_with_tab",
         "TINY\n3.\t3\n\n0 0\n0.5 0.06\n1 0.01\n\n0 0\n0.5 -0.04\n1 -0.01\n",
         AirfoilFormat::Lednicer},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Airfoil foil = readText(c.text);
        EXPECT_EQ(foil.name, "TINY");
        EXPECT_EQ(foil.format, c.format);
        EXPECT_EQ(foil.profile.path.points, kTiny);
        // The ends, (1, 0.01) and (1, -0.01), are different points, so the path stays open at the
        // blunt trailing edge.
        EXPECT_FALSE(foil.profile.path.closed);
        EXPECT_EQ(foil.profile.trailingEdge, 0u);
        EXPECT_EQ(withLeadingEdge(foil.profile).leadingEdge, 2u);
    }
}

TEST(AirfoilFile, a_trailing_edge_of_one_point_closes_the_path) {
    const Airfoil foil = readText("SHARP\n1 0\n0.5 0.05\n0 0\n0.5 -0.05\n1 0\n");
    EXPECT_TRUE(foil.profile.path.closed);
    EXPECT_EQ(withLeadingEdge(foil.profile).leadingEdge, 2u);
}

TEST(AirfoilFile, errors_name_the_line_that_does_not_fit) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Line numbers count the name line and blank lines too. A wrong Lednicer total is reported at
    // the line of the counts, while a row that is no pair is reported at its own line and takes
    // precedence over the total.
    const Case cases[] = {
        {"words", "N\n1 0\nabc def\n0 0\n", "line 3: \"abc def\" is not a pair of coordinates"},
        {"three_numbers", "N\n1 0 2\n0 0\n1 0\n", "line 2: \"1 0 2\" is not a pair of coordinates"},
        {"one_number", "N\n1 0\n0.5\n0 0\n", "line 3: \"0.5\" is not a pair of coordinates"},
        {"comma", "N\n1,0\n0 0\n1 0\n", "line 2: \"1,0\" is not a pair of coordinates"},
        {"not_finite", "N\n1 0\nnan 0\n0 0\n", "line 3: \"nan 0\" is not a pair of coordinates"},
        {"blank_lines_counted", "N\n\n1 0\n\n0 0\n0.5 x\n",
         "line 6: \"0.5 x\" is not a pair of coordinates"},
        {"lednicer_too_few", "N\n3. 3.\n\n0 0\n0.5 0.1\n1 0\n\n0 0\n1 0\n",
         "line 2: \"3. 3.\" counts 6 points, the file gives 5"},
        {"lednicer_too_many", "N\n2. 2.\n0 0\n1 0\n0 0\n1 0\n1 1\n",
         "line 2: \"2. 2.\" counts 4 points, the file gives 5"},
        {"lednicer_bad_point", "N\n2. 2.\n0 0\n1 0\n0 0 0\n1 0\n",
         "line 5: \"0 0 0\" is not a pair of coordinates"},
        {"no_coordinates", "NAME ONLY\n\n", "no coordinates after the name line"},
        {"empty", "", "no coordinates after the name line"},
        {"two_points", "N\n1 0\n0 0\n", "an airfoil needs at least 3 points, the file gives 2"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { readText(c.text); }), c.message);
    }
}

TEST(AirfoilFile, a_line_too_long_to_hold_is_quoted_cut) {
    // The third line is 5002 characters long; the message quotes its first 200 and marks the cut
    // with three dots.
    const std::string text = "N\n1 0\n" + std::string(5000, '7') + " 0\n0 0\n";
    const std::string message = errorOf([&] { readText(text); });
    EXPECT_EQ(message, "line 3: \"" + std::string(200, '7') + "...\" is not a pair of coordinates");
}

// A million lines of coordinates are taken (the name is line 1); the next one is refused,
// whatever follows it.
TEST(AirfoilFile, a_million_lines_of_coordinates_at_most) {
    std::string table = "MANY\n";
    for (int i = 0; i < 1'000'001; ++i)
        table += "0 0\n";
    table += "not a pair\n";
    EXPECT_EQ(errorOf([&] { readText(table); }),
              "line 1000002: more than 1000000 lines of coordinates, too many for an airfoil "
              "table");
}

TEST(AirfoilFile, scaled_to_chord_keeps_the_shape) {
    // The chord is 2, from x = -0.5 to the middle of the trailing edge at (1.5, 0), so a chord of
    // 100 means a factor of 50. Scaling is about the origin: -0.5 becomes -25, and the leading
    // edge is not moved to zero.
    Profile p;
    p.path.points = {{1.5, 0.1}, {0.5, 0.2}, {-0.5, 0}, {0.5, -0.3}, {1.5, -0.1}};
    p.leadingEdge = 2;
    const Profile s = scaledToChord(p, 100);
    const std::vector<Point2> expected = {{75, 5}, {25, 10}, {-25, 0}, {25, -15}, {75, -5}};
    ASSERT_EQ(s.path.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(s.path.points[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(s.path.points[i].y, expected[i].y);
    }
    EXPECT_EQ(s.leadingEdge, 2u);
}

class XfoilAirfoils : public test::FolderTest {};

TEST_F(XfoilAirfoils, selig_and_lednicer_from_xfoil_read_to_the_same_points) {
    // Asserted, so that a missing xfoil ends the test with the reason instead of a later failure
    // to read the files.
    ASSERT_TRUE(test::makeAirfoils(dir_.string()));
    const Airfoil selig = readAirfoil(path("naca2412_selig.dat"));
    const Airfoil lednicer = readAirfoil(path("naca2412_lednicer.dat"));
    EXPECT_EQ(selig.format, AirfoilFormat::Selig);
    EXPECT_EQ(lednicer.format, AirfoilFormat::Lednicer);
    EXPECT_EQ(selig.name, "NACA 2412");
    EXPECT_EQ(lednicer.name, "NACA 2412");
    EXPECT_EQ(selig.profile.path.points, lednicer.profile.path.points);
    const std::size_t le = *withLeadingEdge(selig.profile).leadingEdge;
    EXPECT_EQ(withLeadingEdge(lednicer.profile).leadingEdge, le);
    // xfoil's blunt trailing edge: the upper side starts above it, the lower side ends below.
    const auto& pts = selig.profile.path.points;
    // Guards the front, back and index accesses below against a short or empty list.
    ASSERT_GT(pts.size(), 100u);
    EXPECT_EQ(pts.front().x, 1);
    EXPECT_GT(pts.front().y, 0);
    EXPECT_LT(pts.back().y, 0);
    EXPECT_FALSE(selig.profile.path.closed);
    // The chord runs from about 0 to 1 here, so the point found must lie within a thousandth of
    // the nose.
    EXPECT_LT(pts[le].x, 1e-3);
}

} // namespace
} // namespace korvex
