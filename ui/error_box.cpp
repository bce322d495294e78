// Error box text.
#include "ui/error_box.h"

namespace korvex {

std::string errorBoxText(const std::string& message) {
    std::string text = message;
    // The empty test comes first because back() on an empty string is undefined; an empty message
    // becomes ".".
    if (text.empty() || text.back() != '.')
        text += '.';
    text +=
        "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";
    return text;
}

} // namespace korvex
