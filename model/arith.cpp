// Raising the arithmetic faults, and the float-to-integer conversions that can fault.
#include "model/arith.h"

#include "model/error.h"

namespace korvex {

void raiseInvalidOperation() {
    throw Error(kInvalidOperation);
}
void raiseDivisionByZero() {
    throw Error(kDivisionByZero);
}
void raiseOverflow() {
    throw Error(kOverflow);
}

std::int64_t roundToInt64(double x) {
    // nearbyint rounds ties to even in the default rounding mode, which nothing here changes.
    const double r = std::nearbyint(x);
    // 2^63 is exact as a double; every double below it converts without overflow.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        raiseInvalidOperation();
    return static_cast<std::int64_t>(r);
}

std::int32_t floorToInt32(double x) {
    const double r = std::floor(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        raiseInvalidOperation();
    return static_cast<std::int32_t>(r);
}

} // namespace korvex
