// Tower-plane projection and Translate.
#include "geometry/projection.h"
#include "model/arith.h"
#include "model/error.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

using test::errorOf;

// Joins the step in the order T, XG, YG, XD, YD, the same order as the braced steps below, so an
// expected string can be read against its input field by field.
std::string text(const TVertex& v) {
    return numberText(v.T) + " " + numberText(v.XG) + " " + numberText(v.YG) + " " +
           numberText(v.XD) + " " + numberText(v.YD);
}

// The planes are 270 - 50 = 220 apart and the points differ by (22, 44), so the line moves 0.1 in
// x and 0.2 in y per unit. Going back 50 from D gives (10 - 5, 20 - 10) = (5, 10); going 1175 - 50
// = 1125 forward gives (10 + 112.5, 20 + 225) = (122.5, 245). T passes through.
TEST(Projection, worked_example) {
    TVertexArray t = {{7, 32, 64, 10, 20}};
    projectToTowerPlanes(t, "50", "270", "1175");
    EXPECT_EQ(text(t[0]), "7 122.5 245 5 10");
}

TEST(Projection, cases) {
    struct Case {
        const char* name;
        TVertex step;
        const char *xd, *xg, *axis;
        const char* expected;
    };
    // With equal G and D points the line has no slope, so no plane position moves them. With D's
    // plane at 0 and G's at the full axis length, both points already lie on the towers.
    const Case cases[] = {
        {"coincident_points_stay", {1, 3, 4, 3, 4}, "50", "270", "1175", "1 3 4 3 4"},
        {"identity_planes", {1, 32, 64, 10, 20}, "0", "1175", "1175", "1 32 64 10 20"},
        {"unapplied_texts_with_blanks",
         {1, 32, 64, 10, 20},
         " 50 ",
         "270",
         "1175",
         "1 122.5 245 5 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVertexArray t = {c.step};
        projectToTowerPlanes(t, c.xd, c.xg, c.axis);
        EXPECT_EQ(text(t[0]), c.expected);
    }
}

// The result replaces the input in the array, so a second call takes tower points for profile
// points and moves them again.
TEST(Projection, twice_projects_twice) {
    TVertexArray t = {{0, 32, 64, 10, 20}};
    projectToTowerPlanes(t, "50", "270", "1175");
    projectToTowerPlanes(t, "50", "270", "1175");
    EXPECT_NE(text(t[0]), "0 122.5 245 5 10");
}

// A bad text or divisor changes no step, whichever text it is.
TEST(Projection, failures_change_nothing) {
    struct Case {
        const char *xd, *xg, *axis;
        const char* message;
    };
    // Equal planes make the divisor 0: the error is a division by zero at 50, but an invalid
    // operation, as for 0/0, when both are 0. In the last case -1e308 - 1e308 exceeds the range of
    // a double.
    const Case cases[] = {
        {"abc", "270", "1175", "\"abc\" is an invalid float"},
        {"50", "x", "1175", "\"x\" is an invalid float"},
        {"50", "270", "1,175", "\"1,175\" is an invalid float"},
        {"50", "50", "1175", kDivisionByZero},
        {"0", "0", "1175", kInvalidOperation},
        {"50", "50", "bad", kDivisionByZero}, // the divisor is met before the third text
        {"1e308", "-1e308", "0", kOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const TVertexArray before = {{1, 32, 64, 10, 20}, {2, 1, 1, 0, 0}};
        TVertexArray t = before;
        EXPECT_EQ(errorOf([&] { projectToTowerPlanes(t, c.xd, c.xg, c.axis); }), c.message);
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(text(t[i]), text(before[i]));
    }
}

// The first step projects without trouble; only the second overflows, as 1e308 - (-1e308) is too
// large. Results written step by step into the array would leave the first one changed.
TEST(Projection, overflow_at_a_later_step_changes_nothing) {
    const TVertexArray before = {{1, 32, 64, 10, 20}, {2, 1e308, 0, -1e308, 0}};
    TVertexArray t = before;
    EXPECT_EQ(errorOf([&] { projectToTowerPlanes(t, "50", "270", "1175"); }), kOverflow);
    EXPECT_EQ(text(t[0]), text(before[0]));
}

// Bad texts raise an error only once there is a step to project.
TEST(Projection, empty_toolpath_reads_nothing) {
    TVertexArray t;
    EXPECT_NO_THROW(projectToTowerPlanes(t, "bad", "bad", "bad"));
    EXPECT_TRUE(t.empty());
}

// T and both y values stay as they are; an x of -170 lands on 0.
TEST(Translate, shifts_both_x_by_170) {
    TVertexArray t = {{1, 2, 3, 4, 5}, {0, -170, 0, 0.5, 0}};
    translate(t);
    EXPECT_EQ(text(t[0]), "1 172 3 174 5");
    EXPECT_EQ(text(t[1]), "0 0 0 170.5 0");
}

} // namespace
} // namespace korvex
