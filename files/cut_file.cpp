// Writing and reading cut files.
#include "files/cut_file.h"

#include "files/safe_file_writer.h"
#include "model/arith.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace korvex {

namespace {

// Five keys with ':', four blanks, five numbers, CR LF.
constexpr std::size_t kRecordMax = 5 * (2 + 1 + kNumberTextMax) + 4 + 2;

char* writeRecordLine(char* out, const TVertex& step) {
    bool first = true;
    for (const auto& f : kRecordFields) {
        if (!first)
            *out++ = ' ';
        first = false;
        for (char c : f.key)
            *out++ = c;
        *out++ = ':';
        out = writeNumberText(out, step.*f.field);
    }
    return out;
}

// Pascal-style Copy: 1-based start (before 1 counts as 1), count clipped at the end,
// zero or negative count gives nothing.
std::string_view copyText(std::string_view line, long start, long count) {
    if (start < 1)
        start = 1;
    const long size = static_cast<long>(line.size());
    if (count <= 0 || start > size)
        return {};
    return line.substr(static_cast<std::size_t>(start - 1),
                       static_cast<std::size_t>(std::min(count, size - start + 1)));
}

bool keyAt(std::string_view line, std::size_t i, std::string_view key) {
    if (line.size() - i < key.size())
        return false;
    for (std::size_t j = 0; j < key.size(); ++j)
        if (line[i + j] != key[j])
            return false;
    return true;
}

static_assert(kRecordFields[1].key[0] == 'X' && kRecordFields[2].key[0] == 'Y' &&
              kRecordFields[3].key[0] == 'X' && kRecordFields[4].key[0] == 'Y');

// 1-based positions of the first occurrence of each key after "T" (0 when missing). The scan
// stops only at the keys' first letters, which number texts never hold.
std::array<long, kRecordFields.size()> keyPositions(std::string_view line) {
    std::array<long, kRecordFields.size()> pos{};
    pos[0] = 1; // the line's leading 'T'
    std::size_t missing = kRecordFields.size() - 1;
    detail::forEachXorY(line.data(), line.size(), [&](std::size_t i) {
        for (std::size_t k = 1; k < kRecordFields.size(); ++k) {
            if (pos[k] == 0 && keyAt(line, i, kRecordFields[k].key)) {
                pos[k] = static_cast<long>(i) + 1;
                --missing;
            }
        }
        return missing > 0;
    });
    return pos;
}

// Each value runs from the second character after its key (the one right after the key,
// normally ':', is skipped) to two characters before the next key (the blank is dropped).
void readRecordLine(std::string_view line, TVertex& step) {
    const auto pos = keyPositions(line);
    for (std::size_t k = 0; k < kRecordFields.size(); ++k) {
        const long start = pos[k] + static_cast<long>(kRecordFields[k].key.size()) + 1;
        const long count = k + 1 < kRecordFields.size() ? pos[k + 1] - start - 1
                                                        : std::numeric_limits<long>::max();
        step.*kRecordFields[k].field = readNumber(copyText(line, start, count));
    }
}

// A record line too long to hold, read piece by piece with readRecordLine's result or error.
//
// In 0-based offsets readRecordLine cuts value k from begin = (offset of its key) + 3 ("T": 2;
// a key never found counts as position 0 and gives 2 as well) to end = (offset of key k + 1)
// - 1, exclusive, clipped to the line; the last value runs to the line's end, and a value whose
// next key never occurs is empty. So each value's bytes go to its NumberTextSummary as soon as
// they are known to lie in that range:
// - until its key is found a value is fed from offset 2; finding the key restarts it at the
//   key + 3, past every byte fed so far (a key is found when its second letter arrives);
// - a value's end is fixed when the next key is found; byte i can lie past it only if a key
//   starts at i + 1 or earlier, and every such key is known once byte i + 2 has arrived, so the
//   last two bytes seen are held back;
// - a value still open at the line's end whose next key never came reads as "" instead.
// Only the first occurrence of a key counts, as in keyPositions.
class LongRecordLine {
  public:
    void feed(std::string_view piece) {
        if (piece.empty())
            return;
        if (missing_ > 0) {
            if (size_ > 0)
                keyAt(size_ - 1, last_, piece.front());
            detail::forEachXorY(piece.data(), piece.size() - 1, [&](std::size_t i) {
                keyAt(size_ + i, piece[i], piece[i + 1]);
                return missing_ > 0;
            });
        }
        last_ = piece.back();
        const std::uint64_t total = size_ + piece.size();
        const std::uint64_t safe = total >= 2 ? total - 2 : 0;
        const std::string_view held(held_, static_cast<std::size_t>(size_ - fed_));
        feedValues(fed_, held.substr(0, static_cast<std::size_t>(std::min(safe, size_) - fed_)));
        if (safe > size_)
            feedValues(size_, piece.substr(0, static_cast<std::size_t>(safe - size_)));
        // Hold back [safe, total).
        char next[2];
        std::size_t n = 0;
        for (std::uint64_t i = safe; i < total; ++i)
            next[n++] = i < size_ ? held[static_cast<std::size_t>(i - fed_)]
                                  : piece[static_cast<std::size_t>(i - size_)];
        std::copy(next, next + n, held_);
        fed_ = safe;
        size_ = total;
    }

    // After the last piece: the values in record order, so the first bad one is the error.
    void read(TVertex& step) {
        feedValues(fed_, std::string_view(held_, static_cast<std::size_t>(size_ - fed_)));
        fed_ = size_;
        for (std::size_t k = 0; k < kRecordFields.size(); ++k) {
            const bool bounded = k + 1 == kRecordFields.size() || found_[k + 1];
            step.*kRecordFields[k].field =
                bounded ? values_[k].text.read() : readNumber(std::string_view());
        }
    }

  private:
    struct Value {
        NumberTextSummary text;
        std::uint64_t begin = 2;
        std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
    };

    // A two-letter key may start at `at`, holding `first` and `second`.
    void keyAt(std::uint64_t at, char first, char second) {
        for (std::size_t k = 1; k < kRecordFields.size(); ++k) {
            const std::string_view key = kRecordFields[k].key;
            if (!found_[k] && first == key[0] && second == key[1]) {
                found_[k] = true;
                --missing_;
                values_[k].text.clear();
                values_[k].begin = at + key.size() + 1;
                values_[k - 1].end = at - 1;
            }
        }
    }

    // The bytes starting at offset `at`, each to the values whose range holds it.
    void feedValues(std::uint64_t at, std::string_view bytes) {
        const std::uint64_t to = at + bytes.size();
        for (Value& v : values_) {
            const std::uint64_t lo = std::max(at, v.begin);
            const std::uint64_t hi = std::min(to, v.end);
            if (lo < hi)
                v.text.feed(bytes.substr(static_cast<std::size_t>(lo - at),
                                         static_cast<std::size_t>(hi - lo)));
        }
    }

    std::array<Value, kRecordFields.size()> values_;
    std::array<bool, kRecordFields.size()> found_{true}; // "T" leads the line
    std::size_t missing_ = kRecordFields.size() - 1;
    std::uint64_t size_ = 0; // bytes seen
    std::uint64_t fed_ = 0;  // bytes given to the values: size_ - 2 or fewer
    char held_[2] = {};      // bytes [fed_, size_)
    char last_ = 0;          // byte size_ - 1
};

// Out of line, so that the per-line loop of readCutLines stays small.
[[gnu::noinline]] void readLongRecordLine(LineReader& lines, std::string_view first,
                                          TVertex& step) {
    LongRecordLine record;
    record.feed(first);
    while (lines.lineContinues())
        record.feed(lines.readMore());
    record.read(step);
}

// The window's Open has always named only the bad number; the detailed words say where it is.
[[noreturn, gnu::noinline]] void throwAtLine(const Error& e, std::uint64_t number) {
    throw Error(e.message(),
                "line " + integerText(static_cast<std::int64_t>(number)) + ": " + e.detailed());
}

} // namespace

void appendRecordLine(std::string& out, const TVertex& step) {
    char buf[kRecordMax];
    out.append(buf, writeRecordLine(buf, step));
}

void writeCutFile(SafeFileWriter& file, const TVertexArray& toolpath) {
    for (const TVertex& step : toolpath) {
        char* begin = file.reserve(kRecordMax);
        char* end = writeRecordLine(begin, step);
        *end++ = '\r';
        *end++ = '\n';
        file.advance(static_cast<std::size_t>(end - begin));
    }
}

void writeCutFile(const std::string& path, const TVertexArray& toolpath) {
    SafeFileWriter file(path);
    writeCutFile(file, toolpath);
    file.commit();
}

TVertexArray readCutLines(LineReader& lines) {
    TVertexArray toolpath;
    // The shortest record that reads, "T:0 XG:0 YG:0 XD:0 YD:0" and a line end, is 24 bytes.
    toolpath.reserve(detail::reserveAhead(lines.sizeHint(), 24));
    std::uint64_t number = 0;
    while (!lines.atEnd()) {
        const std::string_view line = lines.readLine();
        ++number;
        if (line.empty() || line.front() != 'T')
            continue;
        TVertex& step = toolpath.emplace_back();
        try {
            if (lines.lineContinues()) [[unlikely]]
                readLongRecordLine(lines, line, step);
            else
                readRecordLine(line, step);
        } catch (const Error& e) {
            throwAtLine(e, number);
        }
    }
    return toolpath;
}

double totalTime(const TVertexArray& toolpath) {
    double sum = 0;
    for (const TVertex& step : toolpath)
        sum = fadd(sum, step.T);
    return sum;
}

double readCutFile(const std::string& path, TVertexArray& toolpath) {
    LineReader lines(path);
    TVertexArray read = readCutLines(lines); // the old toolpath stays until all of it is read
    const double total = totalTime(read);
    toolpath = std::move(read);
    return total;
}

std::string totalTimeMessage(double total) {
    return "Total time:  " + numberText(total) + "  sec";
}

} // namespace korvex
