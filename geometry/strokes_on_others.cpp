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

// The length of the pieces segments are indexed in. A long slanting segment's box holds far
// more than the segment, and drawings of many such (hatching, criss-crossing strokes) would have
// every point's search look at most of them; cut into pieces, their boxes cover about
// kCover times the drawing's area. The pieces are no shorter than the tolerance, and no more
// than kPieces a segment on average, to bound the memory.
double pieceLength(const std::vector<Path>& paths, double tolerance) {
    constexpr double kCover = 4;
    constexpr double kPieces = 16;
    double boxArea = 0, length = 0, segments = 0;
    Extent all{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
    for (const Path& path : paths) {
        const std::vector<Point2>& pts = path.points;
        for (std::size_t s = 0; s + 1 < pts.size(); ++s) {
            const double dx = std::abs(pts[s + 1].x - pts[s].x);
            const double dy = std::abs(pts[s + 1].y - pts[s].y);
            const double l = std::hypot(dx, dy);
            if (!std::isfinite(l) || l == 0)
                continue;
            // A box of dx by dy cut into pieces of length h covers dx dy h / l.
            boxArea += dx * dy / l;
            length += l;
            segments += 1;
        }
        const Extent e = extentOf(path);
        all = {{std::min(all.min.x, e.min.x), std::min(all.min.y, e.min.y)},
               {std::max(all.max.x, e.max.x), std::max(all.max.y, e.max.y)}};
    }
    const double area = (all.max.x - all.min.x) * (all.max.y - all.min.y);
    double h = boxArea > 0 ? kCover * area / boxArea : HUGE_VAL;
    if (segments > 0)
        h = std::max(h, length / (kPieces * segments));
    h = std::max(h, tolerance);
    return std::isfinite(h) && h > 0 ? h : HUGE_VAL;
}

// The boxes of segment s cut into pieces no longer than `step`; the last segment's ends are its
// points exactly.
void addPieceBoxes(const std::vector<Point2>& pts, std::size_t s, double step,
                   std::vector<Extent>& boxes) {
    const Point2 a = pts[s], b = pts[std::min(s + 1, pts.size() - 1)];
    const double pieces = std::ceil(std::hypot(b.x - a.x, b.y - a.y) / step);
    const std::size_t m = pieces >= 2 && pieces < 1e9 ? static_cast<std::size_t>(pieces) : 1;
    Point2 from = a;
    for (std::size_t k = 1; k <= m; ++k) {
        const Point2 to = k == m ? b : lerp(a, b, static_cast<double>(k) / static_cast<double>(m));
        boxes.push_back({{std::min(from.x, to.x), std::min(from.y, to.y)},
                         {std::max(from.x, to.x), std::max(from.y, to.y)}});
        from = to;
    }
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
    for (std::size_t i = 0; i < n; ++i) {
        assert(!paths[i].points.empty() && "every path holds a point");
        extents.push_back(extentOf(paths[i]));
        for (const Point2& p : paths[i].points)
            if (std::isfinite(p.x) && std::isfinite(p.y))
                scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    }
    const double step = pieceLength(paths, tolerance);
    std::vector<Extent> boxes;
    std::vector<std::uint32_t> pathOf, segmentOf;
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<Point2>& pts = paths[i].points;
        for (std::size_t s = 0; s < segmentCount(pts); ++s) {
            addPieceBoxes(pts, s, step, boxes);
            pathOf.resize(boxes.size(), static_cast<std::uint32_t>(i));
            segmentOf.resize(boxes.size(), static_cast<std::uint32_t>(s));
        }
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
        // Those after it are not left out yet: whether the two lie on each other decides.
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
