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

std::int32_t floorToInt32(double x) {
    const double r = std::floor(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        raiseInvalidOperation();
    return static_cast<std::int32_t>(r);
}

} // namespace korvex
