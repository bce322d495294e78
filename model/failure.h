// Runs a step and turns whatever it throws into the message the operator sees: the one place
// where the window, korvex-cli and the tests catch a command's failure.
#pragma once

#include "model/error.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace korvex {

inline constexpr const char* kOutOfMemory = "Out of memory";

// Which of an error's wordings an edge shows (see Error).
enum class Wording { Original, Detailed };

// The message of whatever `f` throws, or nothing when it completes. Our own errors carry the
// exact message; anything else from the standard library must not end the program either.
template <class F>
std::optional<std::string> failureOf(F&& f, Wording wording = Wording::Original) {
    try {
        f();
        return std::nullopt;
    } catch (const Error& e) {
        return wording == Wording::Original ? e.message() : e.detailed();
    } catch (const std::bad_alloc&) {
        return std::string(kOutOfMemory);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

// The failure in the detailed words, for korvex-cli and the dialogs newer than the window's
// original commands.
template <class F> std::optional<std::string> detailedFailureOf(F&& f) {
    return failureOf(std::forward<F>(f), Wording::Detailed);
}

// Runs `f` and returns what it returns; whatever it throws comes out as an Error with the
// fields of `place` that it leaves empty filled in (a step on one of several files names the
// file), its reason as it was.
template <class F> decltype(auto) withPlace(const Place& place, F&& f) {
    try {
        return f();
    } catch (Error& e) {
        e.withPlace(place);
        throw;
    } catch (const std::bad_alloc&) {
        throw Error(place, kOutOfMemory);
    } catch (const std::exception& e) {
        throw Error(place, e.what());
    }
}

} // namespace korvex
