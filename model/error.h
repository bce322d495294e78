// The one exception type of the core: why a command stopped, and where, as fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace korvex {

// Where a failure happened. Each layer that knows a part of it fills that part in on the way
// out; a field left empty is not known there.
struct Place {
    std::string file{};                   // as the user named it
    std::optional<std::int64_t> line{};   // from 1
    std::optional<std::int64_t> column{}; // from 1, only with a line
    bool fileOfPart = false;              // the file is one the part reads (its profile), named
                                          // after the part: "Part 1: root.dat: ..."
    std::string side{};                   // of a job cut on each side: "Left side"
    std::optional<std::size_t> part{};    // the part's index in its job, from 0
    std::string partTitle{};              // how messages name it: "Part 2 \"outer\""
    std::optional<std::size_t> slot{};    // the slot's index in its part, from 0
    std::string stage{};                  // the step of planning: "The root core"
    std::optional<std::int64_t> step{};   // of a toolpath, from 1
    std::string field{};   // a window's entry at fault, as it is labelled: "Jog feed"
    std::string key{};     // the key at fault, within its part or slot: "root.chord"
    bool keyOpens = false; // the reason reads after the quoted key: "\"span\" must ..."

    bool empty() const {
        return file.empty() && !line && side.empty() && !part && partTitle.empty() && !slot &&
               stage.empty() && !step && field.empty() && key.empty();
    }
    // Each field of `outer` that this one leaves empty, taken from it.
    void fillFrom(const Place& outer);
};

// "FILE:LINE:COLUMN: Left side: Part 2 \"outer\": slot 1: The root core: Step 3: \"key\" ": the
// place as the core's own words have always begun a message.
std::string placeText(const Place& place);

// The reason may hold any bytes of a malformed file, NUL included, so read it with message().
// Some errors can say more than the words the window's original commands have always shown
// (a folder read as a file, the line of a cut file's bad number): those commands keep message(),
// korvex-cli and the later dialogs show detailed().
class Error : public std::runtime_error {
  public:
    explicit Error(std::string reason) : Error(Place{}, std::move(reason)) {}
    Error(std::string reason, std::string detailedReason)
        : Error(Place{}, std::move(reason), std::move(detailedReason)) {}
    Error(Place place, std::string reason) : std::runtime_error(""), place_(std::move(place)) {
        reason_ = std::move(reason);
        render();
    }
    Error(Place place, std::string reason, std::string detailedReason)
        : Error(std::move(place), std::move(reason)) {
        if (detailedReason != reason_)
            detailedReason_ = std::move(detailedReason);
        render();
    }

    const char* what() const noexcept override { return message_.c_str(); }

    // The place and the reason in the original words, and in the fuller ones.
    const std::string& message() const noexcept { return message_; }
    const std::string& detailed() const noexcept { return detailed_ ? *detailed_ : message_; }

    const Place& place() const noexcept { return place_; }
    // The words without the place.
    const std::string& reason() const noexcept { return reason_; }
    const std::string& detailedReason() const noexcept {
        return detailedReason_ ? *detailedReason_ : reason_;
    }

    // Fills in what `outer` knows and this error does not; the reason stays as it is.
    Error& withPlace(const Place& outer) {
        place_.fillFrom(outer);
        render();
        return *this;
    }
    // The place as `change` leaves it, for a layer that knows more of a field already set.
    template <class F> Error& changePlace(F&& change) {
        change(place_);
        render();
        return *this;
    }

  private:
    void render();

    Place place_;
    std::string reason_;
    std::optional<std::string> detailedReason_;
    std::string message_;
    std::optional<std::string> detailed_;
};

// The failure as a form shows it, `label` naming the field at fault as the form labels it:
// `Part 2 "outer": Slot 1: Width (mm): must be above 0, not -3`. With no label, detailed().
std::string formText(const Error& error, std::string_view label);

} // namespace korvex
