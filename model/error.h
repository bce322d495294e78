// The one exception type of the core: a command stops with this message.
#pragma once

#include <stdexcept>
#include <string>

namespace korvex {

// The message may hold any bytes of a malformed file, NUL included, so read it with message().
class Error : public std::runtime_error {
  public:
    explicit Error(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }

  private:
    std::string message_;
};

} // namespace korvex
