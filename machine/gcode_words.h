// The words of a G-code line (a letter and its number), read the one way every reader of a
// program reads them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// A G-code number: a sign, digits and one point at most (no exponent, which no controller
// takes). Read with from_chars, which no locale changes.
std::optional<double> gcodeNumber(std::string_view s);

inline char gcodeUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// G and M codes in tenths, so that G38.2 and G92.1 compare exactly; -1 for one far past any.
int gcodeCode(double value);

// The code's text as written: "M3", "G38.2".
std::string gcodeCodeText(char letter, int tenths);

// What an M code that never moves the wire does, as a report names it ("a pause (M0)"): stops,
// the program's end, tool changes, coolant, motors, fans, the extruder's mode, reports, messages
// and waits. The heat codes (M3, M4, M5) are none of them: each reader takes those itself.
// nullopt for any other code.
std::optional<std::string> stillMCode(int mCodeTenths);

// A line without its Marlin checksum ("*71"), which frames the line and is none of its words.
std::string_view withoutChecksum(std::string_view text);

// The first M code of `text` in tenths (a profile's heat line); -1 for none, or for a text that
// is no G-code words.
int firstMCode(std::string_view text);

// Marlin's commands whose argument is free text (a message, a file name), not words; the code
// in tenths.
bool takesFreeText(int mCodeTenths);

// A line's words sorted by what they are: its codes, the four axes of a profile, the rest.
struct LineWords {
    std::vector<int> g, m;                     // in tenths
    std::array<std::optional<double>, 4> axis; // by the axis letters asked for, in their order
    std::optional<double> f, p, s, r, l, i, j, k;
    bool o = false;              // Marlin's O, the power word M3 takes beside S
    bool tool = false;           // a T word
    std::optional<char> unknown; // the first letter that is none of these (N is the line's number)
};

// The words of `text` (its checksum left out) by readGcodeWords's rules, for a machine whose
// four axis letters are `axes`.
LineWords lineWords(std::string_view text, const std::array<char, 4>& axes,
                    const std::string& prefix);

// Calls onWord(letter, value) for each word of `text` in order, the letter in upper case. A
// grbl system command ($H, $X, ...) has no words, and the words end at an M code that takes
// free text. Throws Error("PREFIX: \"x\" is not a number") for a word that is not one.
template <class OnWord>
void readGcodeWords(std::string_view text, const std::string& prefix, OnWord&& onWord);

namespace detail {
inline bool isWordBlank(char c) {
    return c == ' ' || c == '\t';
}
inline bool isWordLetter(char c) {
    const char u = gcodeUpper(c);
    return u >= 'A' && u <= 'Z';
}
[[noreturn]] void throwNotANumber(const std::string& prefix, std::string_view value, char letter);
} // namespace detail

template <class OnWord>
void readGcodeWords(std::string_view text, const std::string& prefix, OnWord&& onWord) {
    using detail::isWordBlank;
    using detail::isWordLetter;
    if (!text.empty() && text.front() == '$')
        return;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (isWordBlank(text[i])) {
            ++i;
            continue;
        }
        const char letter = gcodeUpper(text[i]);
        if (isWordLetter(text[i])) {
            ++i;
            while (i < n && isWordBlank(text[i]))
                ++i;
        }
        const std::size_t start = i;
        while (i < n && !isWordBlank(text[i]) && !isWordLetter(text[i]))
            ++i;
        const std::string_view value = text.substr(start, i - start);
        const std::optional<double> v = gcodeNumber(value);
        if (!v)
            detail::throwNotANumber(prefix, value, letter);
        onWord(letter, *v);
        if (letter == 'M' && takesFreeText(gcodeCode(*v)))
            return;
    }
}

} // namespace korvex
