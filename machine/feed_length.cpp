// The length a feed per minute is measured along, for each controller's rule.
#include "machine/feed_length.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace korvex {
namespace {

// The root of the sum of squares as the writer has always computed it, so that its feeds keep
// their digits. Squares overflow past about 1e154, which a program's coordinates may reach; such
// a length is summed scaled by its largest distance instead, and stays finite.
double rootOfSquares(std::initializer_list<double> distances) {
    double sum = 0, largest = 0;
    for (const double d : distances) {
        sum += d * d;
        largest = std::max(largest, std::abs(d));
    }
    const double plain = std::sqrt(sum);
    if (std::isfinite(plain) || !std::isfinite(largest))
        return plain;
    double scaled = 0;
    for (const double d : distances)
        scaled += (d / largest) * (d / largest);
    return largest * std::sqrt(scaled);
}

} // namespace

double xyzFirstLength(const MachineProfile& profile, const AxisDistances& d) {
    AxisDistances xyz{}, uvw{}, rest{};
    for (std::size_t k = 0; k < 4; ++k) {
        const char c = profile.axes[k];
        const bool isXyz = c == 'X' || c == 'Y' || c == 'Z';
        const bool isUvw = c == 'U' || c == 'V' || c == 'W';
        (isXyz ? xyz : isUvw ? uvw : rest)[k] = d[k];
    }
    const auto length = [](const AxisDistances& a) {
        return rootOfSquares({a[0], a[1], a[2], a[3]});
    };
    const double lxyz = length(xyz);
    if (lxyz > 0)
        return lxyz;
    const double luvw = length(uvw);
    return luvw > 0 ? luvw : length(rest);
}

double feedLength(const MachineProfile& profile, const AxisDistances& d) {
    const double lg = rootOfSquares({d[0], d[1]});
    const double ld = rootOfSquares({d[2], d[3]});
    switch (profile.lengthRule) {
    case LengthRule::XyzFirst:
        return xyzFirstLength(profile, d);
    case LengthRule::AllAxes:
        return rootOfSquares({lg, ld});
    case LengthRule::LongerPlane:
        break;
    }
    return std::max(lg, ld);
}

} // namespace korvex
