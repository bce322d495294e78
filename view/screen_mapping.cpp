// Screen mapping.
#include "view/screen_mapping.h"

#include "model/arith.h"
#include "model/error.h"

#include <limits>

namespace korvex {

namespace {

// Offsets are 32-bit, so sums of a 64-bit product and them are done in 128 bits.
__extension__ using Wide = __int128;

Pixel map(double X, double Y, const ViewSettings& s, int height, std::int64_t dx, std::int64_t dy) {
    const Wide px = Wide{roundToInt64(fmul(X, s.Scale))} + s.OffsetX + dx;
    const Wide py = Wide{height} - (Wide{roundToInt64(fmul(Y, s.Scale))} + s.OffsetY + dy);
    auto fit = [](Wide v) {
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            throw Error(kPixelOutOfRange);
        return static_cast<std::int32_t>(v);
    };
    return {fit(px), fit(py)};
}

} // namespace

Pixel mapG(double XG, double YG, const ViewSettings& settings, int height) {
    return map(XG, YG, settings, height, 0, 0);
}

Pixel mapD(double XD, double YD, const ViewSettings& settings, int height) {
    return map(XD, YD, settings, height, settings.XDOffset, settings.YDOffset);
}

} // namespace korvex
