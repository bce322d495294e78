// Writing and reading cut files.
#include "files/cut_file.h"

#include "files/safe_file_writer.h"
#include "model/arith.h"
#include "model/number_text.h"

#include <algorithm>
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

// 1-based position of the first occurrence of `key`, 0 when missing.
long positionOf(std::string_view line, std::string_view key) {
    const auto at = line.find(key);
    return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

// Each value runs from the second character after its key (the one right after the key,
// normally ':', is skipped) to two characters before the next key (the blank is dropped).
void readRecordLine(std::string_view line, TVertex& step) {
    std::array<long, kRecordFields.size()> pos{};
    pos[0] = 1; // the line's leading 'T'
    for (std::size_t k = 1; k < kRecordFields.size(); ++k)
        pos[k] = positionOf(line, kRecordFields[k].key);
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
