// Marlin's line numbers, checksums, resend requests and M114 positions.
#include "machine/marlin_reports.h"

#include "model/number_text.h"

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

std::optional<std::int64_t> marlinResend(std::string_view line) {
    std::string_view rest;
    if (line.starts_with("Resend:"))
        rest = line.substr(7);
    else if (line.starts_with("rs N"))
        rest = line.substr(4);
    else
        return std::nullopt;
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    const auto value = decimalNumber(rest.substr(0, digits));
    if (digits == 0 || !value)
        return std::nullopt;
    return static_cast<std::int64_t>(*value);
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
