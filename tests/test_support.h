// Small helpers shared by the core tests.
#pragma once

#include "model/error.h"

#include <string>

namespace korvex::test {

// The message of the Error that `f` throws, or "(no error)".
template <class F> std::string errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return "(no error)";
}

} // namespace korvex::test
