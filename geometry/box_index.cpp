// Packing the boxes into the tree: sort-tile-recursive, level by level up to one root.
#include "geometry/box_index.h"

#include "model/error.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvex {
namespace {

// Where a box lies along x or y, for sorting: its middle, or 0 where an infinite box has none.
double middle(double lo, double hi) {
    const double m = lo / 2 + hi / 2;
    return std::isnan(m) ? 0 : m;
}

bool holdsNaN(const Extent& e) {
    return std::isnan(e.min.x) || std::isnan(e.min.y) || std::isnan(e.max.x) || std::isnan(e.max.y);
}

Extent joined(const Extent& a, const Extent& b) {
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

// The order of `items` (boxes by `boxOf`) in which runs of `fanout` are neighbours: vertical
// slices by x, each sorted by y.
template <class BoxOf>
std::vector<std::uint32_t> tiled(std::size_t n, std::uint32_t fanout, BoxOf boxOf) {
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    const auto byX = [&](std::uint32_t a, std::uint32_t b) {
        return middle(boxOf(a).min.x, boxOf(a).max.x) < middle(boxOf(b).min.x, boxOf(b).max.x);
    };
    const auto byY = [&](std::uint32_t a, std::uint32_t b) {
        return middle(boxOf(a).min.y, boxOf(a).max.y) < middle(boxOf(b).min.y, boxOf(b).max.y);
    };
    std::sort(order.begin(), order.end(), byX);
    const std::size_t runs = (n + fanout - 1) / fanout;
    const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(runs))));
    const std::size_t perSlice = slices * fanout;
    for (std::size_t s = 0; s < n; s += perSlice)
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(s),
                  order.begin() + static_cast<std::ptrdiff_t>(std::min(n, s + perSlice)), byY);
    return order;
}

} // namespace

BoxIndex::BoxIndex(const std::vector<Extent>& boxes) {
    if (boxes.size() >= (std::size_t{1} << 31))
        throw Error("Too many boxes to index");
    std::vector<std::uint32_t> kept;
    for (std::uint32_t i = 0; i < boxes.size(); ++i)
        if (!holdsNaN(boxes[i]))
            kept.push_back(i);
    if (kept.empty())
        return;
    const std::vector<std::uint32_t> order = tiled(
        kept.size(), kFanout, [&](std::uint32_t k) -> const Extent& { return boxes[kept[k]]; });
    boxes_.reserve(kept.size());
    ids_.reserve(kept.size());
    for (const std::uint32_t k : order) {
        boxes_.push_back(boxes[kept[k]]);
        ids_.push_back(kept[k]);
    }
    // Leaves over the boxes, then nodes over runs of the level below until one is left.
    std::vector<Node> level;
    for (std::uint32_t first = 0; first < boxes_.size(); first += kFanout) {
        const auto count =
            std::min<std::uint32_t>(kFanout, static_cast<std::uint32_t>(boxes_.size()) - first);
        Node node{boxes_[first], first, count};
        for (std::uint32_t k = first + 1; k < first + count; ++k)
            node.box = joined(node.box, boxes_[k]);
        level.push_back(node);
    }
    levels_.push_back(std::move(level));
    while (levels_.back().size() > 1) {
        std::vector<Node>& below = levels_.back();
        const std::vector<std::uint32_t> nodeOrder = tiled(
            below.size(), kFanout, [&](std::uint32_t k) -> const Extent& { return below[k].box; });
        std::vector<Node> sorted;
        sorted.reserve(below.size());
        for (const std::uint32_t k : nodeOrder)
            sorted.push_back(below[k]);
        below = std::move(sorted);
        std::vector<Node> above;
        for (std::uint32_t first = 0; first < below.size(); first += kFanout) {
            const auto count =
                std::min<std::uint32_t>(kFanout, static_cast<std::uint32_t>(below.size()) - first);
            Node node{below[first].box, first, count};
            for (std::uint32_t k = first + 1; k < first + count; ++k)
                node.box = joined(node.box, below[k].box);
            above.push_back(node);
        }
        levels_.push_back(std::move(above));
    }
}

} // namespace korvex
