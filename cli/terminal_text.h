// Text from outside (file contents, file names) made harmless to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace korvex::cli {

// `text` with every byte a terminal could act on written as a visible "\xNN" (two upper-case
// hex digits): C0 controls and DEL, the C1 controls U+0080 to U+009F byte by byte, and every
// byte that is not part of valid UTF-8 (a terminal in an 8-bit mode takes a lone 0x9B as CSI).
// Valid UTF-8 otherwise passes through unchanged.
std::string terminalSafe(std::string_view text);

} // namespace korvex::cli
