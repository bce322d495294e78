// The one rule that turns a drawing point of either profile into a pixel of the drawing area.
#pragma once

#include "model/view_settings.h"

#include <cstdint>

namespace korvex {

struct Pixel {
    std::int32_t x;
    std::int32_t y;
};

// x = round(X * Scale) + OffsetX, y = H - (round(Y * Scale) + OffsetY), rounding ties to even,
// the product rounded once to 64 bits and the offsets added as integers. A product that
// overflows is "Floating point overflow"; one that is not a number or beyond 64 bits is
// "Invalid floating point operation". A pixel beyond the 32-bit range is refused.
Pixel mapG(double XG, double YG, const ViewSettings& settings, int height);
// The D profile also moves by XDOffset (right) and YDOffset (up).
Pixel mapD(double XD, double YD, const ViewSettings& settings, int height);

inline constexpr const char* kPixelOutOfRange =
    "The drawing does not fit the screen coordinates: lower the scale or the offsets";

} // namespace korvex
