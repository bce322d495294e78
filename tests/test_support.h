// Small helpers shared by the core tests.
#pragma once

#include "model/failure.h"

#include <string>

namespace korvex::test {

// The message of the failure of `f`, or "(no error)".
template <class F> std::string errorOf(F&& f) {
    return failureOf(f).value_or("(no error)");
}

} // namespace korvex::test
