// Strict TOML reading: positions, type names and the near-miss suggestion for unknown keys.
#include "files/toml_table.h"

#include "files/io_error.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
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

namespace {

// How deep the text nests its tables and arrays, measured before toml++ sees it: toml++ walks
// and frees the tree it builds by recursion, one call per level, and a dotted key of 50,000
// parts (100 KB) overflows the stack. It counts the levels as written: each part of a dotted
// key, of a [table] header and of a key in an inline table, the table of each [[array]]
// element, and each array and inline table. Strings and comments are skipped, so a dot in
// them counts for nothing. Text that is no TOML is counted as the nearest TOML it resembles;
// toml++ refuses it afterwards.
class NestingScan {
  public:
    NestingScan(std::string_view text, std::string_view source) : text_(text), source_(source) {}

    void run() {
        if (text_.starts_with("\xEF\xBB\xBF"))
            at_ = 3;
        frames_.push_back({Frame::Top, 0});
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                newLine();
                // A statement ends at its line's end; what is open in brackets runs on.
                if (frames_.size() == 1)
                    frames_.back() = {Frame::Top, headerDepth_};
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++at_;
            } else if (c == '#') {
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
            } else if (frames_.back().kind != Frame::Array && !frames_.back().inValue) {
                key(c);
            } else {
                value(c);
            }
        }
    }

  private:
    struct Frame {
        enum Kind { Top, Array, InlineTable } kind;
        int depth;        // of the table keys go into, or of the array itself
        int keyParts = 0; // of the key being read, or read before the '=' of the value
        bool inValue = false;
    };

    void newLine() {
        ++at_;
        ++line_;
        lineStart_ = at_;
    }

    void key(char c) {
        Frame& f = frames_.back();
        switch (c) {
        case '[':
            if (f.kind == Frame::Top && f.keyParts == 0)
                header();
            else
                value(c);
            return;
        case '{':
            value(c);
            return;
        case '.':
            ++at_;
            return;
        case '=':
            f.inValue = true;
            ++at_;
            return;
        case ',':
            f.keyParts = 0;
            ++at_;
            return;
        case '}':
            close(Frame::InlineTable);
            return;
        case ']':
            ++at_;
            return;
        default:
            break;
        }
        ++f.keyParts;
        check(f.depth + f.keyParts);
        if (c == '"' || c == '\'')
            skipString();
        else
            skipBare(false);
    }

    // [a.b.c] and [[a.b.c]]: the keys after it go into a table that deep.
    void header() {
        ++at_;
        const bool array = at_ < text_.size() && text_[at_] == '[';
        if (array)
            ++at_;
        int depth = array ? 1 : 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n' || c == ']' || c == '#')
                break;
            if (c == '"' || c == '\'') {
                check(++depth);
                skipString();
            } else if (const std::size_t end = bareEnd(false); end > at_) {
                check(++depth);
                at_ = end;
            } else {
                ++at_; // blanks, dots, and what toml++ refuses in a header
            }
        }
        while (at_ < text_.size() && text_[at_] == ']')
            ++at_;
        headerDepth_ = depth;
        frames_.back() = {Frame::Top, headerDepth_};
    }

    void value(char c) {
        Frame& f = frames_.back();
        const int depth = f.kind == Frame::Array ? f.depth + 1 : f.depth + f.keyParts;
        switch (c) {
        case '[':
        case '{':
            check(depth);
            ++at_;
            frames_.push_back({c == '[' ? Frame::Array : Frame::InlineTable, depth});
            return;
        case ']':
            close(Frame::Array);
            return;
        case '}':
            close(Frame::InlineTable);
            return;
        case ',':
            if (f.kind == Frame::InlineTable)
                f = {Frame::InlineTable, f.depth};
            ++at_;
            return;
        case '=':
            ++at_;
            return;
        default:
            break;
        }
        check(depth);
        if (c == '"' || c == '\'')
            skipString();
        else
            skipBare(true);
    }

    // Only the bracket that opened it closes a frame: counting too deep is the safe side.
    void close(Frame::Kind kind) {
        ++at_;
        if (frames_.size() > 1 && frames_.back().kind == kind)
            frames_.pop_back();
    }

    // A bare key part, or a number, date, boolean or word of a value (dots and all).
    std::size_t bareEnd(bool inValue) const {
        std::size_t i = at_;
        for (; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == '"' ||
                c == '\'' || c == '=' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}' ||
                (c == '.' && !inValue))
                break;
        }
        return i;
    }

    void skipBare(bool inValue) { at_ = bareEnd(inValue); }

    // A string of any of the four kinds, up to its closing quotes. A one-line string that
    // meets its line's end stops there, as toml++ refuses it there.
    void skipString() {
        const char quote = text_[at_];
        const bool basic = quote == '"';
        const bool multiLine = quotes(at_) >= 3;
        at_ += multiLine ? 3 : 1;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                if (!multiLine)
                    return;
                newLine();
            } else if (basic && c == '\\') {
                ++at_;
                if (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
            } else if (c != quote) {
                ++at_;
            } else if (!multiLine) {
                ++at_;
                return;
            } else if (const std::size_t n = quotes(at_); n >= 3) {
                // Up to two quotes may end the text just before the closing three.
                at_ += std::min<std::size_t>(n, 5);
                return;
            } else {
                at_ += n;
            }
        }
    }

    // The run of the same quote at `i`, counted up to 6: no string's quotes need more, and a
    // long run is not counted again for every string it starts.
    std::size_t quotes(std::size_t i) const {
        std::size_t n = 0;
        while (n < 6 && i + n < text_.size() && text_[i + n] == text_[i])
            ++n;
        return n;
    }

    void check(int depth) {
        if (depth <= kMaxTomlDepth)
            return;
        // Columns count characters, as toml++'s do: UTF-8 continuation bytes are no column.
        std::int64_t column = 1;
        for (std::size_t i = lineStart_; i < at_; ++i)
            column += (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80;
        throw Error(
            tomlPlace(source_, toml::source_position{static_cast<toml::source_index>(line_),
                                                     static_cast<toml::source_index>(column)}),
            "tables, keys and arrays nest more than " + integerText(kMaxTomlDepth) + " deep");
    }

    std::string_view text_;
    std::string_view source_;
    std::size_t at_ = 0;
    std::int64_t line_ = 1;
    std::size_t lineStart_ = 0;
    int headerDepth_ = 0;
    std::vector<Frame> frames_;
};

} // namespace

toml::table parseToml(std::string_view text, std::string_view source) {
    NestingScan(text, source).run();
    try {
        return toml::parse(text, source);
    } catch (const toml::parse_error& e) {
        throw Error(tomlPlace(source, e.source().begin), std::string(e.description()));
    }
}

// The shortest text of a large whole number is its digits, which TOML reads as an integer.
std::string tomlNumber(double value) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    std::string text(buf, end);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string tomlString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(1, '"');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string inQuotes(std::string_view text) {
    // Appended piece by piece: GCC 12 warns wrongly of overlapping copies in "\"" + string.
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

Place tomlPlace(std::string_view source, const toml::source_position& at) {
    // A table that toml++ makes for a dotted key has no position of its own.
    Place place;
    place.file = source;
    place.line = std::max<std::int64_t>(at.line, 1);
    place.column = std::max<std::int64_t>(at.column, 1);
    return place;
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
