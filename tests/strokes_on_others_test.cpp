// The box index against every box tried in turn, and strokes on other outlines dropped through it
// exactly as measuring every path against every other drops them.
#include "geometry/box_index.h"
#include "geometry/chain.h"
#include "geometry/segment.h"
#include "geometry/strokes_on_others.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace korvex {
namespace {

using Points = std::vector<Point2>;

// The plain loop over all boxes is the reference the index has to agree with. The fixed seed
// repeats the same boxes on each run, and the sizes take in no box at all, a single one, and the
// steps around 16.
TEST(BoxIndex, finds_the_boxes_that_meet_as_trying_each_does) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0, 100), size(0, 8);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::size_t n : {0, 1, 15, 16, 17, 300, 5000}) {
        SCOPED_TRACE(n);
        std::vector<Extent> boxes;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = at(random), y = at(random);
            boxes.push_back({{x, y}, {x + size(random), y + size(random)}});
        }
        // The three special boxes need indices 0 to 2 to exist. Every comparison with NaN is
        // false, which is why box 1 can meet nothing; an index that sorts or merges extents must
        // not let it spoil its neighbours.
        if (n > 2) {
            boxes[0] = {{-inf, 10}, {inf, 10}}; // a line across everything
            boxes[1] = {{nan, 0}, {1, 1}};      // meets nothing
            boxes[2].max = boxes[2].min;        // a point
        }
        const BoxIndex index(boxes);
        for (int q = 0; q < 200; ++q) {
            const double x = at(random), y = at(random);
            // Even rounds ask with a single point, odd rounds with a box up to 8 wide and high.
            const Extent query = q % 2 == 0 ? Extent{{x, y}, {x, y}}
                                            : Extent{{x, y}, {x + size(random), y + size(random)}};
            std::vector<std::size_t> found, expected;
            index.forEachMeeting(query, [&](std::size_t i) { found.push_back(i); });
            // The comparisons include equality, so boxes that merely touch do meet.
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (boxes[i].min.x <= query.max.x && query.min.x <= boxes[i].max.x &&
                    boxes[i].min.y <= query.max.y && query.min.y <= boxes[i].max.y)
                    expected.push_back(i);
            // The order in which the index visits boxes is left open, while the expected list
            // rises by index. Sorting removes that difference but keeps repeats, so a box visited
            // twice still fails.
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, expected);
        }
    }
}

// Every path measured against every other, as the outline choice did before it had an index.
std::size_t everyAgainstEvery(std::vector<Path>& paths, double tolerance) {
    // A piece lies on an outline when each of its points is within the tolerance of it; the
    // stretches between the points are not measured. The box test changes no result: a point
    // outside the outline's box by more than the tolerance is also farther than that from the
    // outline.
    const auto liesOn = [&](const Path& piece, const Path& outline) {
        const Extent p = extentOf(piece), o = extentOf(outline);
        if (p.min.x < o.min.x - tolerance || p.max.x > o.max.x + tolerance ||
            p.min.y < o.min.y - tolerance || p.max.y > o.max.y + tolerance)
            return false;
        return std::all_of(piece.points.begin(), piece.points.end(), [&](Point2 q) {
            return distanceToPath(outline.points, q) <= tolerance;
        });
    };
    std::vector<bool> on(paths.size(), false);
    // Paths are settled in rising order, and the first outline that carries path j ends its
    // search. A path already dropped cannot carry another. When j and a later i lie on each other,
    // j is kept here and i falls when its own turn comes, so the order of the loops is part of the
    // rule.
    for (std::size_t j = 0; j < paths.size(); ++j)
        for (std::size_t i = 0; i < paths.size() && !on[j]; ++i)
            on[j] = i != j && !on[i] && liesOn(paths[j], paths[i]) &&
                    !(i > j && liesOn(paths[i], paths[j]));
    std::vector<Path> kept;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!on[i])
            kept.push_back(paths[i]);
    const std::size_t left = paths.size() - kept.size();
    paths = kept;
    return left;
}

// Outlines of few and many points, and strokes over them: runs of their points copied, moved
// within the tolerance and just beyond it, reversed, drawn twice, down to single points.
std::vector<Path> strokesAndOutlines(std::mt19937& random, double tolerance) {
    std::uniform_real_distribution<double> at(0, 60), unit(0, 1);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<Path> paths;
    const int outlines = 1 + pick(random) % 12;
    for (int k = 0; k < outlines; ++k) {
        const double cx = at(random), cy = at(random), r = 1 + 10 * unit(random);
        // Every third outline, from the first on, can have up to 208 points (3 + 2 * 99 + 7); the
        // others have 3 to 10.
        const std::size_t n = 3 + static_cast<std::size_t>(pick(random)) * (k % 3 == 0 ? 2 : 0) +
                              static_cast<std::size_t>(pick(random) % 8);
        Path p;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
            p.points.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        }
        p.closed = pick(random) % 2 == 0;
        // A closed path repeats its first point at the end, so its last side is there to be
        // measured.
        if (p.closed)
            p.points.push_back(p.points.front());
        paths.push_back(p);
    }
    const int strokes = pick(random) % 40;
    for (int k = 0; k < strokes; ++k) {
        const Path& over = paths[static_cast<std::size_t>(pick(random)) % paths.size()];
        const std::size_t n = over.points.size();
        const std::size_t first = static_cast<std::size_t>(pick(random)) % n;
        const std::size_t count = 1 + static_cast<std::size_t>(pick(random)) % n;
        // Off by up to twice the tolerance: some lie on it, some only nearly.
        const double shift = (pick(random) % 3 == 0 ? 2 : 0.7) * tolerance * unit(random);
        const double angle = 2 * M_PI * unit(random);
        Path s;
        // The run is cut at the path's end and does not wrap round: with 5 points, a start at 4
        // and a count of 3, one point is copied. At least one always is.
        for (std::size_t i = 0; i < count && first + i < n; ++i) {
            const Point2 p = over.points[first + i];
            s.points.push_back({p.x + shift * std::cos(angle), p.y + shift * std::sin(angle)});
        }
        if (pick(random) % 2 == 0)
            std::reverse(s.points.begin(), s.points.end());
        if (pick(random) % 5 == 0)
            s.points.push_back({at(random), at(random)}); // runs off the outline
        const auto place = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(pick(random)) %
                                                       (paths.size() + 1));
        // Strokes land before and after the outlines they were taken from, so the result cannot
        // lean on outlines coming first. Inserting may move the whole list, so the reference to
        // the copied path must not be used from here on.
        paths.insert(paths.begin() + place, s);
        if (pick(random) % 6 == 0)
            paths.push_back(s);
    }
    return paths;
}

TEST(StrokesOnOthers, leaves_out_what_every_path_against_every_other_leaves_out) {
    std::mt19937 random(2024);
    std::size_t leftOut = 0, kept = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        const double tolerance = round % 4 == 0 ? 0.5 : 0.01;
        std::vector<Path> expected = strokesAndOutlines(random, tolerance);
        // The copy has to be made before the next line, which cuts the expected list down in
        // place.
        std::vector<Path> found = expected;
        const std::size_t dropped = everyAgainstEvery(expected, tolerance);
        ASSERT_EQ(withoutStrokesOnOthers(found, tolerance), dropped);
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Points are compared exactly, without the tolerance: paths that stay must keep their
            // order and their coordinates.
            ASSERT_EQ(found[i].points, expected[i].points) << i;
            ASSERT_EQ(found[i].closed, expected[i].closed) << i;
        }
        leftOut += dropped;
        kept += found.size();
    }
    // The drawings held both kinds.
    EXPECT_GT(leftOut, 1000u);
    EXPECT_GT(kept, 1000u);
}

// Two strokes on each other: the first stays. One on a stroke already left out stays too.
TEST(StrokesOnOthers, of_two_on_each_other_the_first_stays) {
    const Path outline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true};
    const Path edge{{{2, 0}, {8, 0}}, false};
    const Path edgeAgain{{{8, 0}, {2, 0}}, false};
    const Path apart{{{20, 0}, {30, 0}}, false};
    // Being first helps only when two paths lie on each other. The edge goes even when drawn
    // before the outline, because the outline does not lie on the edge. In the last case both
    // strokes go, since each lies on the outline itself and needs no other stroke to carry it.
    const struct {
        const char* name;
        std::vector<Path> paths;
        std::vector<Points> kept;
    } cases[] = {
        {"outline_then_its_edge", {outline, edge, apart}, {outline.points, apart.points}},
        {"edge_then_outline", {edge, outline}, {outline.points}},
        {"edge_drawn_twice", {edge, apart, edgeAgain}, {edge.points, apart.points}},
        {"twice_on_the_outline", {edgeAgain, edge, outline}, {outline.points}},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Path> paths = c.paths;
        EXPECT_EQ(withoutStrokesOnOthers(paths, 0.01), c.paths.size() - c.kept.size());
        std::vector<Points> kept;
        for (const Path& p : paths)
            kept.push_back(p.points);
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
} // namespace korvex
