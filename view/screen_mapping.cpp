// Screen mapping: the slow path that raises the faults, and the refusal of pixels beyond the
// canvas's 32-bit coordinates.
#include "view/screen_mapping.h"

#include "model/error.h"

namespace korvex {

void raisePixelOutOfRange() {
    throw Error(kPixelOutOfRange);
}

namespace detail {

std::int64_t scaledSlow(double v, double scale) {
    const std::int64_t r = roundToInt64(fmul(v, scale)); // overflow, NaN and huge values fault
    if (r < -(std::int64_t{1} << 40) || r > (std::int64_t{1} << 40))
        raisePixelOutOfRange();
    return r;
}

} // namespace detail

} // namespace korvex
