// The animation driven tick by tick, the timer records, and the speed profile.
#include "model/arith.h"
#include "test_support.h"
#include "view/animation.h"
#include "view/draw.h"
#include "view/screen_mapping.h"
#include "view/speed_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvex {
namespace {

using test::errorOf;

// Drives the animation without real timers: the tests call segmentStep and subStep where the ticks
// of segmentTimer and subStepTimer would. animate clears the raster and starts segmentTimer; a
// segmentStep then draws one segment in red for G and yellow for D, and for a long enough segment
// fills the midpoints that later subStep calls recolour piece by piece. The Animation record
// carries positions, midpoints and both timers between calls, so animate has to come first. The
// remaining tests cover the timer record alone, and the speeds of a toolpath with the chart range
// they need.
constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kYellow = rgb(255, 255, 0);

struct Fixture {
    Raster raster{kImageWidth, kImageHeight};
    Animation a;
    ViewSettings s; // TimeScale 0.05
    TVertexArray t;

    // Looks up a pixel by toolpath coordinates, through mapG or, with `d` set, mapD. The tests
    // probe inside a piece rather than at its ends, where the colours of two neighbouring pieces
    // could meet.
    Colour at(double x, double y, bool d = false) const {
        const Pixel p = d ? mapD(x, y, s, kImageHeight) : mapG(x, y, s, kImageHeight);
        return raster.pixel(p.x, p.y);
    }
};

TEST(Animation, worked_example) {
    Fixture f;
    // G along y = 0 to x = 100, then up; D along y = 50.
    f.t = {{0, 0, 0, 0, 50}, {5, 100, 0, 100, 50}, {10, 100, 100, 200, 50}};
    animate(f.a, f.raster, f.t, f.s);
    // segmentPos is the index of the step the next segmentStep draws to; step 0 is just the
    // starting point.
    EXPECT_EQ(f.a.segmentPos, 1);
    EXPECT_TRUE(f.a.segmentTimer.enabled);
    EXPECT_EQ(f.a.segmentTimer.interval, 10u);
    EXPECT_FALSE(f.a.subStepTimer.enabled);

    segmentStep(f.a, f.raster, f.t, f.s); // k = 1
    // 5 x 0.05 x 1000 = 250 ms. That holds two sub-steps of 100 ms, so the list has three entries,
    // with XG at 0, 50 and 100.
    EXPECT_EQ(f.a.segmentTimer.interval, 250u);
    EXPECT_EQ(f.a.segmentPos, 2);
    ASSERT_EQ(f.a.midpoints.size(), 3u);
    EXPECT_EQ(f.a.midpoints[1].XG, 50);
    EXPECT_EQ(f.a.midpoints[0].T, 0);
    EXPECT_EQ(f.a.midpointPos, 1);
    EXPECT_TRUE(f.a.subStepTimer.enabled);
    EXPECT_EQ(f.a.subStepTimer.interval, 100u);
    EXPECT_EQ(f.at(50, 0), kRed);
    EXPECT_EQ(f.at(50, 50, true), kYellow);

    // The first sub-step covers XG 0 to 50, so 25 is recoloured while 75 keeps the red of the
    // whole segment. The second reaches the last midpoint and stops its timer.
    subStep(f.a, f.raster, f.s);
    EXPECT_EQ(f.at(25, 0), kBlack) << "sub-steps: G black";
    EXPECT_EQ(f.at(25, 50, true), kGreen) << "sub-steps: D green";
    EXPECT_EQ(f.at(75, 0), kRed);
    EXPECT_TRUE(f.a.subStepTimer.enabled);
    subStep(f.a, f.raster, f.s);
    EXPECT_FALSE(f.a.subStepTimer.enabled);
    EXPECT_EQ(f.at(75, 0), kBlack);

    segmentStep(f.a, f.raster, f.t, f.s); // k = 2
    EXPECT_EQ(f.a.segmentTimer.interval, 500u);
    // Draw's colours are the reverse of the sub-steps': G turns from black to green and D from
    // green to black, which shows that the whole previous segment was drawn again.
    EXPECT_EQ(f.at(50, 0), kGreen) << "the previous segment in Draw's colours";
    EXPECT_EQ(f.at(50, 50, true), kBlack);
    EXPECT_EQ(f.at(100, 75), kRed);
    EXPECT_EQ(f.at(150, 50, true), kYellow);
    EXPECT_EQ(f.a.midpoints.size(), 6u);
    EXPECT_EQ(f.a.segmentPos, 3);
    EXPECT_FALSE(f.a.segmentTimer.enabled) << "the last segment stops Timer1";
    // 500 ms gives six midpoints and so five sub-steps; the fifth ends the list.
    for (int i = 0; i < 5; ++i)
        subStep(f.a, f.raster, f.s);
    EXPECT_FALSE(f.a.subStepTimer.enabled);
    EXPECT_EQ(f.at(100, 75), kBlack) << "the last segment is never redrawn green";
    EXPECT_EQ(f.at(150, 50, true), kGreen);
}

TEST(Animation, tick_intervals_and_sub_steps) {
    struct Case {
        double T, timeScale;
        std::uint32_t interval; // Timer1's, after the 0 -> 10 replacement
        std::size_t midpoints;  // entries of the list, 0 when none is built
    };
    // The interval is T x TimeScale x 1000, with halves rounded to the even number and a result of
    // 0 replaced by 10. The pair 3.98 and 4 marks the limit for sub-steps: 199 ms builds no list,
    // 200 ms builds three entries.
    const Case cases[] = {
        {0.01, 0.05, 10, 0}, // 0.5 rounds to 0
        {0.03, 0.05, 2, 0},  // 1.5 rounds to 2
        {0.05, 0.05, 2, 0},  // 2.5 rounds to 2
        {0.02, 0.05, 1, 0},  {3.98, 0.05, 199, 0}, {4, 0.05, 200, 3},
        {0, 0.05, 10, 0},    {5, 0, 10, 0},        {1, 1, 1000, 11},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.T << " x " << c.timeScale);
        Fixture f;
        f.s.TimeScale = c.timeScale;
        // The third step keeps the one under test from being the last, which would stop
        // segmentTimer.
        f.t = {{0, 0, 0, 0, 0}, {c.T, 10, 10, 10, 10}, {0, 20, 20, 20, 20}};
        animate(f.a, f.raster, f.t, f.s);
        segmentStep(f.a, f.raster, f.t, f.s);
        EXPECT_EQ(f.a.segmentTimer.interval, c.interval);
        EXPECT_EQ(f.a.subStepTimer.interval, 100u) << "set at every segment step";
        EXPECT_EQ(f.a.midpoints.size(), c.midpoints);
        EXPECT_EQ(f.a.subStepTimer.enabled, c.midpoints > 0);
    }
    EXPECT_EQ(tickInterval(-1, 0.05), 4294967246u) << "-50 as its low 32 bits";
    // Not a number cannot be rounded to a count of milliseconds, so it raises an error, unlike the
    // negative time above, which wraps.
    EXPECT_EQ(errorOf([] { tickInterval(std::nan(""), 0.05); }), kInvalidOperation);
}

TEST(Animation, one_and_two_step_toolpaths) {
    Fixture f;
    f.t = {{0, 10, 10, 10, 10}};
    animate(f.a, f.raster, f.t, f.s);
    EXPECT_TRUE(f.a.segmentTimer.enabled);
    // With a single step, position 1 is already past the end: the first tick draws nothing and
    // stops the timer.
    segmentStep(f.a, f.raster, f.t, f.s);
    EXPECT_FALSE(f.a.segmentTimer.enabled);
    EXPECT_EQ(f.at(10, 10), kWhite) << "nothing drawn";

    Fixture two;
    two.t = {{0, 0, 0, 0, 50}, {1, 100, 0, 100, 50}};
    animate(two.a, two.raster, two.t, two.s);
    // The one segment is also the last, so the same call draws it and stops the timer.
    segmentStep(two.a, two.raster, two.t, two.s);
    EXPECT_FALSE(two.a.segmentTimer.enabled);
    EXPECT_EQ(two.at(50, 0), kRed);
    EXPECT_EQ(two.at(50, 50, true), kYellow);

    Fixture none;
    // Draws a line beforehand, so that the white pixel checked below proves the clearing.
    none.raster.setPenColour(kBlack);
    none.raster.moveTo(0, 0);
    none.raster.lineTo(10, 0);
    EXPECT_FALSE(animate(none.a, none.raster, none.t, none.s));
    EXPECT_FALSE(none.a.segmentTimer.enabled) << "an empty toolpath starts nothing";
    EXPECT_EQ(none.raster.pixel(5, 0), kWhite) << "but the area is cleared";
}

TEST(Animation, restart_and_replaced_toolpath) {
    Fixture f;
    f.t = {{0, 0, 0, 0, 50}, {5, 100, 0, 100, 50}, {10, 100, 100, 200, 50}};
    animate(f.a, f.raster, f.t, f.s);
    segmentStep(f.a, f.raster, f.t, f.s);
    // The interval is 250 ms at this point. animate sets it back to 10, and that change is what
    // adds one countdown; setting an equal interval would add none.
    const auto countdowns = f.a.segmentTimer.countdowns;
    animate(f.a, f.raster, f.t, f.s);
    EXPECT_EQ(f.a.segmentPos, 1);
    EXPECT_EQ(f.a.segmentTimer.interval, 10u);
    EXPECT_EQ(f.a.segmentTimer.countdowns, countdowns + 1)
        << "a new interval restarts the countdown";
    EXPECT_TRUE(f.a.subStepTimer.enabled) << "a running Timer2 is not stopped";
    EXPECT_EQ(f.at(50, 0), kWhite) << "cleared";

    segmentStep(f.a, f.raster, f.t, f.s);
    segmentStep(f.a, f.raster, f.t, f.s);
    f.a.segmentTimer.enabled = true; // as if it had been running when the toolpath was replaced
    // The shorter toolpath ends at index 1, so position 2 must be tested against its size before
    // any step is read.
    f.a.segmentPos = 2;
    const TVertexArray shorter = {{0, 0, 0, 0, 0}, {1, 5, 5, 5, 5}};
    segmentStep(f.a, f.raster, shorter, f.s);
    EXPECT_FALSE(f.a.segmentTimer.enabled)
        << "past the end of the new toolpath: the animation ends";
}

// The 3D view's moving wire stands where the drawing was last drawn to, tick by tick.
TEST(Animation, position_is_the_point_drawn_last) {
    Fixture f;
    // Step 1 takes two sub-steps at TimeScale 0.05; step 2 is too short for any.
    f.t = {{0, 0, 0, 0, 50}, {5, 100, 0, 100, 50}, {0.05, 100, 100, 200, 50}};
    // Gives -1 where there is no position, a value that no XG of this toolpath has.
    auto xg = [&] {
        const auto at = animatedPosition(f.a, f.t);
        return at ? at->XG : -1;
    };
    EXPECT_EQ(animatedPosition(f.a, f.t), std::nullopt) << "before Animate";
    animate(f.a, f.raster, f.t, f.s);
    EXPECT_EQ(xg(), 0) << "started: step 0";
    segmentStep(f.a, f.raster, f.t, f.s);
    // The whole segment is already drawn in red here, yet the position stays at its start, because
    // it follows the sub-steps that retrace it.
    EXPECT_EQ(xg(), 0) << "sub-steps from the segment's start";
    subStep(f.a, f.raster, f.s);
    EXPECT_EQ(xg(), 50);
    EXPECT_EQ(animatedPosition(f.a, f.t)->XD, 50);
    subStep(f.a, f.raster, f.s);
    EXPECT_FALSE(f.a.subStepTimer.enabled);
    EXPECT_EQ(xg(), 100) << "sub-steps done: the segment's end";
    segmentStep(f.a, f.raster, f.t, f.s);
    EXPECT_FALSE(f.a.segmentTimer.enabled);
    EXPECT_EQ(animatedPosition(f.a, f.t)->YG, 100) << "a segment without sub-steps, the last";
    // The last segment ended at index 2 and this toolpath has one step, so the answer is no
    // position rather than a read past the end.
    EXPECT_EQ(animatedPosition(f.a, TVertexArray{{0, 1, 1, 1, 1}}), std::nullopt)
        << "a position a replaced toolpath does not hold";
}

TEST(Animation, no_timers_available) {
    // From Animate, Timer1 idle: the failure comes when it is enabled.
    Fixture f;
    // animate takes its first interval from the T of step 0: -1 becomes -50 ms, which wraps to
    // 4294967246, above the longest interval a timer can run.
    f.t = {{-1, 0, 0, 0, 0}, {1, 10, 10, 10, 10}};
    EXPECT_EQ(errorOf([&] { animate(f.a, f.raster, f.t, f.s); }), kNoTimers);
    EXPECT_FALSE(f.a.segmentTimer.ticking());
    EXPECT_EQ(f.a.segmentPos, 1);

    // In a segment step: Timer1 stops ticking, nothing is drawn, segmentPos stays.
    Fixture g;
    // Step 0 has a T of 0, so animate succeeds with 10 ms; the wrapped interval comes up when step
    // 1 is reached. The checks below show that it is set before anything is drawn or segmentPos
    // moves on.
    g.t = {{0, 0, 0, 0, 50}, {-2, 100, 0, 100, 50}};
    animate(g.a, g.raster, g.t, g.s);
    EXPECT_EQ(errorOf([&] { segmentStep(g.a, g.raster, g.t, g.s); }), kNoTimers);
    EXPECT_FALSE(g.a.segmentTimer.ticking());
    EXPECT_EQ(g.a.segmentPos, 1);
    EXPECT_EQ(g.at(50, 0), kWhite);

    // 2^31 ms exactly cannot run either; 2^31 - 1 can.
    TimerState t;
    t.setInterval(0x7FFFFFFFu);
    EXPECT_NO_THROW(t.setEnabled(true));
    // The timer is running, so a new interval restarts it at once and the error comes from
    // setInterval itself, leaving the timer disabled.
    EXPECT_EQ(errorOf([&] { t.setInterval(0x80000000u); }), kNoTimers);
    EXPECT_FALSE(t.enabled);
}

TEST(TimerState, same_values_change_nothing_and_new_ones_restart) {
    TimerState t;
    t.setInterval(50);
    EXPECT_EQ(t.countdowns, 0u) << "a disabled timer counts nothing down";
    t.setEnabled(true);
    EXPECT_EQ(t.countdowns, 1u);
    t.setEnabled(true);
    t.setInterval(50);
    EXPECT_EQ(t.countdowns, 1u) << "same values: no restart";
    t.setInterval(60);
    EXPECT_EQ(t.countdowns, 2u);
    t.setInterval(0);
    EXPECT_FALSE(t.ticking()) << "enabled with interval 0 never ticks";
    t.setEnabled(false);
    t.setInterval(70);
    // The disabled timer takes 70 without starting a countdown, as it took 50 at first, so the
    // third count dates from before that call.
    EXPECT_EQ(t.countdowns, 3u);
}

TEST(SpeedProfile, speeds_and_failures) {
    // In 2 seconds D covers (6, 8), a distance of 10, and G covers (3, 4), a distance of 5, giving
    // speeds of 5 and 2.5. The x of a point is the index of its step, so the first entry belongs
    // to step 1.
    const SpeedProfile p = speedProfile({{0, 0, 0, 0, 0}, {2, 3, 4, 6, 8}});
    ASSERT_EQ(p.d.size(), 1u);
    EXPECT_FALSE(p.failure);
    EXPECT_EQ(p.d[0].x, 1);
    EXPECT_EQ(p.d[0].y, 5);
    EXPECT_EQ(p.g[0].y, 2.5);

    struct Case {
        const char* name;
        TVertexArray t;
        const char* message;
        std::size_t dPoints, gPoints;
    };
    // D is worked out before G at each step. In "t_zero_d_still" the 0 / 0 of D decides the
    // message, although G's 5 / 0 would be a division by zero. In "g_overflows_after_d" D's second
    // point is already stored when the square of 1e200 exceeds the range of a double, so D has one
    // point more than G.
    const Case cases[] = {
        {"t_zero_d_moves", {{0, 0, 0, 0, 0}, {0, 3, 4, 6, 8}}, kDivisionByZero, 0, 0},
        {"t_zero_d_still", {{0, 0, 0, 0, 0}, {0, 3, 4, 0, 0}}, kInvalidOperation, 0, 0},
        {"later_step",
         {{0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, {0, 3, 3, 3, 3}},
         kDivisionByZero,
         2,
         2},
        {"g_overflows_after_d",
         {{0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}, {1, 1e200, 0, 2, 2}},
         kOverflow,
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failure is returned beside the points made before it, not thrown, so both can be
        // checked.
        const SpeedProfile failed = speedProfile(c.t);
        EXPECT_EQ(failed.failure.value_or("(no error)"), c.message);
        EXPECT_EQ(failed.d.size(), c.dPoints);
        EXPECT_EQ(failed.g.size(), c.gPoints);
    }
    EXPECT_EQ(speedProfile({{0, 0, 0, 0, 0}, {-2, 0, 0, 3, 4}}).d[0].y, -2.5)
        << "a negative T gives a negative speed";
}

TEST(SpeedProfile, chart_range_follows_the_finite_points) {
    struct Case {
        const char* name;
        SpeedProfile p;
        SpeedChartRange want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The range spans both series: in "spread" the lowest y comes from D and the highest from G. A
    // range of no width is widened by 1 upwards, so 3 to 3 becomes 3 to 4. A point with an
    // infinite y is dropped whole, so the x of 3 in the last case does not count either.
    const Case cases[] = {
        {"empty", {}, {0, 1, 0, 1}},
        {"spread", {{{1, 5}, {2, -1}}, {{1, 2.5}, {2, 7}}, {}}, {1, 2, -1, 7}},
        {"one_step_flat", {{{1, 3}}, {{1, 3}}, {}}, {1, 2, 3, 4}},
        {"infinite_left_out", {{{1, inf}, {2, 4}}, {{1, 1}, {3, -inf}}, {}}, {1, 2, 1, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpeedChartRange r = speedChartRange(c.p);
        EXPECT_EQ(r.minX, c.want.minX);
        EXPECT_EQ(r.maxX, c.want.maxX);
        EXPECT_EQ(r.minY, c.want.minY);
        EXPECT_EQ(r.maxY, c.want.maxY);
    }
}

} // namespace
} // namespace korvex
