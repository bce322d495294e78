// The one rule that turns a drawing point of either profile into a pixel of the drawing area.
#pragma once

#include "model/arith.h"
#include "model/view_settings.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace korvex {

struct Pixel {
    std::int32_t x;
    std::int32_t y;
};

inline constexpr const char* kPixelOutOfRange =
    "The drawing does not fit the screen coordinates: lower the scale or the offsets";

[[noreturn]] void raisePixelOutOfRange();

namespace detail {

std::int64_t scaledSlow(double v, double scale);

// round(v * scale). Below 2^40 in magnitude no fault is possible and the offsets added later
// cannot leave 64 bits; anything else (NaN included) takes the path that raises the fault.
inline std::int64_t scaled(double v, double scale) {
    const double p = v * scale;
    if (std::fabs(p) < 1099511627776.0) [[likely]]
        return std::llrint(p); // ties to even in the default rounding mode
    return scaledSlow(v, scale);
}

inline std::int32_t canvas(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        raisePixelOutOfRange();
    return static_cast<std::int32_t>(v);
}

} // namespace detail

// x = round(X * Scale) + OffsetX, y = H - (round(Y * Scale) + OffsetY), rounding ties to even,
// the product rounded once to 64 bits and the offsets added as integers. A product that
// overflows is "Floating point overflow"; one that is not a number or beyond 64 bits is
// "Invalid floating point operation". A pixel beyond the 32-bit range is refused.
inline Pixel mapG(double XG, double YG, const ViewSettings& s, int height) {
    return {detail::canvas(detail::scaled(XG, s.Scale) + s.OffsetX),
            detail::canvas(height - (detail::scaled(YG, s.Scale) + s.OffsetY))};
}

// The D profile also moves by XDOffset (right) and YDOffset (up).
inline Pixel mapD(double XD, double YD, const ViewSettings& s, int height) {
    return {detail::canvas(detail::scaled(XD, s.Scale) + s.OffsetX + s.XDOffset),
            detail::canvas(height - (detail::scaled(YD, s.Scale) + s.OffsetY + s.YDOffset))};
}

} // namespace korvex
