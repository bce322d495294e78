// Placing a wing panel's root and tip airfoils: scale, sweep, washout and offset.
#include "geometry/placement.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

// A diamond in chord units, in Selig order: trailing edge, upper side, leading edge, lower side,
// closed. `lead` moves it along x, as files whose chord does not start at 0 do.
Profile diamond(double lead = 0) {
    return {
        {{{lead + 1, 0}, {lead + 0.3, 0.06}, {lead, 0}, {lead + 0.3, -0.04}, {lead + 1, 0}}, true},
        0,
        2};
}

double sinDeg(double d) {
    return std::sin(d * std::numbers::pi / 180);
}
double cosDeg(double d) {
    return std::cos(d * std::numbers::pi / 180);
}

void expectNear(Point2 actual, Point2 expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(Placement, rectangular_panel_tip_equals_root) {
    const struct {
        const char* name;
        Profile airfoil;
        PanelShape shape;
    } cases[] = {
        {"chord 200", diamond(), {200, 200}},
        {"pivot at the trailing edge", diamond(), {200, 200, 0, 0, 1}},
        {"airfoil starting at x = 0.02", diamond(0.02), {150, 150, 0, 0, 0.4}},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile root = placedRoot(c.airfoil, c.shape);
        const Profile tip = placedTip(c.airfoil, c.shape);
        ASSERT_EQ(tip.path.points.size(), root.path.points.size());
        for (std::size_t i = 0; i < root.path.points.size(); ++i)
            expectNear(tip.path.points[i], root.path.points[i], "point");
        EXPECT_EQ(tip.path.closed, root.path.closed);
        EXPECT_EQ(tip.trailingEdge, root.trailingEdge);
        EXPECT_EQ(tip.leadingEdge, root.leadingEdge);
    }
}

// Expected edges worked by hand. For the tapered panel (tip chord 180, sweep 40, washout 2°,
// pivot 0.25): the pivot is at x = 40 + 0.25 * 180 = 85. The leading edge, 45 ahead of it, turns
// nose-down: (85 - 45 cos 2°, -45 sin 2°). The trailing edge, 135 behind, rises:
// (85 + 135 cos 2°, +135 sin 2°). A tip offset adds to both y. Wash-in (-3°) about the leading
// edge (pivot 0, at x = 30) leaves the leading edge and lowers the trailing edge:
// (30 + 120 cos 3°, -120 sin 3°).
TEST(Placement, edges_land_where_worked_out) {
    const struct {
        const char* name;
        Profile airfoil;
        PanelShape shape;
        Point2 rootLe, rootTe, tipLe, tipTe;
    } cases[] = {
        {"tapered, swept, washed out",
         diamond(),
         {250, 180, 40, 2, 0.25, 0},
         {0, 0},
         {250, 0},
         {85 - 45 * cosDeg(2), -45 * sinDeg(2)},
         {85 + 135 * cosDeg(2), 135 * sinDeg(2)}},
        {"with dihedral offset",
         diamond(),
         {250, 180, 40, 2, 0.25, 30},
         {0, 0},
         {250, 0},
         {85 - 45 * cosDeg(2), 30 - 45 * sinDeg(2)},
         {85 + 135 * cosDeg(2), 30 + 135 * sinDeg(2)}},
        {"wash-in about the leading edge",
         diamond(),
         {200, 120, 30, -3, 0, 0},
         {0, 0},
         {200, 0},
         {30, 0},
         {30 + 120 * cosDeg(3), -120 * sinDeg(3)}},
        {"forward sweep, airfoil starting at x = 0.02",
         diamond(0.02),
         {100, 50, -10, 0, 0.25, -5},
         {0, 0},
         {100, 0},
         {-10, -5},
         {40, -5}},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile root = placedRoot(c.airfoil, c.shape);
        const Profile tip = placedTip(c.airfoil, c.shape);
        for (const Profile* p : {&root, &tip}) {
            EXPECT_EQ(p->path.points.size(), c.airfoil.path.points.size());
            EXPECT_TRUE(p->path.closed);
            EXPECT_EQ(p->trailingEdge, c.airfoil.trailingEdge);
            EXPECT_EQ(p->leadingEdge, c.airfoil.leadingEdge);
        }
        expectNear(root.path.points[*root.leadingEdge], c.rootLe, "root leading edge");
        expectNear(root.path.points[*root.trailingEdge], c.rootTe, "root trailing edge");
        expectNear(tip.path.points[*tip.leadingEdge], c.tipLe, "tip leading edge");
        expectNear(tip.path.points[*tip.trailingEdge], c.tipTe, "tip trailing edge");
        // Closed stays closed: the repeated last point moves with the first.
        EXPECT_EQ(tip.path.points.back(), tip.path.points.front());
    }
}

TEST(Placement, washout_turns_the_upper_side_with_the_chord) {
    // A quarter turn nose-down about the leading edge (pivot 0, at the origin) is a quarter turn
    // counter-clockwise, (x, y) to (-y, x): the upper point (30, 6) of a 100 chord goes to
    // (-6, 30), ahead of and above the pivot, and the trailing edge (100, 0) to (0, 100).
    const Profile tip = placedTip(diamond(), {100, 100, 0, 90, 0, 0});
    expectNear(tip.path.points[1], {-6, 30}, "upper point");
    expectNear(tip.path.points[0], {0, 100}, "trailing edge");
}

TEST(Placement, rejects_shapes_and_airfoils_it_cannot_place) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Profile airfoil;
        PanelShape shape;
        std::string message;
    } cases[] = {
        {"negative root chord", diamond(), {-5, 100}, "The root chord must be above 0, not -5"},
        {"negative tip chord", diamond(), {100, -5}, "The tip chord must be above 0, not -5"},
        {"zero tip chord", diamond(), {100, 0}, "The tip chord must be above 0, not 0"},
        {"NaN root chord", diamond(), {nan, 100}, "The root chord must be above 0, not Nan"},
        {"infinite tip chord", diamond(), {100, inf}, "The tip chord must be finite, not +Inf"},
        {"infinite sweep", diamond(), {100, 100, -inf}, "The sweep must be finite, not -Inf"},
        {"NaN washout", diamond(), {100, 100, 0, nan}, "The washout must be finite, not Nan"},
        {"pivot above 1",
         diamond(),
         {100, 100, 0, 0, 1.5},
         "The pivot must be between 0 and 1, not 1.5"},
        {"pivot below 0",
         diamond(),
         {100, 100, 0, 0, -0.1},
         "The pivot must be between 0 and 1, not -0.1"},
        {"NaN pivot",
         diamond(),
         {100, 100, 0, 0, nan},
         "The pivot must be between 0 and 1, not Nan"},
        {"infinite tip offset",
         diamond(),
         {100, 100, 0, 0, 0.25, inf},
         "The tip offset must be finite, not +Inf"},
        {"no points", Profile{}, {100, 100}, "The airfoil has no points"},
        {"all points at one x",
         Profile{{{{0.5, 0}, {0.5, 0.1}}, false}, {}, {}},
         {100, 100},
         "The airfoil has no chord: all its points have x = 0.5"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { placedRoot(c.airfoil, c.shape); }), c.message);
        EXPECT_EQ(errorOf([&] { placedTip(c.airfoil, c.shape); }), c.message);
    }
}

} // namespace
} // namespace korvex
