// Speed profile.
#include "view/speed_profile.h"

#include "model/arith.h"

namespace korvex {

void speedProfile(const TVertexArray& toolpath, std::vector<SpeedPoint>& d,
                  std::vector<SpeedPoint>& g) {
    d.reserve(d.size() + toolpath.size());
    g.reserve(g.size() + toolpath.size());
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        const TVertex& from = toolpath[i - 1];
        const TVertex& to = toolpath[i];
        const double x = static_cast<double>(i);
        d.push_back({x, distanceOver(from.XD, from.YD, to.XD, to.YD, to.T)});
        g.push_back({x, distanceOver(from.XG, from.YG, to.XG, to.YG, to.T)});
    }
}

} // namespace korvex
