// Strict TOML reading: positions, type names and the near-miss suggestion for unknown keys.
#include "files/toml_table.h"

#include "files/io_error.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

// Reads to end of file rather than trusting a reported size, so pipes work too. Text of exactly
// maxSize bytes is accepted; one byte more throws Error with the caller's tooLarge message.
std::string readTomlFile(const std::string& path, std::size_t maxSize, const char* tooLarge) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwIoError(errno, path);
    // Closes the descriptor on every way out, including the throws below. It is declared after the
    // check above, so it never holds a negative descriptor.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Opening a folder read-only succeeds on Linux, so it has to be caught here. A failed fstat is
    // passed over, and reading goes on.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        throwIoError(EISDIR, path);
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwIoError(errno, path);
        }
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each chunk, so an endless stream is stopped with at most one buffer beyond
        // maxSize held.
        if (text.size() > maxSize)
            throw Error(tooLarge);
    }
}

toml::table parseToml(std::string_view text, std::string_view source) {
    try {
        return toml::parse(text, source);
    } catch (const toml::parse_error& e) {
        // The parser's exception becomes the program's own Error, its text led by where the fault
        // begins.
        throw Error(tomlPosition(source, e.source().begin) + std::string(e.description()));
    }
}

std::string inQuotes(std::string_view text) {
    // Appended piece by piece: GCC 12 warns wrongly of overlapping copies in "\"" + string.
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string tomlPosition(std::string_view source, const toml::source_position& at) {
    // A table that toml++ makes for a dotted key has no position of its own.
    const auto line = std::max<std::int64_t>(at.line, 1);
    const auto column = std::max<std::int64_t>(at.column, 1);
    return std::string(source) + ":" + integerText(line) + ":" + integerText(column) + ": ";
}

const char* tomlTypeName(toml::node_type type) {
    switch (type) {
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a float";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::table:
        return "a table";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

// Levenshtein distance in bytes, keeping one row of the table: row[j] is the cost of turning the
// first i bytes of a into the first j of b. "ab" against "b" goes from row {0,1} to {1,1} to
// {2,1}, giving 1. If a is empty, the result is b's length.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before being overwritten, since the next column needs it as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace korvex
