// Strokes on other outlines found through an index of the segments, so that each path is
// measured against the few that pass near its first point rather than against all of them.
#include "geometry/strokes_on_others.h"

#include "geometry/box_index.h"
#include "geometry/chain.h"
#include "geometry/segment.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>

namespace korvex {
namespace {

// Segment s of a path as distanceToPath measures it: from point s to the next, and the last
// segment also to its lone end (one point, for a path of one).
double distanceToSegmentOf(const std::vector<Point2>& pts, std::size_t s, Point2 p) {
    if (s + 1 >= pts.size())
        return distanceToSegment(p, pts[s], pts[s]);
    const double d = distanceToSegment(p, pts[s], pts[s + 1]);
    return s + 2 == pts.size() ? std::min(d, distanceToSegment(p, pts[s + 1], pts[s + 1])) : d;
}

std::size_t segmentCount(const std::vector<Point2>& pts) {
    return pts.size() < 2 ? pts.size() : pts.size() - 1;
}

Extent segmentBox(const std::vector<Point2>& pts, std::size_t s) {
    const Point2 a = pts[s], b = pts[std::min(s + 1, pts.size() - 1)];
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// A path measured point by point: a short one segment by segment, a long one through an index
// of its segments, built the first time it is asked.
class Nearness {
  public:
    Nearness(const std::vector<Path>& paths, double tolerance, double reach)
        : paths_(paths), tolerance_(tolerance), reach_(reach), indexes_(paths.size()) {}

    bool within(Point2 p, std::size_t path) {
        const std::vector<Point2>& pts = paths_[path].points;
        if (pts.size() <= kShort)
            return distanceToPath(pts, p) <= tolerance_;
        auto& index = indexes_[path];
        if (!index) {
            std::vector<Extent> boxes;
            boxes.reserve(segmentCount(pts));
            for (std::size_t s = 0; s < segmentCount(pts); ++s)
                boxes.push_back(segmentBox(pts, s));
            index = std::make_unique<BoxIndex>(boxes);
        }
        bool near = false;
        index->forEachMeeting(around(p), [&](std::size_t s) {
            near = near || distanceToSegmentOf(pts, s, p) <= tolerance_;
        });
        return near;
    }

    // The box a point within the tolerance of a segment lies in, grown by what rounding can add.
    Extent around(Point2 p) const {
        return {{p.x - reach_, p.y - reach_}, {p.x + reach_, p.y + reach_}};
    }

  private:
    static constexpr std::size_t kShort = 32;
    const std::vector<Path>& paths_;
    double tolerance_;
    double reach_;
    std::vector<std::unique_ptr<BoxIndex>> indexes_;
};

} // namespace

std::size_t withoutStrokesOnOthers(std::vector<Path>& paths, double tolerance) {
    const std::size_t n = paths.size();
    std::vector<Extent> extents;
    extents.reserve(n);
    double scale = 0;
    std::vector<Extent> boxes;
    std::vector<std::uint32_t> pathOf, segmentOf;
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<Point2>& pts = paths[i].points;
        assert(!pts.empty() && "every path holds a point");
        extents.push_back(extentOf(paths[i]));
        for (std::size_t s = 0; s < segmentCount(pts); ++s) {
            boxes.push_back(segmentBox(pts, s));
            pathOf.push_back(static_cast<std::uint32_t>(i));
            segmentOf.push_back(static_cast<std::uint32_t>(s));
        }
        for (const Point2& p : pts)
            if (std::isfinite(p.x) && std::isfinite(p.y))
                scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    }
    // A distance measured at most the tolerance may be a little more in truth: looking that
    // much farther loses none.
    Nearness nearness(paths, tolerance, tolerance + 1e-9 * (tolerance + scale));
    const BoxIndex segments(boxes);
    boxes = {};

    const auto liesOn = [&](std::size_t piece, std::size_t outline) {
        const Extent &p = extents[piece], &o = extents[outline];
        if (p.min.x < o.min.x - tolerance || p.max.x > o.max.x + tolerance ||
            p.min.y < o.min.y - tolerance || p.max.y > o.max.y + tolerance)
            return false;
        return std::all_of(paths[piece].points.begin(), paths[piece].points.end(),
                           [&](Point2 q) { return nearness.within(q, outline); });
    };

    std::vector<bool> on(n, false);
    std::vector<std::size_t> near;
    for (std::size_t j = 0; j < n; ++j) {
        // A path it lies on passes within the tolerance of its first point.
        const Point2 first = paths[j].points.front();
        near.clear();
        segments.forEachMeeting(nearness.around(first), [&](std::size_t e) {
            const std::size_t i = pathOf[e];
            if (i != j && distanceToSegmentOf(paths[i].points, segmentOf[e], first) <= tolerance)
                near.push_back(i);
        });
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        // Those after it are not yet left out, so whether it lies on one alone decides.
        for (const std::size_t i : near) {
            on[j] = i < j ? !on[i] && liesOn(j, i) : liesOn(j, i) && !liesOn(i, j);
            if (on[j])
                break;
        }
    }
    std::vector<Path> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (!on[i])
            kept.push_back(std::move(paths[i]));
    const std::size_t left = n - kept.size();
    paths = std::move(kept);
    return left;
}

} // namespace korvex
