// NACA sections made from their names: published ordinates, both trailing edges, the spacing, the
// refusals, and the sections read where profile files are.
#include "geometry/chord.h"
#include "geometry/segment.h"
#include "profiles/naca_section.h"
#include "profiles/profile_import.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

Airfoil made(const char* name) {
    return nacaAirfoil(nacaSectionOf(name));
}

// One surface from the leading edge to the trailing edge: the lower one as the table runs, the
// upper one reversed.
std::vector<Point2> surface(const Airfoil& foil, bool upper) {
    const auto& pts = foil.profile.path.points;
    const auto le = static_cast<std::ptrdiff_t>(*foil.profile.leadingEdge);
    if (upper)
        return {std::make_reverse_iterator(pts.begin() + le + 1), pts.rend()};
    return {pts.begin() + le, pts.end()};
}

// The surface's ordinate at x, along the straight line between the points either side.
double ordinateAt(const std::vector<Point2>& side, double x) {
    for (std::size_t i = 1; i < side.size(); ++i) {
        const Point2 a = side[i - 1], b = side[i];
        if (a.x <= x && x <= b.x)
            return b.x == a.x ? b.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }
    ADD_FAILURE() << "x = " << x << " lies off the surface";
    return NAN;
}

// Ordinates in per cent of the chord from the tables of NACA Report 824 (Abbott, von Doenhoff
// and Stivers, "Summary of Airfoil Data", 1945), as Abbott and von Doenhoff's "Theory of Wing
// Sections" reprints them in its appendix. The tables are of the classic open trailing edge;
// those of cambered sections are rounded to 0.01 % of the chord, so they are met within 1e-4.
TEST(NacaSection, meets_the_published_ordinates) {
    const struct {
        const char* name;
        bool upper;
        double x;        // per cent of the chord
        double ordinate; // per cent of the chord
    } cases[] = {
        {"naca:0012:open", true, 1.25, 1.894},  {"naca:0012:open", true, 5, 3.555},
        {"naca:0012:open", true, 10, 4.683},    {"naca:0012:open", true, 30, 6.002},
        {"naca:0012:open", false, 30, -6.002},  {"naca:0012:open", true, 60, 4.563},
        {"naca:0012:open", false, 90, -1.448},  {"naca:0012:open", true, 95, 0.807},
        {"naca:2412:open", true, 2.5, 2.99},    {"naca:2412:open", true, 10, 5.63},
        {"naca:2412:open", true, 30, 7.88},     {"naca:2412:open", true, 80, 3.75},
        {"naca:2412:open", false, 1.25, -1.65}, {"naca:2412:open", false, 20, -4.23},
        {"naca:2412:open", false, 40, -3.80},   {"naca:2412:open", false, 80, -1.50},
        {"naca:23012:open", true, 20, 7.50},    {"naca:23012:open", true, 30, 7.55},
        {"naca:23012:open", true, 50, 6.41},    {"naca:23012:open", true, 95, 0.92},
        {"naca:23012:open", false, 5, -2.26},   {"naca:23012:open", false, 30, -4.46},
        {"naca:23012:open", false, 60, -3.67},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.upper ? " upper at " : " lower at ") +
                     std::to_string(c.x));
        EXPECT_NEAR(ordinateAt(surface(made(c.name), c.upper), c.x / 100), c.ordinate / 100, 1e-4);
    }
}

// Closed, the default: both surfaces end at (1, 0) and the path closes there. Open: the classic
// edge, its ends y_t(1) = 5t × 0.0021 either side of the mean line's end (the tables' 0.126 %
// for 12 %), square to it, the path open.
TEST(NacaSection, trailing_edges_closed_by_default_or_open) {
    const struct {
        const char* name;
        bool closed;
        double halfGap; // each end's distance from (1, 0)
    } cases[] = {
        {"naca:0012", true, 0},
        {"naca:2412", true, 0},
        {"naca:23015", true, 0},
        {"naca:0012:open", false, 0.00126},
        {"naca:2412:open", false, 0.00126},
        {"naca:23015:open", false, 0.001575},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Airfoil foil = made(c.name);
        const auto& pts = foil.profile.path.points;
        EXPECT_EQ(foil.profile.path.closed, c.closed);
        EXPECT_EQ(foil.profile.trailingEdge, 0u);
        EXPECT_EQ(pts.size(), 2 * kNacaStations - 1);
        EXPECT_EQ(pts[*foil.profile.leadingEdge], (Point2{0, 0}));
        EXPECT_EQ(trailingEdgePoint(foil.profile.path).x, 1);
        EXPECT_NEAR(trailingEdgePoint(foil.profile.path).y, 0, 1e-15);
        EXPECT_NEAR(distance(pts.front(), {1, 0}), c.halfGap, 1e-9);
        EXPECT_NEAR(distance(pts.back(), {1, 0}), c.halfGap, 1e-9);
        if (c.closed) {
            EXPECT_EQ(pts.front(), pts.back());
        }
        EXPECT_GT(pts.front().y, pts.back().y - 1e-15); // the upper surface comes first
    }
}

// Cosine spacing: the stations close up at both edges, where the surfaces curve most, and stand
// farthest apart at mid-chord. A symmetric section's surfaces stand at the stations themselves
// (a cambered one's upper surface swings ahead of its leading edge).
TEST(NacaSection, stations_cluster_at_both_edges) {
    for (const char* name : {"naca:0012", "naca:0024:open"}) {
        SCOPED_TRACE(name);
        for (const bool upper : {true, false}) {
            const std::vector<Point2> side = surface(made(name), upper);
            ASSERT_EQ(side.size(), kNacaStations);
            const auto step = [&](std::size_t i) { return std::abs(side[i + 1].x - side[i].x); };
            const double middle = step(kNacaStations / 2);
            EXPECT_LT(step(0), middle / 20);
            EXPECT_LT(step(kNacaStations - 2), middle / 20);
        }
    }
    // Each step along the chord longer than the one before it up to mid-chord, shorter after.
    const std::vector<Point2> side = surface(made("naca:0012"), false);
    for (std::size_t i = 1; i + 1 < side.size(); ++i) {
        const double before = side[i].x - side[i - 1].x, after = side[i + 1].x - side[i].x;
        if (side[i].x < 0.499) {
            EXPECT_LT(before, after) << i;
        } else if (side[i].x > 0.501) {
            EXPECT_GT(before, after) << i;
        }
    }
}

TEST(NacaSection, is_made_at_the_chord_asked) {
    const Airfoil unit = made("naca:2412");
    const Airfoil at200 = nacaAirfoil(nacaSectionOf("naca:2412"), 200);
    const std::optional<ChordLine> chord = chordLine(at200.profile);
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->leadingEdge, (Point2{0, 0}));
    EXPECT_EQ(chord->trailingEdge, (Point2{200, 0}));
    // 12 % thick: the 0012's 6.002 % either side of the mean line at 30 %.
    EXPECT_NEAR(ordinateAt(surface(at200, true), 60) - ordinateAt(surface(at200, false), 60),
                2 * 0.06002 * 200, 0.02);
    EXPECT_EQ(at200.profile.path.points.size(), unit.profile.path.points.size());
}

// Where a section is read as a profile its name is its place, as a file's path is.
TEST(NacaSection, malformed_names_are_refused_by_name) {
    const std::string forms = kNacaForms;
    const std::string made = ": the five-digit sections made are the mean lines 210, 220, 230, "
                             "240 and 250 (design lift coefficient 0.3)";
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"naca:24x2", "naca:24x2: \"24x2\" is not four or five digits: " + forms},
        {"naca:241", "naca:241: \"241\" is not four or five digits: " + forms},
        {"naca:241200", "naca:241200: \"241200\" is not four or five digits: " + forms},
        {"NACA:", "NACA:: \"\" is not four or five digits: " + forms},
        {"naca: 2412", "naca: 2412: \" 2412\" is not four or five digits: " + forms},
        {"naca:2412:opn", "naca:2412:opn: \":opn\" is not a trailing edge: " + forms},
        {"naca:2412:closed", "naca:2412:closed: \":closed\" is not a trailing edge: " + forms},
        {"naca:2412:open:", "naca:2412:open:: \":open:\" is not a trailing edge: " + forms},
        {"naca:2012", "naca:2012: a camber of 2 % needs its place along the chord: the second "
                      "digit must be 1 to 9, not 0"},
        {"naca:0000", "naca:0000: a thickness of 00 makes no section: the last two digits, the "
                      "thickness in % of the chord, must be 01 to 99"},
        {"naca:23000", "naca:23000: a thickness of 00 makes no section: the last two digits, the "
                       "thickness in % of the chord, must be 01 to 99"},
        {"naca:23112", "naca:23112: the reflexed mean line 231 is not made" + made},
        {"naca:33012", "naca:33012" + made + ", not 330"},
        {"naca:20012", "naca:20012" + made + ", not 200"},
        {"naca:26012", "naca:26012" + made + ", not 260"},
        {"naca:23212", "naca:23212" + made + ", not 232"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { readProfile(c.name, 0, {}, std::nullopt); }), c.message);
    }
}

TEST(NacaSection, names_are_read_in_any_case) {
    for (const char* name : {"NACA:2412:OPEN", "Naca:2412:Open"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(namesNacaSection(name));
        EXPECT_EQ(made(name).profile.path.points, made("naca:2412:open").profile.path.points);
    }
    for (const char* file : {"naca2412.dat", "./naca:2412", "nac:2412", ""})
        EXPECT_FALSE(namesNacaSection(file)) << file;
}

// korvex-cli import and the window's dialog take a section where a file is named, scaled to its
// chord about its own leading edge.
TEST(NacaSection, imports_as_a_table_would) {
    ProfileImportOptions options;
    options.chordG = 300;
    options.chordD = 180;
    const ProfileImport r = importProfiles("naca:2412", "naca:0010:open", options);
    const std::string report = profileImportReport(r);
    EXPECT_EQ(report.substr(0, report.find("\nPaired")),
              "G: naca:2412 (NACA): 301 points, 300 × 36.5 mm\n"
              "D: naca:0010:open (NACA): 301 points, 180 × 18 mm");
    ASSERT_FALSE(r.toolpath.empty());
    EXPECT_EQ(r.toolpath.front().XG, 300);
    EXPECT_EQ(r.toolpath.front().YG, 0);
    EXPECT_EQ(r.toolpath.front().XD, 180);
    EXPECT_NEAR(r.toolpath.front().YD, 0.00105 * 180, 1e-12);
}

} // namespace
} // namespace korvex
