// Floating-point arithmetic that raises the faults the program reports: invalid operation,
// division by zero and overflow. Underflow and inexact results pass silently, and a quiet NaN
// operand propagates without a fault, as the hardware does.
#pragma once

#include <cmath>
#include <cstdint>

namespace korvex {

inline constexpr const char* kInvalidOperation = "Invalid floating point operation";
inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";

[[noreturn]] void raiseInvalidOperation();
[[noreturn]] void raiseDivisionByZero();
[[noreturn]] void raiseOverflow();

namespace detail {
// A NaN result from non-NaN operands is an invalid operation (inf - inf, 0 * inf, ...);
// an infinite result from finite operands is an overflow.
inline double checked(double r, double a, double b) {
    if (std::isfinite(r)) [[likely]]
        return r;
    if (std::isnan(r)) {
        if (!std::isnan(a) && !std::isnan(b))
            raiseInvalidOperation();
    } else if (std::isfinite(a) && std::isfinite(b)) {
        raiseOverflow();
    }
    return r;
}
} // namespace detail

inline double fadd(double a, double b) {
    return detail::checked(a + b, a, b);
}
inline double fsub(double a, double b) {
    return detail::checked(a - b, a, b);
}
inline double fmul(double a, double b) {
    return detail::checked(a * b, a, b);
}

inline double fdiv(double a, double b) {
    if (b == 0) {
        if (a == 0)
            raiseInvalidOperation();
        if (std::isfinite(a))
            raiseDivisionByZero();
        return a / b; // inf / 0 and NaN / 0 raise nothing
    }
    return detail::checked(a / b, a, b);
}

inline double fsqrt(double a) {
    if (a < 0)
        raiseInvalidOperation();
    return std::sqrt(a);
}

// The distance from (x0, y0) to (x1, y1) divided by `divisor`: the two squares added and the
// square root taken before the division, every operation with its faults.
inline double distanceOver(double x0, double y0, double x1, double y1, double divisor) {
    const double dx = fsub(x1, x0);
    const double dy = fsub(y1, y0);
    return fdiv(fsqrt(fadd(fmul(dx, dx), fmul(dy, dy))), divisor);
}

// Nearest integer, ties to even; NaN or a value beyond int64 is an invalid operation.
inline std::int64_t roundToInt64(double x) {
    // 2^63 is exact as a double; every double in [-2^63, 2^63) rounds to an int64.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) [[unlikely]]
        raiseInvalidOperation();
    // llrint rounds in the current mode, which nothing here changes from ties to even.
    return std::llrint(x);
}
// Greatest integer not above x, as a 32-bit integer; out of range is an invalid operation.
std::int32_t floorToInt32(double x);

} // namespace korvex
