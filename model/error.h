// The one exception type of the core: a command stops with this message.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvex {

// The message may hold any bytes of a malformed file, NUL included, so read it with message().
// Some errors can say more than the words the window's original commands have always shown
// (a folder read as a file, the line of a cut file's bad number): those commands keep message(),
// korvex-cli and the later dialogs show detailed().
class Error : public std::runtime_error {
  public:
    explicit Error(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}
    Error(std::string message, std::string detailed) : Error(std::move(message)) {
        if (detailed != message_)
            detailed_ = std::move(detailed);
    }
    const std::string& message() const noexcept { return message_; }
    const std::string& detailed() const noexcept { return detailed_ ? *detailed_ : message_; }

    // The same error with `prefix` (a file's or a part's name) before both wordings.
    Error prefixed(std::string_view prefix) const {
        std::string message(prefix);
        message += message_;
        if (!detailed_)
            return Error(std::move(message));
        std::string detailed(prefix);
        detailed += *detailed_;
        return Error(std::move(message), std::move(detailed));
    }

  private:
    std::string message_;
    std::optional<std::string> detailed_;
};

} // namespace korvex
