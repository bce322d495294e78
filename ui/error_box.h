// The text of the error box through which every command's error reaches the operator.
#pragma once

#include <string>

namespace korvex {

// The message with "." appended unless it ends with one, an empty line, then the two choices;
// line breaks are CR LF.
std::string errorBoxText(const std::string& message);

} // namespace korvex
