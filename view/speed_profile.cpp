// Speed profile and the speed chart's axis ranges.
#include "view/speed_profile.h"

#include "model/arith.h"
#include "model/failure.h"

#include <algorithm>
#include <cmath>

namespace korvex {

// Works out the D and G speeds of every move between neighbouring steps, then the axis limits that
// frame both curves. A move is plotted at the index of the step it ends at and timed by that
// step's T, so fewer than two steps give empty curves.
SpeedProfile speedProfile(const TVertexArray& toolpath) {
    SpeedProfile p;
    p.failure = failureOf([&] {
        p.d.reserve(toolpath.size());
        p.g.reserve(toolpath.size());
        for (std::size_t i = 1; i < toolpath.size(); ++i) {
            const TVertex& from = toolpath[i - 1];
            const TVertex& to = toolpath[i];
            const double x = static_cast<double>(i);
            p.d.push_back({x, distanceOver(from.XD, from.YD, to.XD, to.YD, to.T)});
            p.g.push_back({x, distanceOver(from.XG, from.YG, to.XG, to.YG, to.T)});
        }
    });
    return p;
}

SpeedChartRange speedChartRange(const SpeedProfile& profile) {
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    bool any = false;
    for (const auto* speeds : {&profile.d, &profile.g}) {
        for (const SpeedPoint& p : *speeds) {
            if (!std::isfinite(p.y))
                continue;
            // The first finite point replaces the 0 to 1 defaults, which otherwise remain.
            minX = any ? std::min(minX, p.x) : p.x;
            maxX = any ? std::max(maxX, p.x) : p.x;
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
    }
    // Keeps each axis from having zero length: a constant speed of 3 gives 3 to 4.
    return {minX, maxX > minX ? maxX : minX + 1, minY, maxY > minY ? maxY : minY + 1};
}

} // namespace korvex
