// The times a controller keeps: corners, straight runs, starts from rest and short steps,
// each against the time that follows by hand from its blending rule.
#include "machine/kept_times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace korvex {
namespace {

// Both towers trace the same path, so every length rule measures the same step.
struct Leg {
    double dx;
    double dy;
};

TVertexArray path(const std::vector<Leg>& legs, double speed) {
    TVertexArray t(1);
    for (const Leg& leg : legs) {
        TVertex v = t.back();
        v.XG += leg.dx;
        v.XD += leg.dx;
        v.YG += leg.dy;
        v.YD += leg.dy;
        v.T = std::hypot(leg.dx, leg.dy) / speed;
        t.push_back(v);
    }
    return t;
}

MachineProfile machine(const char* name) {
    MachineProfile p = builtInMachine(name);
    p.acceleration = {50, 50, 50, 50};
    return p;
}

// LinuxCNC's parabolic blends run at half the axes' acceleration; grbl's at all of it.
double rampAcceleration(const MachineProfile& p) {
    return p.blending == Blending::XyzOnly ? 25 : 50;
}

TEST(KeptTimes, reads_the_path_tolerance_of_the_start_lines) {
    const struct {
        std::vector<std::string> start;
        double tolerance;
    } cases[] = {
        {{"G17 G40 G49 G80", "G64 P0.05"}, 0.05},
        {{"g64 p0.2"}, 0.2},
        {{"G64"}, -1},
        {{"G61"}, 0},
        {{"G61.1 G17"}, 0},
        {{"G61", "G64 P0.1"}, 0.1},
        {{"G640 P1"}, -1},
        {{}, -1},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.empty() ? "none" : c.start.front());
        MachineProfile p = machine("linuxcnc");
        p.startBlock = c.start;
        EXPECT_EQ(pathTolerance(p), c.tolerance);
    }
}

// A straight run keeps its speed; only the first move's start and the last one's stop take
// their ramps, v / 2a each.
TEST(KeptTimes, a_straight_run_keeps_its_speed_but_for_its_ramps) {
    for (const char* name : {"linuxcnc", "grblhal"}) {
        SCOPED_TRACE(name);
        const MachineProfile p = machine(name);
        const double v = 4;
        TVertexArray t = path({{5, 0}, {5, 0}, {5, 0}, {5, 0}}, v);
        const TVertexArray planned = t;
        const SlowDowns s = keepTimes(t, p);
        const double ramp = v / (2 * rampAcceleration(p));
        EXPECT_DOUBLE_EQ(t[1].T, planned[1].T + ramp);
        EXPECT_EQ(t[2].T, planned[2].T);
        EXPECT_EQ(t[3].T, planned[3].T);
        EXPECT_DOUBLE_EQ(t[4].T, planned[4].T + ramp);
        EXPECT_EQ(s.slowed, 2u);
        EXPECT_NEAR(s.added, 2 * ramp, 1e-12);
    }
}

// At a right angle under G64 P LinuxCNC blends no faster than 2 sqrt(a P / cos 45°): both
// moves at the corner take their length at that speed.
TEST(KeptTimes, a_right_angle_above_its_blend_speed_slows_both_its_moves) {
    MachineProfile p = machine("linuxcnc");
    p.startBlock = {"G64 P0.05"};
    TVertexArray t = path({{2, 0}, {2, 0}, {0, 2}, {0, 2}}, 2.8);
    keepTimes(t, p);
    const double blend = 2 * std::sqrt(25 * 0.05 / std::cos(M_PI / 4));
    EXPECT_NEAR(t[2].T, 2 / blend, 1e-12);
    EXPECT_NEAR(t[3].T, 2 / blend, 1e-12);
}

// LinuxCNC watches its XY tower alone: where the D tower turns a right angle and the G tower
// runs straight on, the plan slows both moves to the speed that keeps the D tower's corner
// within the tolerance, as a right angle at the G tower would.
TEST(KeptTimes, the_tower_linuxcnc_does_not_watch_is_held_to_the_tolerance) {
    MachineProfile p = machine("linuxcnc");
    p.startBlock = {"G64 P0.05"};
    TVertexArray t(1);
    for (const auto& [g, d] : {std::pair{Leg{2, 0}, Leg{2, 0}}, std::pair{Leg{2, 0}, Leg{2, 0}},
                               std::pair{Leg{2, 0}, Leg{0, 2}}, std::pair{Leg{2, 0}, Leg{0, 2}}}) {
        TVertex v = t.back();
        v.XG += g.dx;
        v.YG += g.dy;
        v.XD += d.dx;
        v.YD += d.dy;
        v.T = 2 / 2.8;
        t.push_back(v);
    }
    keepTimes(t, p);
    const double blend = 2 * std::sqrt(25 * 0.05 / std::cos(M_PI / 4));
    EXPECT_NEAR(t[2].T, 2 / blend, 1e-12);
    EXPECT_NEAR(t[3].T, 2 / blend, 1e-12);
}

// grbl's junction speed at a right angle, v² = a δ sin(θ/2) / (1 - sin(θ/2)), a the
// acceleration along the change of direction: with both towers alike, twice an axis's. grbl
// measures over all four axes, so a leg of 2 is √8 long and accelerates at √2 times an axis's.
// A move that comes down to that speed in a short stretch keeps its own and loses
// (v - u)² / 2av there.
TEST(KeptTimes, a_grbl_corner_slows_its_moves_near_the_corner_only) {
    const MachineProfile p = machine("grblhal");
    TVertexArray t = path({{2, 0}, {2, 0}, {0, 2}, {0, 2}}, 4);
    const TVertexArray planned = t;
    keepTimes(t, p);
    const double v = std::sqrt(8) / planned[2].T, a = 50 * std::sqrt(2);
    const double s = std::sqrt(0.5);
    const double u = std::sqrt(100 * p.junctionDeviation * s / (1 - s));
    const double lost = (v - u) * (v - u) / (2 * a * v);
    EXPECT_NEAR(t[2].T, planned[2].T + lost, 1e-12);
    EXPECT_NEAR(t[3].T, planned[3].T + lost, 1e-12);
}

// A step too short to reach its speed between two blends moves at LinuxCNC's triangle speed
// sqrt(a L): its time is sqrt(L / a).
TEST(KeptTimes, a_short_step_takes_the_time_its_length_allows) {
    const MachineProfile p = machine("linuxcnc");
    TVertexArray t = path({{5, 0}, {5, 0}, {0.1, 0}, {5, 0}, {5, 0}}, 4);
    const SlowDowns s = keepTimes(t, p);
    EXPECT_NEAR(t[3].T, std::sqrt(0.1 / 25), 1e-12);
    EXPECT_GE(s.worstFactor, std::sqrt(0.1 / 25) / (0.1 / 4) - 1e-9);
}

// A dwell brings the wire to rest: the moves either side of it ramp as at the start and end.
TEST(KeptTimes, a_dwell_stops_the_moves_around_it) {
    const MachineProfile p = machine("grblhal");
    TVertexArray t = path({{5, 0}, {5, 0}, {0, 0}, {5, 0}, {5, 0}}, 4);
    t[3].T = 2;
    const TVertexArray planned = t;
    const SlowDowns s = keepTimes(t, p);
    const double ramp = 4.0 / (2 * 50);
    for (std::size_t i : {1u, 2u, 4u, 5u})
        EXPECT_DOUBLE_EQ(t[i].T, planned[i].T + ramp) << i;
    EXPECT_EQ(t[3].T, 2);
    EXPECT_EQ(s.slowed, 4u);
}

} // namespace
} // namespace korvex
