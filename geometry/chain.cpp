// Loose pieces joined end to end into paths, their ends found through a grid of cells about one
// join tolerance wide so that each join looks at a few neighbours only.
#include "geometry/chain.h"

#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>

namespace korvex {
namespace {

// Points closer than this where two pieces meet are one point: the same end written twice.
constexpr double kSamePoint = 1e-9;

double distance(Point2 a, Point2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The ends of the pieces not yet taken, by grid cell. End e is the start (even) or the finish
// (odd) of piece e / 2.
class EndGrid {
  public:
    EndGrid(const std::vector<Point2>& ends, double tolerance) : ends_(ends) {
        double scale = 0;
        for (const Point2& p : ends)
            scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
        // Cells no finer than the coordinates can tell apart, so that cell numbers stay in range.
        cell_ = std::max({tolerance, scale * 1e-12, 1e-300});
        cells_.reserve(ends.size());
        for (std::uint32_t e = 0; e < ends.size(); ++e)
            cells_[key(cellOf(ends[e].x), cellOf(ends[e].y))].push_back(e);
    }

    void remove(std::uint32_t e) {
        auto& list = cells_[key(cellOf(ends_[e].x), cellOf(ends_[e].y))];
        const auto it = std::find(list.begin(), list.end(), e);
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }

    // The end nearest to `p` within `tolerance`; of equally near ends the lowest.
    std::optional<std::uint32_t> nearest(Point2 p, double tolerance) const {
        std::optional<std::uint32_t> best;
        double bestDistance = tolerance;
        const std::int64_t cx = cellOf(p.x);
        const std::int64_t cy = cellOf(p.y);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto found = cells_.find(key(cx + dx, cy + dy));
                if (found == cells_.end())
                    continue;
                for (const std::uint32_t e : found->second) {
                    const double d = distance(p, ends_[e]);
                    if (d < bestDistance || (d == bestDistance && (!best || e < *best))) {
                        best = e;
                        bestDistance = d;
                    }
                }
            }
        return best;
    }

  private:
    std::int64_t cellOf(double v) const {
        constexpr double kLimit = 1e15; // far inside int64, with room for the neighbours
        double c = std::floor(v / cell_);
        if (!(c >= -kLimit))
            c = -kLimit;
        if (!(c <= kLimit))
            c = kLimit;
        return static_cast<std::int64_t>(c);
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y) {
        // Two cells sharing a key only make a lookup check a few more ends.
        return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^
               (static_cast<std::uint64_t>(y) + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    }

    const std::vector<Point2>& ends_;
    double cell_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

struct Step {
    std::size_t piece; // index into the kept pieces
    bool reversed;
};

void append(std::vector<Point2>& out, const std::vector<Point2>& piece, bool reversed) {
    const std::size_t n = piece.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& p = piece[reversed ? n - 1 - i : i];
        if (i == 0 && !out.empty() && distance(out.back(), p) < kSamePoint)
            continue;
        out.push_back(p);
    }
}

} // namespace

std::vector<Path> chain(const std::vector<std::vector<Point2>>& pieces, double joinTolerance) {
    if (!(joinTolerance >= 0) || !std::isfinite(joinTolerance))
        throw Error("The join tolerance must be 0 or more, not " + numberText(joinTolerance));
    std::vector<const std::vector<Point2>*> kept;
    for (const auto& piece : pieces)
        if (piece.size() >= 2)
            kept.push_back(&piece);
    std::vector<Point2> ends;
    ends.reserve(2 * kept.size());
    for (const auto* piece : kept) {
        ends.push_back(piece->front());
        ends.push_back(piece->back());
    }
    EndGrid grid(ends, joinTolerance);
    std::vector<bool> taken(kept.size(), false);
    auto take = [&](std::size_t i) {
        taken[i] = true;
        grid.remove(static_cast<std::uint32_t>(2 * i));
        grid.remove(static_cast<std::uint32_t>(2 * i + 1));
    };

    std::vector<Path> paths;
    for (std::size_t first = 0; first < kept.size(); ++first) {
        if (taken[first])
            continue;
        take(first);
        std::deque<Step> steps{{first, false}};
        Point2 head = ends[2 * first];
        Point2 tail = ends[2 * first + 1];
        std::size_t pointCount = kept[first]->size();
        // Three points are the fewest that can enclose anything.
        auto closes = [&] { return pointCount >= 3 && distance(head, tail) <= joinTolerance; };
        bool closed = closes();
        // Grows the path at its tail, or at its head: a piece met at the end it would have to
        // leave from is run backwards.
        auto grow = [&](bool atTail) {
            Point2& end = atTail ? tail : head;
            while (!closed) {
                const auto e = grid.nearest(end, joinTolerance);
                if (!e)
                    return;
                const std::size_t j = *e / 2;
                const bool reversed = (*e % 2 == 1) == atTail;
                take(j);
                if (atTail)
                    steps.push_back({j, reversed});
                else
                    steps.push_front({j, reversed});
                end = ends[2 * j + (reversed == atTail ? 0 : 1)];
                pointCount += kept[j]->size() - 1;
                closed = closes();
            }
        };
        grow(true);
        grow(false);
        Path path;
        path.points.reserve(pointCount + 1);
        for (const Step& step : steps)
            append(path.points, *kept[step.piece], step.reversed);
        path.closed = closed;
        if (closed)
            path.points.back() = path.points.front();
        paths.push_back(std::move(path));
    }
    return paths;
}

Extent extentOf(const Path& path) {
    if (path.points.empty())
        return {};
    Extent extent{path.points.front(), path.points.front()};
    for (const Point2& p : path.points) {
        extent.min.x = std::min(extent.min.x, p.x);
        extent.min.y = std::min(extent.min.y, p.y);
        extent.max.x = std::max(extent.max.x, p.x);
        extent.max.y = std::max(extent.max.y, p.y);
    }
    return extent;
}

} // namespace korvex
