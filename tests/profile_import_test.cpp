// The import facade: choosing one outline of a drawing, naming the file at fault, D as a copy of
// G, and the report.
#include "files/airfoil_file.h"
#include "files/line_reader.h"
#include "folder_test.h"
#include "profiles/profile_import.h"
#include "python_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace korvex {
namespace {

using test::errorOf;

std::vector<Point2> readAirfoilPoints(const std::string& path) {
    return readAirfoil(path).profile.path.points;
}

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

TEST(ImportSpeed, names_the_speed_and_where_it_is_measured) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {importSpeedText(2, StepTiming::G), "2 mm/s at XG"},
        {importSpeedText(2.5, StepTiming::D), "2.5 mm/s at XD"},
        {importSpeedText(3, StepTiming::Faster), "3 mm/s at the faster of XG and XD"},
        {importSpeedText(1.25, TimingReference::G), "1.25 mm/s at XG"},
        {importSpeedText(4, TimingReference::D), "4 mm/s at XD"},
        {importSpeedText(4, TimingReference::None), ""},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text, c.expected);
    }
}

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
    const std::string side = " (DXF, millimetres: the header names no unit): 1 entity, 1 path, 5 "
                             "points, 10 × 10 mm; not an airfoil (no sharp trailing edge)";
    EXPECT_EQ(profileImportReport(r), "G: " + g + side + "\nD: " + g + side + "\nPaired: " +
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
        {"endless", "/dev/zero", "/dev/zero: " + std::string(kTextTooLarge)},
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

// Beyond the largest coordinate no length, arc-length fraction or time stays finite and
// distinct: every way a size reaches the import is refused where it is read, naming the place.
TEST_F(ProfileImportTest, sizes_beyond_the_largest_coordinate_are_refused_where_read) {
    const std::string beyond = " is beyond the largest coordinate, ±1000000";
    struct Case {
        const char* name;
        std::string text;
        const char* file;
        ProfileImportOptions options;
        std::string message; // after "PATH: "
    };
    ProfileImportOptions chord;
    chord.chordG = 1e6;
    const Case cases[] = {
        {"table",
         "foil\n1 0\n0.5 1e16\n0 0\n0.5 -0.06\n1 0\n",
         "t.dat",
         {},
         "line 3: 1E16" + beyond},
        {"table, negative",
         "foil\n\n1 0\n-2e6 0.06\n0 0\n",
         "n.dat",
         {},
         "line 4: -2000000" + beyond},
        {"line",
         drawing("0\nLINE\n10\n0\n20\n0\n11\n1e7\n21\n0\n"),
         "l.dxf",
         {},
         "Line 12: 10000000" + beyond},
        {"arc radius",
         drawing("0\nCIRCLE\n10\n0\n20\n0\n40\n1e300\n"),
         "c.dxf",
         {},
         "Line 12: 1E300" + beyond},
        {"polyline",
         drawing("0\nLWPOLYLINE\n10\n0\n20\n-1e20\n10\n1\n20\n0\n"),
         "p.dxf",
         {},
         "Line 10: -1E20" + beyond},
        {"spline",
         drawing("0\nSPLINE\n71\n1\n10\n0\n20\n0\n10\n5e6\n20\n0\n"),
         "s.dxf",
         {},
         "Line 14: 5000000" + beyond},
        {"table scaled to its chord",
         "foil\n900001 0\n900000.5 0.06\n900000 0\n900000.5 -0.06\n900001 0\n", "k.dat", chord,
         "the outline as cut reaches (1900000, 0): 1900000" + beyond + " mm"},
        {"table too small to cut",
         "foil\n1e-300 0\n0.5e-300 1e-301\n0 0\n0.5e-300 -1e-301\n1e-300 0\n",
         "u.dat",
         {},
         "the outline measures 1E-300 × 2E-301 mm, less than the smallest size a wire cuts, "
         "0.001 mm"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = file(c.file, c.text);
        EXPECT_EQ(errorOf([&] { importProfiles(at, "", c.options); }), at + ": " + c.message);
    }
}

// The import refuses what its dialog and korvex-cli refuse, naming the option, before it reads a
// file: options that are no number, or leave the sizes and speeds a cutter can have.
TEST_F(ProfileImportTest, options_out_of_range_are_refused_before_any_file_is_read) {
    struct Case {
        const char* name;
        void (*set)(ProfileImportOptions&);
        const char* message;
    };
    const Case cases[] = {
        {"speed nan", [](ProfileImportOptions& o) { o.speed = NAN; },
         "the speed: must be above 0, not Nan"},
        {"speed negative", [](ProfileImportOptions& o) { o.speed = -1; },
         "the speed: must be above 0, not -1"},
        {"speed tiny", [](ProfileImportOptions& o) { o.speed = 1e-320; },
         "the speed: must be at least 0.001, not 9.99988867182683E-321"},
        {"speed huge", [](ProfileImportOptions& o) { o.speed = 1e7; },
         "the speed: must be at most 1000000, not 10000000"},
        {"chord negative", [](ProfileImportOptions& o) { o.chordG = -1; },
         "the G chord: must be 0 or more, not -1"},
        {"chord infinite", [](ProfileImportOptions& o) { o.chordD = INFINITY; },
         "the D chord: must be 0 or more, not +Inf"},
        {"chord huge", [](ProfileImportOptions& o) { o.chordG = 1e200; },
         "the G chord: must be at most 1000000, not 1E200"},
        {"tolerance nan", [](ProfileImportOptions& o) { o.tolerance = NAN; },
         "the tolerance: must be above 0, not Nan"},
        {"corner nan", [](ProfileImportOptions& o) { o.cornerDegrees = NAN; },
         "the corner angle: must be between 0 and 180 degrees, not Nan"},
        {"start beyond",
         [](ProfileImportOptions& o) {
             o.start = Point2{0, -1e9};
         },
         "the start: must be between -1000000 and 1000000, not -1000000000"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileImportOptions o;
        c.set(o);
        EXPECT_EQ(errorOf([&] { importProfiles(path("missing.dat"), "", o); }), c.message);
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

// Distance from p to the outline of the producer's rounded rectangle: 100 x 40 from the origin,
// corners of radius 5, all times `scale`.
double offRoundedRectangle(Point2 p, double scale) {
    const double qx = std::max(std::fabs(p.x / scale - 50) - 45, 0.0);
    const double qy = std::max(std::fabs(p.y / scale - 20) - 15, 0.0);
    const bool inside = std::fabs(p.x / scale - 50) < 45 && std::fabs(p.y / scale - 20) < 15;
    const double d =
        inside ? std::min(45 - std::fabs(p.x / scale - 50), 15 - std::fabs(p.y / scale - 20)) + 5
               : std::fabs(std::hypot(qx, qy) - 5);
    return d * scale;
}

double signedArea(const std::vector<Point2>& pts) {
    double a = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        a += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
    return a / 2;
}

// Drawings made by ezdxf during the run: the same outline as an R12 POLYLINE with bulges, an
// R2000 LWPOLYLINE and loose lines and arcs in inches all come out as one closed outline on the
// true curve, counter-clockwise from its rightmost lowest point, and pair with each other.
TEST_F(ProfileImportTest, drawings_of_a_real_producer_import_on_the_true_outline) {
    const test::ScriptRun made =
        test::runPythonScript(KORVEX_DXF_PRODUCER, {dir_.string()}, path("producer.log"));
    ASSERT_EQ(made.status, 0) << made.output;
    struct Case {
        const char* file;
        double scale;
    };
    const Case cases[] = {
        {"rounded_r12.dxf", 1}, {"rounded_r2000.dxf", 1}, {"rounded_lines_arcs_inches.dxf", 25.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProfileImport r = importProfiles(path(c.file), "", {});
        const std::vector<Point2>& g = r.paired.g;
        ASSERT_GT(g.size(), 8u);
        EXPECT_EQ(g.front(), g.back()) << "the closing edge is there";
        EXPECT_GT(signedArea(g), 0) << "counter-clockwise";
        EXPECT_NEAR(g.front().x, 100 * c.scale, 1e-9);
        EXPECT_NEAR(g.front().y, 5 * c.scale, 1e-9);
        double worst = 0;
        for (const Point2& p : g)
            worst = std::max(worst, offRoundedRectangle(p, c.scale));
        EXPECT_LE(worst, 0.01) << "points lie on the true outline";
    }
    const ProfileImport both =
        importProfiles(path("rounded_r12.dxf"), path("rounded_lines_arcs_inches.dxf"), {});
    ASSERT_EQ(both.paired.g.size(), both.paired.d.size());
    // Point i of each is the same place of the outline: the two flattenings differ, so the
    // arc lengths agree to a few parts in ten thousand, not exactly.
    double worst = 0;
    for (std::size_t i = 0; i < both.paired.g.size(); ++i)
        worst = std::max(worst, std::hypot(both.paired.d[i].x - both.paired.g[i].x * 25.4,
                                           both.paired.d[i].y - both.paired.g[i].y * 25.4));
    EXPECT_LT(worst, 0.5) << "of an outline 2540 mm wide";
}

// The producer's NACA 2412 of 200 mm with its leading edge at (15, 7), as the tests read it: the
// table the drawings were made from, in chord units.
std::vector<Point2> producerAirfoil(const std::string& table) {
    std::vector<Point2> pts;
    for (const Point2& p : readAirfoilPoints(table))
        pts.push_back({15 + 200 * p.x, 7 + 200 * p.y});
    return pts;
}

// The largest distance of any point of `pts` from the nearest of `on`'s points.
double offPoints(const std::vector<Point2>& pts, const std::vector<Point2>& on) {
    double worst = 0;
    for (const Point2& p : pts) {
        double best = INFINITY;
        for (const Point2& q : on)
            best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        worst = std::max(worst, best);
    }
    return worst;
}

// What producers write around one airfoil: headers in metres and inches over numbers meant as
// millimetres, a sketcher's zero-length and 1e-15 lines, a POINT and a circle of no radius. Each
// comes out as the one airfoil it shows, in the unit applied, and the report says which.
TEST_F(ProfileImportTest, producer_drawings_of_one_airfoil_read_as_that_airfoil) {
    const test::ScriptRun made =
        test::runPythonScript(KORVEX_DXF_PRODUCER, {dir_.string()}, path("producer.log"));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::vector<Point2> foil = producerAirfoil(path("naca2412_table.dat"));
    struct Case {
        const char* file;
        DrawingUnit units;
        double scale;       // of the numbers, as applied
        const char* report; // what the G line says after the file's name
        const char* warning;
    };
    const Case cases[] = {
        {"airfoil_header_metres.dxf", DrawingUnit::Header, 1000,
         " (DXF, metres by $INSUNITS, ×1000): 1 entity, 1 path, 61 points, 200000 × 24304.7 mm",
         "G: 200000 mm wide: is the unit right? Choose it with the drawing's units"},
        {"airfoil_header_metres.dxf", DrawingUnit::Millimetres, 1,
         " (DXF, millimetres as chosen): 1 entity, 1 path, 61 points, 200 × 24.3 mm", ""},
        {"airfoil_header_inches.dxf", DrawingUnit::Header, 25.4,
         " (DXF, inches by $INSUNITS, ×25.4): 1 entity, 1 path, 61 points, 5080 × 617.3 mm",
         "G: 5080 mm wide: is the unit right? Choose it with the drawing's units"},
        {"airfoil_header_inches.dxf", DrawingUnit::Centimetres, 10,
         " (DXF, centimetres as chosen, ×10): 1 entity, 1 path, 61 points, 2000 × 243 mm", ""},
        {"airfoil_sketch_lines.dxf", DrawingUnit::Header, 1,
         " (DXF, millimetres by $INSUNITS): 63 entities, 1 path, 61 points, 200 × 24.3 mm; 3 "
         "degenerate pieces dropped",
         ""},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.units)));
        ProfileImportOptions o;
        o.units = c.units;
        const ProfileImport r = importProfiles(path(c.file), "", o);
        const std::string report = profileImportReport(r);
        const std::string first = report.substr(0, report.find('\n'));
        EXPECT_EQ(first, "G: " + path(c.file) + c.report);
        if (*c.warning)
            EXPECT_NE(report.find(std::string("\n") + c.warning + "\n"), std::string::npos)
                << report;
        else
            EXPECT_EQ(report.find("is the unit right?"), std::string::npos) << report;
        std::vector<Point2> expected;
        for (const Point2& p : foil)
            expected.push_back({p.x * c.scale, p.y * c.scale});
        // Every drawn vertex is a step and nothing else is: the airfoil exactly.
        EXPECT_LT(offPoints(expected, r.paired.g), 1e-9 * c.scale);
        EXPECT_LT(offPoints(r.paired.g, expected), 1e-9 * c.scale);
        EXPECT_EQ(r.paired.pieces, 2u) << "trailing edge to leading edge and back";
        EXPECT_TRUE(r.g.airfoil);
    }
}

// What the report says of a header's unit, and when the unit it names makes a part no cutter
// holds: the 10 mm square read in each.
TEST_F(ProfileImportTest, the_report_names_the_header_unit_and_doubts_an_implausible_one) {
    const struct {
        const char* name;
        const char* header; // "" for none
        const char* units;
        const char* warning;  // "" for none
        const char* byOption; // the warning where an option chooses the unit
    } cases[] = {
        {"no header", "", "millimetres: the header names no unit", "", ""},
        {"unitless", "0", "millimetres: the header names no unit", "", ""},
        {"a code not in the table", "99", "millimetres: $INSUNITS 99 is no unit known here", "",
         ""},
        {"millimetres", "4", "millimetres by $INSUNITS", "", ""},
        {"microns", "13", "microns by $INSUNITS, ×0.001",
         "G: 0.01 mm wide: is the unit right? Choose it with the drawing's units",
         "0.01 mm wide: is the unit right? --units mm"},
        {"kilometres", "7", "kilometres by $INSUNITS, ×1000000",
         "G: 10000000 mm wide: is the unit right? Choose it with the drawing's units",
         "10000000 mm wide: is the unit right? --units mm"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header = *c.header
                                       ? std::string("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n") +
                                             c.header + "\n0\nENDSEC\n"
                                       : "";
        const std::string g = file("square.dxf", header + drawing(square(0, 0, 10)));
        const ProfileImport r = importProfiles(g, "", {});
        EXPECT_EQ(r.g.units, c.units);
        const std::string report = profileImportReport(r);
        if (*c.warning)
            EXPECT_NE(report.find(std::string("\n") + c.warning + "\n"), std::string::npos)
                << report;
        else
            EXPECT_EQ(report.find("is the unit right?"), std::string::npos) << report;
        // An edge with its own way of choosing the unit words the advice itself.
        const auto byOption = [](std::string_view unit) { return "--units " + std::string(unit); };
        EXPECT_EQ(unitWarningText(r.g, byOption), c.byOption);
    }
}

// A drawing and a table of the same points have the same key points: the trailing edge, and the
// leading edge farthest from it. So they pair, step for step as two copies of the table do.
TEST_F(ProfileImportTest, a_drawn_airfoil_pairs_with_its_table) {
    const test::ScriptRun made =
        test::runPythonScript(KORVEX_DXF_PRODUCER, {dir_.string()}, path("producer.log"));
    ASSERT_EQ(made.status, 0) << made.output;
    ProfileImportOptions o;
    o.chordG = 250;
    o.chordD = 180;
    const ProfileImport drawn =
        importProfiles(path("naca2412_drawn.dxf"), path("naca2412_table.dat"), o);
    const ProfileImport tables =
        importProfiles(path("naca2412_table.dat"), path("naca2412_table.dat"), o);
    ASSERT_EQ(drawn.paired.g.size(), tables.paired.g.size());
    EXPECT_EQ(drawn.paired.keys, tables.paired.keys);
    for (std::size_t i = 0; i < drawn.paired.g.size(); ++i) {
        EXPECT_NEAR(drawn.paired.g[i].x, tables.paired.g[i].x, 1e-9) << i;
        EXPECT_NEAR(drawn.paired.g[i].y, tables.paired.g[i].y, 1e-9) << i;
        EXPECT_EQ(drawn.paired.d[i], tables.paired.d[i]) << i;
    }
}

// A stroke drawn along the outline is part of it, and pieces with no extent are no outlines:
// only real, separate outlines make a drawing ambiguous.
TEST_F(ProfileImportTest, strokes_on_the_outline_and_points_are_not_outlines) {
    const std::string pieces = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"     // on an edge
                               "0\nLINE\n8\n0\n10\n20\n20\n60\n11\n20\n21\n60\n"; // a point
    const std::string g = file("strokes.dxf", drawing(square(0, 0, 10) + pieces));
    const ProfileImport r = importProfiles(g, "", {});
    EXPECT_EQ(r.g.paths, 1u);
    EXPECT_EQ(r.g.degenerate, 2u);
    EXPECT_EQ(r.paired.g.size(), 5u);
    const std::string two =
        file("two.dxf", drawing(square(0, 0, 10) + square(100, 0, 20) + pieces));
    EXPECT_EQ(errorOf([&] { importProfiles(two, "", {}); }),
              two + ": The drawing holds 2 separate outlines: 1) (0, 0) to (10, 10); 2) (100, "
                    "0) to (120, 20); choose one with --layer NAME or a point near it");
}

// A drawing of thousands of outlines names a few and counts the rest: a message listing each
// of them ran to a megabyte.
TEST_F(ProfileImportTest, many_outlines_are_named_a_few_and_counted) {
    const struct {
        int outlines;
        const char* listed;
    } cases[] = {
        {10, "1) (0, 0) to (10, 10); 2) (20, 0) to (30, 10); 3) (40, 0) to (50, 10); 4) (60, 0) "
             "to (70, 10); 5) (80, 0) to (90, 10); 6) (100, 0) to (110, 10); 7) (120, 0) to (130, "
             "10); 8) (140, 0) to (150, 10); 9) (160, 0) to (170, 10); 10) (180, 0) to (190, 10);"},
        {11, "1) (0, 0) to (10, 10); 2) (20, 0) to (30, 10); 3) (40, 0) to (50, 10); 4) (60, 0) "
             "to (70, 10); 5) (80, 0) to (90, 10); … and 6 more;"},
        {3000, "1) (0, 0) to (10, 10); 2) (20, 0) to (30, 10); 3) (40, 0) to (50, 10); 4) (60, 0) "
               "to (70, 10); 5) (80, 0) to (90, 10); … and 2995 more;"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outlines);
        std::string squares;
        for (int i = 0; i < c.outlines; ++i)
            squares += square(20 * i, 0, 10);
        const std::string g = file("many.dxf", drawing(squares));
        EXPECT_EQ(errorOf([&] { importProfiles(g, "", {}); }),
                  g + ": The drawing holds " + std::to_string(c.outlines) + " separate outlines: " +
                      c.listed + " choose one with --layer NAME or a point near it");
    }
}

// A square's corners arrive exactly, at their own steps.
TEST_F(ProfileImportTest, corners_are_kept) {
    const std::string g = file("g.dxf", drawing(square(0, 0, 10)));
    const std::string d = file("d.dxf", drawing(square(0, 0, 30)));
    const ProfileImport r = importProfiles(g, d, {});
    for (const Point2 corner : {Point2{10, 0}, Point2{10, 10}, Point2{0, 10}, Point2{0, 0}}) {
        const auto at = std::find(r.paired.g.begin(), r.paired.g.end(), corner);
        ASSERT_NE(at, r.paired.g.end()) << corner.x << " " << corner.y;
        const std::size_t i = static_cast<std::size_t>(at - r.paired.g.begin());
        EXPECT_EQ(r.paired.d[i], (Point2{corner.x * 3, corner.y * 3}));
    }
}

} // namespace
} // namespace korvex
