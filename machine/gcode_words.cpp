// The words of a G-code line: numbers, codes and the commands that take free text.
#include "machine/gcode_words.h"

#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <system_error>

namespace korvex {

std::optional<double> gcodeNumber(std::string_view s) {
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no leading '+'. A second sign, as
    // in "+-3", then fails the loop below.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Letting only digits and points through refuses "1e5", "inf" and "nan", which from_chars
    // would read.
    std::size_t digits = 0, points = 0;
    for (const char c : s) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    // "5." and ".5" pass; an empty text, a lone sign, "." and "1.2.3" do not.
    if (digits == 0 || points > 1)
        return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number too large for a double ends here as well, through from_chars's range error.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return negative ? -v : v;
}

int gcodeCode(double v) {
    // Rounds rather than truncates, since 38.2 has no exact double and its product with 10 could
    // fall just short of 382. The bound keeps the result well inside an int.
    return std::abs(v) < 1e6 ? static_cast<int>(std::lround(v * 10)) : -1;
}

std::string gcodeCodeText(char letter, int tenths) {
    std::string t(1, letter);
    t += integerText(tenths / 10);
    // 382 gives "G38.2", while 30 has no remainder and gives plain "M3". `tenths` must not be
    // negative, as the remainder is added to '0' to make a digit.
    if (tenths % 10 != 0) {
        t += '.';
        t += static_cast<char>('0' + tenths % 10);
    }
    return t;
}

std::optional<std::string> stillMCode(int m) {
    // The cases are in tenths: 20 is M2 and 300 is M30.
    switch (m) {
    case 0:
    case 10:
        return "a pause (" + gcodeCodeText('M', m) + ")";
    case 20:
    case 300:
        return "the program's end (" + gcodeCodeText('M', m) + ")";
    case 60:
        return "a tool change (M6)";
    case 70:
    case 80:
    case 90:
        return "coolant (" + gcodeCodeText('M', m) + ")";
    case 170:
    case 180:
    case 840:
        return "motors on or off (" + gcodeCodeText('M', m) + ")";
    case 1060:
    case 1070:
        return "a fan (" + gcodeCodeText('M', m) + ")";
    case 820:
    case 830:
        return "the extruder's mode (" + gcodeCodeText('M', m) + ")";
    case 1140:
        return "a position report (M114)";
    case 1540:
        return "position reports (M154)";
    case 1170:
    case 1180:
        return "a message (" + gcodeCodeText('M', m) + ")";
    case 4000:
        return "a wait for the moves (M400)";
    default:
        return std::nullopt;
    }
}

std::string_view withoutChecksum(std::string_view text) {
    // With no '*', find returns npos and the whole text is kept.
    return text.substr(0, std::min(text.size(), text.find('*')));
}

int firstMCode(std::string_view text) {
    int code = -1;
    try {
        readGcodeWords(text, "", [&](char letter, double v) {
            if (letter == 'M' && code < 0)
                code = gcodeCode(v);
        });
    } catch (const Error&) {
        // One unreadable word discards a code already found: "M3 S" gives -1, not 30.
        return -1;
    }
    return code;
}

// readGcodeWords stops after these codes, so a message such as "M117 Hello" is not parsed as words
// and cannot throw.
bool takesFreeText(int mCode) {
    switch (mCode) {
    case 230:  // M23 select a file
    case 280:  // M28 start writing a file
    case 320:  // M32 select and start a file
    case 1170: // M117 display a message
    case 1180: // M118 echo a message
    case 9280: // M928 start logging
        return true;
    default:
        return false;
    }
}

namespace detail {
void throwNotANumber(const std::string& prefix, std::string_view value, char letter) {
    // An empty value means a letter with no number after it, so the letter is quoted instead: "G1
    // X" reports "X".
    throw Error(prefix + ": \"" +
                std::string(value.empty() ? std::string_view(&letter, 1) : value) +
                "\" is not a number");
}
} // namespace detail

LineWords lineWords(std::string_view text, const std::array<char, 4>& axes,
                    const std::string& prefix) {
    LineWords w;
    // The checksum has to go first, or "X3*71" would yield the value "3*71" and throw.
    readGcodeWords(withoutChecksum(text), prefix, [&](char letter, double v) {
        // The profile's axes are matched before the fixed letters, so an axis letter that also
        // appears below counts as the axis. Of a repeated axis word the last value stays, whereas
        // G and M codes are all kept in order.
        for (std::size_t a = 0; a < 4; ++a)
            if (letter == gcodeUpper(axes[a])) {
                w.axis[a] = v;
                return;
            }
        switch (letter) {
        case 'G':
            w.g.push_back(gcodeCode(v));
            return;
        case 'M':
            w.m.push_back(gcodeCode(v));
            return;
        case 'F':
            w.f = v;
            return;
        case 'P':
            w.p = v;
            return;
        case 'S':
            w.s = v;
            return;
        case 'R':
            w.r = v;
            return;
        case 'L':
            w.l = v;
            return;
        case 'I':
            w.i = v;
            return;
        case 'J':
            w.j = v;
            return;
        case 'K':
            w.k = v;
            return;
        case 'O':
            w.o = true;
            return;
        case 'T':
            w.tool = true;
            return;
        // Accepted without being stored, so that a line number is not reported as unknown.
        case 'N':
            return;
        default:
            // Keeps the first such letter only. A number with no letter before it lands here too,
            // under its own first character.
            if (!w.unknown)
                w.unknown = letter;
        }
    });
    return w;
}

} // namespace korvex
