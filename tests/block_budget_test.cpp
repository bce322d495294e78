// A controller's block rate: the backlog rule, the G-code writer's check of it, and joining short
// steps within a tolerance to keep to it.
#include "geometry/step_joining.h"
#include "machine/gcode_writer.h"
#include "model/block_rate.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::rows;

// `n` steps round a circle of radius `r` at the G tower and `r * d` at the D tower, each taking
// `t` seconds, from a first step that leads in from outside in one second.
TVertexArray circle(std::size_t n, double r, double d, double t) {
    TVertexArray tp;
    tp.push_back({0, 300, 200, 300, 200});
    for (std::size_t i = 0; i <= n; ++i) {
        const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        tp.push_back({i == 0 ? 1.0 : t, 200 + r * std::cos(a), 200 + r * std::sin(a),
                      200 + r * d * std::cos(a), 200 + r * d * std::sin(a)});
    }
    return tp;
}

// A zigzag whose every corner is `height` off the straight line.
TVertexArray zigzag(std::size_t n, double height, double t) {
    TVertexArray tp{{0, 100, 100, 100, 100}};
    for (std::size_t i = 1; i <= n; ++i) {
        const double y = 100 + (i % 2 == 0 ? 0 : height);
        tp.push_back(
            {t, 100 + 0.1 * static_cast<double>(i), y, 100 + 0.1 * static_cast<double>(i), y});
    }
    return tp;
}

// Runs of `straight` steps along x, each followed by a zigzag of `zig` steps 0.05 high: 1 ms
// each.
TVertexArray straightsAndZigzags(std::size_t runs, std::size_t straight, std::size_t zig) {
    TVertexArray tp{{0, 100, 100, 100, 100}};
    double x = 100;
    for (std::size_t r = 0; r < runs; ++r) {
        for (std::size_t i = 0; i < straight + zig; ++i) {
            x += 0.01;
            const double y = i >= straight && i % 2 == 1 ? 100.05 : 100;
            tp.push_back({0.001, x, y, x, y});
        }
    }
    return tp;
}

bool starvesAt(const TVertexArray& tp, double perSecond) {
    BlockBacklog b(perSecond);
    for (std::size_t i = 1; i < tp.size(); ++i)
        b.add(i, tp[i].T);
    return b.starves();
}

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t =
        len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Every vertex of `in` that `out` dropped lies within `tol` of the joined move at both towers
// and at the face midway between them; every kept vertex is one of the input's, in order, with
// the times of the steps it replaces, and `source` names it.
void expectJoinedWithin(const TVertexArray& in, const JoinedToolpath& joined, double tol) {
    const TVertexArray& out = joined.toolpath;
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(joined.source.size(), out.size());
    EXPECT_EQ(joined.source[0], 0u);
    std::size_t k = 0; // in's index of out's step j
    EXPECT_EQ(rows({in.front()}), rows({out.front()}));
    for (std::size_t j = 1; j < out.size(); ++j) {
        const std::size_t from = k;
        double time = 0;
        do {
            ++k;
            ASSERT_LT(k, in.size()) << "step " << j << " is none of the input's";
            time += in[k].T;
        } while (in[k].XG != out[j].XG || in[k].YG != out[j].YG || in[k].XD != out[j].XD ||
                 in[k].YD != out[j].YD);
        EXPECT_NEAR(out[j].T, time, 1e-12 * std::max(1.0, time)) << "step " << j;
        EXPECT_EQ(joined.source[j], k) << "step " << j;
        const TVertex& a = in[from];
        const TVertex& b = in[k];
        for (std::size_t m = from + 1; m < k; ++m) {
            const TVertex& p = in[m];
            EXPECT_LE(distanceToSegment(p.XG, p.YG, a.XG, a.YG, b.XG, b.YG), tol) << m;
            EXPECT_LE(distanceToSegment(p.XD, p.YD, a.XD, a.YD, b.XD, b.YD), tol) << m;
            EXPECT_LE(distanceToSegment((p.XG + p.XD) / 2, (p.YG + p.YD) / 2, (a.XG + a.XD) / 2,
                                        (a.YG + a.YD) / 2, (b.XG + b.XD) / 2, (b.YG + b.YD) / 2),
                      tol)
                << m;
        }
    }
    EXPECT_EQ(k, in.size() - 1) << "the last step is kept";
}

TEST(BlockBacklog, a_burst_the_planner_holds_passes_and_a_longer_run_starves) {
    struct Case {
        const char* name;
        std::vector<double> times;
        bool starves;
        std::size_t first, last, blocks;
    };
    // At 100 blocks a second a block of 5 ms falls half a block behind, one of 10 ms none.
    const std::vector<double> burst(32, 0.005), longer(34, 0.005);
    std::vector<double> broken = burst;
    broken.insert(broken.begin() + 16, 0.5); // a long move lets the planner fill again
    broken.insert(broken.end(), burst.begin(), burst.end());
    const Case cases[] = {
        {"sixteen at once", std::vector<double>(16, 0), false, 1, 16, 16},
        {"seventeen at once", std::vector<double>(17, 0), true, 1, 17, 17},
        {"a burst of 32", burst, false, 1, 32, 32},
        {"a run of 34", longer, true, 1, 34, 34},
        {"runs broken by a long move", broken, true, 18, 65, 48},
        {"at the pace", std::vector<double>(1000, 0.01), false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockBacklog b(100);
        for (std::size_t i = 0; i < c.times.size(); ++i)
            b.add(i + 1, c.times[i]);
        EXPECT_EQ(b.starves(), c.starves);
        EXPECT_EQ(b.worst().first, c.first);
        EXPECT_EQ(b.worst().last, c.last);
        EXPECT_EQ(b.worst().blocks, c.blocks);
    }
}

TEST(BlockBudget, the_checking_pass_reports_the_worst_run_of_steps) {
    MachineProfile grbl = builtInMachine("grblhal");
    grbl.travel = {{{-1000, 1000}, {-1000, 1000}, {-1000, 1000}, {-1000, 1000}}};
    // 20000 steps of 1.6 ms round a circle: 625 a second against the controller's 250.
    const GcodeSummary over = checkGcode(circle(20000, 50, 1, 0.0016), grbl, {});
    EXPECT_TRUE(over.blocks.over);
    const std::string text = gcodeSummaryText(over);
    ASSERT_NE(text.find("  Faster"), std::string::npos);
    EXPECT_EQ(text.substr(text.find("  Faster")),
              "  Faster than the controller reads: steps 2 to 20001: 20000 blocks in 32 s, 625 a "
              "second, faster than the controller's 250 a second");
    // The same circle in steps of 4 ms is at the controller's pace, and its summary as ever.
    const GcodeSummary kept = checkGcode(circle(20000, 50, 1, 0.004), grbl, {});
    EXPECT_FALSE(kept.blocks.over);
    EXPECT_EQ(gcodeSummaryText(kept).find("Faster"), std::string::npos);
}

TEST(StepJoining, joins_only_where_the_controller_falls_behind_and_within_the_tolerance) {
    struct Case {
        const char* name;
        TVertexArray toolpath;
        double tolerance;
        bool unchanged;
        bool withinBudget;
    };
    TVertexArray withDwell = circle(3000, 50, 0.5, 0.0005);
    withDwell.insert(withDwell.begin() + 1500, withDwell[1499]);
    withDwell[1500].T = 2; // a dwell: the wire waits where it is
    TVertexArray leftOut = circle(3000, 50, 0.5, 0.0005);
    leftOut.insert(leftOut.begin() + 900, leftOut[899]);
    leftOut[900].T = 0;
    const Case cases[] = {
        {"a circle the controller keeps up with", circle(200, 50, 1, 0.005), 0.01, true, true},
        {"a burst the planner holds", circle(12, 50, 1, 0.0001), 0.01, true, true},
        {"a dense circle", circle(20000, 50, 1, 0.0002), 0.01, false, true},
        {"a tapered dense circle", circle(20000, 80, 0.3, 0.0002), 0.005, false, true},
        {"a dwell in a dense circle", withDwell, 0.01, false, true},
        {"a step left out in a dense circle", leftOut, 0.01, false, true},
        {"a zigzag wider than the tolerance", zigzag(2000, 0.05, 0.0005), 0.01, true, false},
        {"a zigzag within a larger tolerance", zigzag(2000, 0.05, 0.0005), 0.05, false, true},
        // Each zigzag leaves the controller 7.5 blocks behind; straight runs joined into blocks
        // longer than the pace catch up with that.
        {"straight runs between zigzags pay for them", straightsAndZigzags(20, 60, 10), 0.01, false,
         true},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JoinedToolpath j = joinedSteps(c.toolpath, {c.tolerance, 250});
        EXPECT_EQ(j.joined, c.toolpath.size() - j.toolpath.size());
        EXPECT_EQ(rows(j.toolpath) == rows(c.toolpath), c.unchanged);
        EXPECT_EQ(!starvesAt(j.toolpath, 250), c.withinBudget);
        expectJoinedWithin(c.toolpath, j, c.tolerance);
    }
}

// For a controller that keeps only steps of some length at their speed, every shorter step is
// joined up to it where the tolerance allows, even where the controller reads them in time.
TEST(StepJoining, every_step_shorter_than_a_block_is_joined_where_the_tolerance_allows) {
    struct Case {
        const char* name;
        TVertexArray toolpath;
        double tolerance;
        std::size_t shortLeft; // steps still shorter than a block
    };
    const Case cases[] = {
        {"steps as long as a block", circle(200, 50, 1, 0.1), 0.01, 0},
        {"a dense circle", circle(2000, 50, 1, 0.01), 0.01, 0},
        {"a zigzag wider than the tolerance", zigzag(200, 0.05, 0.01), 0.01, 199},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JoinedToolpath j = joinedSteps(c.toolpath, {c.tolerance, 10, true});
        std::size_t shortLeft = 0;
        for (std::size_t i = 1; i + 1 < j.toolpath.size(); ++i)
            shortLeft += j.toolpath[i].T < 0.1 - 1e-12;
        EXPECT_EQ(shortLeft, c.shortLeft);
        EXPECT_EQ(j.joined, c.toolpath.size() - j.toolpath.size());
        expectJoinedWithin(c.toolpath, j, c.tolerance);
    }
}

TEST(StepJoining, never_joins_across_a_step_that_does_not_move) {
    for (const double wait : {2.0, 0.0}) {
        SCOPED_TRACE(wait);
        TVertexArray tp = circle(3000, 50, 1, 0.0005);
        tp.insert(tp.begin() + 1500, tp[1499]);
        tp[1500].T = wait;
        const JoinedToolpath j = joinedSteps(tp, {0.01, 250});
        ASSERT_GT(j.joined, 0u);
        const auto still =
            std::find_if(j.toolpath.begin() + 1, j.toolpath.end(), [&](const TVertex& v) {
                const TVertex& before = *(&v - 1);
                return v.XG == before.XG && v.YG == before.YG && v.XD == before.XD &&
                       v.YD == before.YD;
            });
        // Kept as it was: joined across, it would be gone.
        ASSERT_NE(still, j.toolpath.end());
        EXPECT_EQ(rows({*still}), rows({tp[1500]}));
    }
}

} // namespace
} // namespace korvex
