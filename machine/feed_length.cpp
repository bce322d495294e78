// The length a feed per minute is measured along, for each controller's rule.
#include "machine/feed_length.h"

#include <algorithm>
#include <cmath>

namespace korvex {

double xyzFirstLength(const MachineProfile& profile, const AxisDistances& d) {
    double xyz = 0, uvw = 0, rest = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const char c = profile.axes[k];
        const bool isXyz = c == 'X' || c == 'Y' || c == 'Z';
        const bool isUvw = c == 'U' || c == 'V' || c == 'W';
        (isXyz ? xyz : isUvw ? uvw : rest) += d[k] * d[k];
    }
    return std::sqrt(xyz > 0 ? xyz : uvw > 0 ? uvw : rest);
}

double feedLength(const MachineProfile& profile, const AxisDistances& d) {
    const double lg = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    const double ld = std::sqrt(d[2] * d[2] + d[3] * d[3]);
    switch (profile.lengthRule) {
    case LengthRule::XyzFirst:
        return xyzFirstLength(profile, d);
    case LengthRule::AllAxes:
        return std::sqrt(lg * lg + ld * ld);
    case LengthRule::LongerPlane:
        break;
    }
    return std::max(lg, ld);
}

} // namespace korvex
