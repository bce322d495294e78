// The import facade: choosing one outline of a drawing, naming the file at fault, D as a copy of
// G, and the report.
#include "folder_test.h"
#include "profiles/profile_import.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex {
namespace {

using test::errorOf;

// A closed LWPOLYLINE square of side `size` with its lower-left corner at (x, y), as DXF text.
std::string square(double x, double y, double size) {
    auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
    std::string s = "0\nLWPOLYLINE\n8\nOUTLINE\n90\n4\n70\n1\n";
    const double xs[] = {x, x + size, x + size, x};
    const double ys[] = {y, y, y + size, y + size};
    for (int i = 0; i < 4; ++i)
        s += "10\n" + n(xs[i]) + "\n20\n" + n(ys[i]) + "\n";
    return s;
}

std::string drawing(const std::string& entities) {
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

class ProfileImportTest : public test::FolderTest {};

TEST_F(ProfileImportTest, one_outline_pairs_with_a_copy_of_itself) {
    const std::string g = file("g.dxf", drawing(square(0, 0, 10)));
    const ProfileImport r = importProfiles(g, "", {});
    ASSERT_FALSE(r.toolpath.empty());
    for (const TVertex& v : r.toolpath) {
        EXPECT_EQ(v.XG, v.XD);
        EXPECT_EQ(v.YG, v.YD);
    }
    // Starts at the rightmost point (the lower of two) and ends there: a closed outline.
    EXPECT_EQ(r.toolpath.front().XG, 10);
    EXPECT_EQ(r.toolpath.front().YG, 0);
    EXPECT_EQ(r.toolpath.back().XG, 10);
    EXPECT_EQ(r.toolpath.back().YG, 0);
    EXPECT_EQ(profileImportReport(r), "G: " + g + " (DXF): 1 entities, 1 paths, 5 points\nD: " + g +
                                          " (DXF): 1 entities, 1 paths, 5 points\nPaired: " +
                                          std::to_string(r.paired.g.size()) + " points in " +
                                          std::to_string(r.paired.pieces) + " pieces");
}

TEST_F(ProfileImportTest, several_outlines_need_a_choice) {
    const std::string two = file("two.dxf", drawing(square(0, 0, 10) + square(100, 0, 20)));
    EXPECT_EQ(errorOf([&] { importProfiles(two, "", {}); }),
              two + ": The drawing holds 2 separate outlines: 1) (0, 0) to (10, 10); 2) (100, "
                    "0) to (120, 20); choose one with --layer NAME or a point near it");
    ProfileImportOptions near;
    near.nearG = Point2{125, 10};
    const ProfileImport r = importProfiles(two, "", near);
    EXPECT_EQ(r.toolpath.front().XG, 120) << "the outline nearest the point";
}

TEST_F(ProfileImportTest, failures_name_the_file_at_fault) {
    const std::string g = file("g.dxf", drawing(square(0, 0, 10)));
    const std::string empty = file("empty.dxf", drawing(""));
    const std::string bad = file("bad.dat", "NACA\n1 0\nnot numbers\n");
    const std::string missing = path("missing.dat");
    struct Case {
        const char* name;
        std::string d;
        std::string message;
    };
    const Case cases[] = {
        {"missing", missing, missing + ": File not found"},
        {"nothing to cut", empty,
         empty + ": Nothing to cut: 0 lines, arcs, polylines or splines, 0 other entities"},
        {"airfoil line", bad, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = errorOf([&] { importProfiles(g, c.d, {}); });
        if (c.message.empty())
            EXPECT_TRUE(message.starts_with(bad + ": line 3")) << message;
        else
            EXPECT_EQ(message, c.message);
    }
}

TEST_F(ProfileImportTest, layer_picks_the_outline) {
    std::string other = square(100, 0, 20);
    other.replace(other.find("OUTLINE"), 7, "HOLES");
    const std::string g = file("layers.dxf", drawing(square(0, 0, 10) + other));
    ProfileImportOptions o;
    o.layer = "HOLES";
    EXPECT_EQ(importProfiles(g, "", o).toolpath.front().XG, 120);
    o.layer = "NONE";
    EXPECT_EQ(errorOf([&] { importProfiles(g, "", o); }),
              g + ": Nothing to cut: 0 lines, arcs, polylines or splines on layer \"NONE\", 2 "
                  "other entities");
}

} // namespace
} // namespace korvex
