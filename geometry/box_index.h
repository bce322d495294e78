// Which of many axis-aligned boxes meet a given box: the index that keeps the outline choice and
// the job's overlap check from comparing everything with everything.
#pragma once

#include "model/path.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvex {

// A packed R-tree built once by sort-tile-recursive: leaves of neighbouring boxes, each level's
// nodes boxing a run of the level below. Written here rather than taken from a library because
// Debian carries no small R-tree we build on (Boost's is not one of our dependencies), and a
// static one is a page of code. Boxes that hold a NaN meet nothing and are left out.
class BoxIndex {
  public:
    explicit BoxIndex(const std::vector<Extent>& boxes);

    // Calls visit(i) for each box i that meets `query`, touching included, once each and in no
    // particular order.
    template <class Visit> void forEachMeeting(const Extent& query, Visit&& visit) const {
        if (levels_.empty())
            return;
        // Depth first from the one root: each node taken off leaves at most kFanout in its place,
        // so the stack never holds more than one node plus kFanout a level.
        std::array<std::uint32_t, 1 + kFanout * kMaxLevels> stack;
        std::size_t size = 0;
        stack[size++] = static_cast<std::uint32_t>(levels_.size() - 1) << kLevelShift;
        while (size > 0) {
            const std::uint32_t entry = stack[--size];
            const std::uint32_t level = entry >> kLevelShift;
            const Node& node = levels_[level][entry & kNodeMask];
            if (!meets(node.box, query))
                continue;
            const std::uint32_t end = node.first + node.count;
            if (level == 0) {
                for (std::uint32_t k = node.first; k < end; ++k)
                    if (meets(boxes_[k], query))
                        visit(static_cast<std::size_t>(ids_[k]));
            } else {
                for (std::uint32_t k = node.first; k < end; ++k)
                    stack[size++] = (level - 1) << kLevelShift | k;
            }
        }
    }

  private:
    static constexpr std::uint32_t kFanout = 16;
    // A stacked node is its level (top 5 bits) and its place there: 2^27 leaves hold the 2^31
    // boxes an index takes at most, in no more than nine levels.
    static constexpr std::uint32_t kLevelShift = 27;
    static constexpr std::uint32_t kNodeMask = (1u << kLevelShift) - 1;
    static constexpr std::uint32_t kMaxLevels = 9;

    struct Node {
        Extent box;
        std::uint32_t first; // of the boxes (leaves) or the nodes of the level below
        std::uint32_t count;
    };
    static bool meets(const Extent& a, const Extent& b) {
        return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
    }

    std::vector<Extent> boxes_;             // in leaf order
    std::vector<std::uint32_t> ids_;        // each one's place in the boxes given
    std::vector<std::vector<Node>> levels_; // leaves first, the root's level last
};

} // namespace korvex
