// Writing and reading cut files.
#include "files/cut_file.h"

#include "files/safe_file_writer.h"
#include "model/arith.h"
#include "model/number_text.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// 1-based positions of the first occurrence of each key after "T" (0 when missing). The scan
// stops only at the keys' first letters, which number texts never hold.
std::array<long, kRecordFields.size()> keyPositions(std::string_view line) {
    std::array<long, kRecordFields.size()> pos{};
    pos[0] = 1; // the line's leading 'T'
    std::size_t missing = kRecordFields.size() - 1;
    auto visit = [&](std::size_t i) {
        for (std::size_t k = 1; k < kRecordFields.size(); ++k) {
            if (pos[k] == 0 && keyAt(line, i, kRecordFields[k].key)) {
                pos[k] = static_cast<long>(i) + 1;
                --missing;
            }
        }
    };
    static_assert(kRecordFields[1].key[0] == 'X' && kRecordFields[2].key[0] == 'Y' &&
                  kRecordFields[3].key[0] == 'X' && kRecordFields[4].key[0] == 'Y');
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi8('X');
    const __m128i y = _mm_set1_epi8('Y');
    for (; i + 16 <= line.size() && missing > 0; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, x), _mm_cmpeq_epi8(v, y))));
        for (; mask != 0 && missing > 0; mask &= mask - 1)
            visit(i + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
#endif
    for (; i < line.size() && missing > 0; ++i)
        if (line[i] == 'X' || line[i] == 'Y')
            visit(i);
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

} // namespace

void appendRecordLine(std::string& out, const TVertex& step) {
    char buf[kRecordMax];
    out.append(buf, writeRecordLine(buf, step));
}

void writeCutFile(const std::string& path, const TVertexArray& toolpath) {
    SafeFileWriter file(path);
    for (const TVertex& step : toolpath) {
        char* begin = file.reserve(kRecordMax);
        char* end = writeRecordLine(begin, step);
        *end++ = '\r';
        *end++ = '\n';
        file.advance(static_cast<std::size_t>(end - begin));
    }
    file.commit();
}

TVertexArray readCutLines(LineReader& lines) {
    TVertexArray steps;
    // The shortest record that reads, "T:0 XG:0 YG:0 XD:0 YD:0" and a line end, is 24 bytes.
    steps.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(lines.sizeHint() / 24 + 1, std::uint64_t{1} << 26)));
    while (!lines.atEnd()) {
        const std::string_view line = lines.readLine();
        if (line.empty() || line.front() != 'T')
            continue;
        readRecordLine(line, steps.emplace_back());
    }
    return steps;
}

double totalTime(const TVertexArray& toolpath) {
    double sum = 0;
    for (const TVertex& step : toolpath)
        sum = fadd(sum, step.T);
    return sum;
}

double readCutFile(const std::string& path, TVertexArray& toolpath) {
    LineReader lines(path);
    TVertexArray steps = readCutLines(lines);
    const double total = totalTime(steps);
    toolpath = std::move(steps);
    return total;
}

std::string totalTimeMessage(double total) {
    return "Total time:  " + numberText(total) + "  sec";
}

} // namespace korvex
