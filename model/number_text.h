// How numbers become text and text becomes numbers, wherever the program does either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// Longest number text: "-0.0000dddddddddddddd" or "-d.ddddddddddddddE-308".
inline constexpr std::size_t kNumberTextMax = 24;

// General number format: 15 significant digits, '.' as decimal separator, E notation outside
// decimal exponents -5..14, "Nan", "+Inf", "-Inf". Writes at most kNumberTextMax characters
// and returns the end.
char* writeNumberText(char* out, double value);
std::string numberText(double value);

// Decimal digits, '-' in front when negative.
char* writeIntegerText(char* out, std::int64_t value);
std::string integerText(std::int64_t value);

// The regional thousands separator, as one character: read from the user's locale on first use
// and fixed for the rest of the run.
char thousandsSeparator();
// The rule that turns a locale's separator (in the locale's encoding) into one character.
char thousandsSeparatorFrom(std::string_view localeSeparator);

// Text to double; throws Error("\"text\" is an invalid float") when the text is not a number.
double readNumber(std::string_view text);
double readNumber(std::string_view text, char thousandsSep);

// Text to 32-bit integer (decimal, $/x/0x hex, % binary, & octal, wrapping to 32 bits);
// throws Error("\"text\" is an invalid integer").
std::int32_t readInteger(std::string_view text);

} // namespace korvex
