// Arithmetic faults and rounding to integers.
#include "model/arith.h"
#include "model/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace korvex {
namespace {

using test::errorOf;

constexpr double kInf = std::numeric_limits<double>::infinity();
// The largest finite double, so doubling it has to overflow.
constexpr double kMax = std::numeric_limits<double>::max();

// "" when no fault.
std::string faultOf(const std::function<void()>& f) {
    // Turns errorOf's mark for no exception into the empty string the table uses for a quiet
    // operation.
    const std::string e = errorOf(f);
    return e == "(no error)" ? "" : e;
}

TEST(Arith, faults_table) {
    // A local, so the lambdas that use it capture by value; kInf and kMax are constants at
    // namespace scope and need no capture.
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::function<void()> op;
        const char* fault; // "" for none
    };
    // For the four operations a fault means that the operation itself went wrong: finite operands
    // giving an infinity, or operands that are not NaN giving a NaN. An infinity or NaN merely
    // passed on is quiet, so inf / 0 raises nothing while 1 / 0 does. Conversions to integers are
    // stricter, as NaN and infinity have no integer value. Their ranges are lopsided: -2^63 fits
    // in 64 bits and 2^63 does not, and likewise -2^31 and 2^31 in 32.
    const Case cases[] = {
        {"1/0", [] { fdiv(1, 0); }, kDivisionByZero},
        {"-1/-0", [] { fdiv(-1, -0.0); }, kDivisionByZero},
        {"0/0", [] { fdiv(0, 0); }, kInvalidOperation},
        {"inf/0 quiet", [] { fdiv(kInf, 0); }, ""},
        {"nan/0 quiet", [=] { fdiv(nan, 0); }, ""},
        {"inf/inf", [] { fdiv(kInf, kInf); }, kInvalidOperation},
        {"max/0.5", [] { fdiv(kMax, 0.5); }, kOverflow},
        {"max*2", [] { fmul(kMax, 2); }, kOverflow},
        {"0*inf", [] { fmul(0, kInf); }, kInvalidOperation},
        {"inf*2 quiet", [] { fmul(kInf, 2); }, ""},
        {"max+max", [] { fadd(kMax, kMax); }, kOverflow},
        {"inf+-inf", [] { fadd(kInf, -kInf); }, kInvalidOperation},
        {"inf-inf", [] { fsub(kInf, kInf); }, kInvalidOperation},
        {"max-(-max)", [] { fsub(kMax, -kMax); }, kOverflow},
        {"nan+1 quiet", [=] { fadd(nan, 1); }, ""},
        {"underflow quiet", [] { fmul(1e-300, 1e-300); }, ""},
        {"sqrt(-1)", [] { fsqrt(-1); }, kInvalidOperation},
        {"sqrt(-0) quiet", [] { fsqrt(-0.0); }, ""},
        {"round(nan)", [=] { roundToInt64(nan); }, kInvalidOperation},
        {"round(1e19)", [] { roundToInt64(1e19); }, kInvalidOperation},
        {"round(-2^63)", [] { roundToInt64(-9223372036854775808.0); }, ""},
        {"round(2^63)", [] { roundToInt64(9223372036854775808.0); }, kInvalidOperation},
        {"floor(2^31)", [] { floorToInt32(2147483648.0); }, kInvalidOperation},
        {"floor(-2^31)", [] { floorToInt32(-2147483648.0); }, ""},
        {"floor(inf)", [] { floorToInt32(kInf); }, kInvalidOperation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(faultOf(c.op), c.fault);
    }
}

TEST(Arith, nearest_integer_ties_to_even) {
    // A tie goes to the even neighbour on either side of zero: 2.5 to 2, 3.5 to 4, -2.5 to -2. The
    // value 2.4999999999999996 is the double just below a tie and goes down as the nearer integer.
    // 1e15 + 0.5 is still held exactly by a double, so it is a true tie and goes to the even 1e15.
    const std::pair<double, std::int64_t> cases[] = {{2.5, 2},
                                                     {3.5, 4},
                                                     {-2.5, -2},
                                                     {-3.5, -4},
                                                     {0.5, 0},
                                                     {1.5, 2},
                                                     {2.4999999999999996, 2},
                                                     {-0.4, 0},
                                                     {1e15 + 0.5, 1000000000000000}};
    for (const auto& [x, n] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(roundToInt64(x), n);
    }
    // Floor goes towards minus infinity, where a plain cast to an integer would cut -0.5 to 0.
    EXPECT_EQ(floorToInt32(-0.5), -1);
    EXPECT_EQ(floorToInt32(2.9999), 2);
}

} // namespace
} // namespace korvex
