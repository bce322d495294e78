// Marlin's line numbers, checksums, resend requests and M114 positions.
#include "machine/marlin_reports.h"

#include "model/number_text.h"

#include <charconv>

namespace korvex {

int marlinChecksum(std::string_view text) {
    int sum = 0;
    for (const char c : text)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

std::string marlinNumberedLine(std::int64_t number, std::string_view line) {
    std::string text = "N" + integerText(number) + " " + std::string(line);
    return text + "*" + integerText(marlinChecksum(text));
}

bool marlinResendRequest(std::string_view line) {
    return line.starts_with("Resend:") || line.starts_with("rs N");
}

std::optional<std::int64_t> marlinResend(std::string_view line) {
    if (!marlinResendRequest(line))
        return std::nullopt;
    std::string_view rest = line.substr(line.starts_with("rs N") ? 4 : 7);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    // Read as a whole number, never through a double: twenty digits are beyond any line's
    // number and beyond the range a conversion may take.
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + digits, value);
    if (digits == 0 || ec != std::errc() || end != rest.data() + digits)
        return std::nullopt;
    return value;
}

bool readMarlinPosition(std::string_view line, const std::array<char, 4>& axes,
                        ControllerStatus& status) {
    line = line.substr(0, line.find("Count"));
    std::array<double, 4> at{};
    for (std::size_t a = 0; a < axes.size(); ++a) {
        const std::string key = std::string(1, axes[a]) + ":";
        std::size_t from = 0;
        // The key at the start of a word, not inside another ("EX:").
        for (;;) {
            from = line.find(key, from);
            if (from == std::string_view::npos)
                return false;
            if (from == 0 || line[from - 1] == ' ')
                break;
            ++from;
        }
        const std::size_t start = from + key.size();
        const std::size_t end = line.find(' ', start);
        const auto value = decimalNumber(line.substr(start, end - start));
        if (!value)
            return false;
        at[a] = *value;
    }
    status.machine = status.work = at;
    status.hasPosition = true;
    return true;
}

} // namespace korvex
