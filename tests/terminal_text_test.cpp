// korvex-cli's escaping of outside text before it reaches the terminal.
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

namespace korvex::cli {
namespace {

using namespace std::string_view_literals;

// Pairs inputs with the exact text terminalSafe() must return. The expected column shows the
// format: an escaped byte becomes a backslash, an x and two upper-case hex digits, so ESC (0x1B)
// comes out as the four characters \x1B, while well-formed printable UTF-8 passes byte for byte.
// Many rows sit just inside or outside a valid range, where a decoder's comparisons are easily off
// by one.
TEST(TerminalSafe, escapes_controls_c1_and_broken_utf8_table) {
    struct Case {
        const char* name;
        // The sv suffix takes the length from the literal. A conversion from const char* would
        // stop at the first NUL and turn the row with a\0b into "a".
        std::string_view text;
        std::string_view safe;
    };
    // Malformed sequences are escaped byte by byte and end where the first unfitting byte stands:
    // E2 82 followed by A gives \xE2\x82A, so the letter survives. Literals such as "\x9b" "2J"
    // are split because the 2 would otherwise be read as one more hex digit.
    const Case cases[] = {
        {"empty", ""sv, ""sv},
        {"plain message", "File not found"sv, "File not found"sv},
        {"printable ASCII edges", " ~"sv, " ~"sv},
        {"backslash passes", "C:\\x1B"sv, "C:\\x1B"sv},
        {"terminal title sequence", "\x1b]0;pwned\x07"sv, "\\x1B]0;pwned\\x07"sv},
        {"NUL inside", "a\0b"sv, "a\\x00b"sv},
        {"tab and line ends", "\t\r\n"sv, "\\x09\\x0D\\x0A"sv},
        {"last C0 and DEL", "\x1f\x7f"sv, "\\x1F\\x7F"sv},
        {"two-byte letter", "caf\xc3\xa9"sv, "caf\xc3\xa9"sv},
        {"no-break space after C1", "\xc2\xa0"sv, "\xc2\xa0"sv},
        {"three-byte euro", "\xe2\x82\xac"sv, "\xe2\x82\xac"sv},
        {"last BMP code point", "\xef\xbf\xbf"sv, "\xef\xbf\xbf"sv},
        {"four-byte clef", "\xf0\x9d\x84\x9e"sv, "\xf0\x9d\x84\x9e"sv},
        {"last code point", "\xf4\x8f\xbf\xbf"sv, "\xf4\x8f\xbf\xbf"sv},
        {"first C1 control", "\xc2\x80"sv, "\\xC2\\x80"sv},
        {"C1 CSI",
         "a\xc2\x9b"
         "2J"sv,
         "a\\xC2\\x9B2J"sv},
        {"last C1 control", "\xc2\x9f"sv, "\\xC2\\x9F"sv},
        {"raw 8-bit CSI",
         "\x9b"
         "2J"sv,
         "\\x9B2J"sv},
        {"lone continuation byte", "\x80"sv, "\\x80"sv},
        {"overlong slash", "\xc0\xaf"sv, "\\xC0\\xAF"sv},
        {"overlong C1 lead", "\xc1\xbf"sv, "\\xC1\\xBF"sv},
        {"overlong three-byte", "\xe0\x80\xaf"sv, "\\xE0\\x80\\xAF"sv},
        {"overlong four-byte", "\xf0\x80\x80\xaf"sv, "\\xF0\\x80\\x80\\xAF"sv},
        {"surrogate", "\xed\xa0\x80"sv, "\\xED\\xA0\\x80"sv},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80"sv, "\\xF4\\x90\\x80\\x80"sv},
        {"lead bytes never used", "\xf5\xfe\xff"sv, "\\xF5\\xFE\\xFF"sv},
        {"sequence cut at the end", "ok\xe2\x82"sv, "ok\\xE2\\x82"sv},
        {"sequence cut by ASCII",
         "\xe2\x82"
         "A"sv,
         "\\xE2\\x82A"sv},
        {"sequence cut by ESC", "\xf0\x9d\x1b["sv, "\\xF0\\x9D\\x1B["sv},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminalSafe(c.text), c.safe);
    }
}

// Whatever comes in, what goes out holds no byte a terminal acts on: escaping it again
// changes nothing, and no C0 control or DEL is left.
TEST(TerminalSafe, output_of_every_byte_pair_is_already_safe) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char pair[] = {static_cast<char>(first), static_cast<char>(second)};
            // The length is given because pair has no terminator and may itself hold NUL bytes.
            const std::string safe = terminalSafe(std::string_view(pair, 2));
            SCOPED_TRACE(testing::Message() << first << " " << second);
            ASSERT_EQ(terminalSafe(safe), safe);
            for (char ch : safe) {
                // Where char is signed, bytes from 0x80 up are negative and would fail the
                // comparison with 0x20.
                const auto b = static_cast<unsigned char>(ch);
                ASSERT_TRUE(b >= 0x20 && b != 0x7F);
            }
        }
    }
}

} // namespace
} // namespace korvex::cli
