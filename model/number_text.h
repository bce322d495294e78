// How numbers become text and text becomes numbers, wherever the program does either.
#pragma once

#include <cstdint>
#include <optional>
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

// Fixed-point format, for controllers that take no E notation: `value` (finite) rounded to
// `decimals` places (0..kFixedDecimalsMax; nearest, an exact tie to even), '.' as decimal
// separator, no trailing zeros, no trailing '.', never "-0". Writes at most kFixedTextMax
// characters and returns the end.
inline constexpr int kFixedDecimalsMax = 20;
inline constexpr std::size_t kFixedTextMax = 1 + 309 + 1 + kFixedDecimalsMax;
char* writeFixedText(char* out, double value, int decimals);
std::string fixedText(double value, int decimals);
// The number that the fixed-point text of `value` reads back as: what a reader of the text
// computes with.
double fixedValue(double value, int decimals);

// Decimal digits, '-' in front when negative.
char* writeIntegerText(char* out, std::int64_t value);
std::string integerText(std::int64_t value);

// The regional thousands separator, as one character: read from the user's locale on first use
// and fixed for the rest of the run.
char thousandsSeparator();
// The rule that turns a locale's separator (in the locale's encoding) into one character.
char thousandsSeparatorFrom(std::string_view localeSeparator);

// A decimal number exactly as controllers and programs write it ("-12.5", "+3", ".5", "1e3"),
// with nothing around it; none for any other text. Unlike readNumber, no regional separator and
// no blanks: a controller's report or a G-code word is either that or broken.
std::optional<double> decimalNumber(std::string_view text);

// Text to double; throws Error("\"text\" is an invalid float") when the text is not a number.
double readNumber(std::string_view text);
double readNumber(std::string_view text, char thousandsSep);

// readNumber for a text that arrives in pieces, such as a value inside a line too long to hold.
// It keeps only what the rules look at: the start of the text for the message, whether the
// thousands separator occurred, and the text without its outer controls while it is short
// enough to be a number. read() then gives exactly what readNumber gives for the whole text.
class NumberTextSummary {
  public:
    NumberTextSummary() : NumberTextSummary(thousandsSeparator()) {}
    explicit NumberTextSummary(char thousandsSep) : sep_(thousandsSep) {}

    void feed(std::string_view piece);
    // Forgets everything fed, as if nothing had been.
    void clear();
    // The value, or the same Error readNumber throws for the whole text.
    double read() const;

  private:
    void addToCore(std::string_view bytes, std::uint64_t size);

    char sep_;
    std::uint64_t size_ = 0;
    std::string head_; // the start that a message quotes
    bool sawSeparator_ = false;
    bool started_ = false; // a character above blank occurred
    // From the first to the last character above blank; kept while it can still be a number.
    std::uint64_t coreSize_ = 0;
    std::string core_;
    // Blanks and controls after the last character above blank: they join the core only if
    // another character follows.
    std::uint64_t tailSize_ = 0;
    std::string tail_;
};

// Text to 32-bit integer (decimal, $/x/0x hex, % binary, & octal, wrapping to 32 bits);
// throws Error("\"text\" is an invalid integer").
std::int32_t readInteger(std::string_view text);

} // namespace korvex
