// Runs a step and turns whatever it throws into the message the operator sees: the one place
// where the window, korvex-cli and the tests catch a command's failure.
#pragma once

#include "model/error.h"

#include <exception>
#include <new>
#include <optional>
#include <string>

namespace korvex {

inline constexpr const char* kOutOfMemory = "Out of memory";

// The message of whatever `f` throws, or nothing when it completes. Our own errors carry the
// exact message; anything else from the standard library must not end the program either.
template <class F> std::optional<std::string> failureOf(F&& f) {
    try {
        f();
        return std::nullopt;
    } catch (const Error& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return std::string(kOutOfMemory);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

} // namespace korvex
