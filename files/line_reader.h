// Reads a text file line by line: LF, CR or CR LF end a line, Ctrl-Z ends the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvex {

namespace detail {

inline constexpr char kCtrlZ = 26;

// First LF, CR or Ctrl-Z in [p, end), or end.
inline const char* findLineStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i eof = _mm_set1_epi8(kCtrlZ);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                         _mm_cmpeq_epi8(v, eof));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r' && *p != kCtrlZ)
        ++p;
    return p;
}

} // namespace detail

class LineReader {
  public:
    // Opens a file for reading; throws the input/output error when it cannot.
    explicit LineReader(const std::string& path);
    // Reads lines from text held in memory (tests and fuzzing); the text must outlive the reader.
    static LineReader fromMemory(std::string_view text);
    static LineReader fromMemory(const char* text) { return fromMemory(std::string_view(text)); }
    static LineReader fromMemory(std::string&&) = delete; // would outlive its text

    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&&) = delete;
    LineReader(const LineReader&) = delete;
    ~LineReader();

    // True when no line is left: the data is used up or a Ctrl-Z was reached.
    bool atEnd() {
        if (cur_ != end_ && *cur_ != detail::kCtrlZ) [[likely]]
            return false;
        return atEndSlow();
    }

    // The next line without its line end, valid until the next call; empty once at the end.
    std::string_view readLine() {
        // Most lines lie whole in the buffer, ended by LF, or by CR with the next byte at hand.
        const char* stop = detail::findLineStop(cur_, end_);
        if (stop != end_ && stop + 1 != end_ && *stop != detail::kCtrlZ) [[likely]] {
            const std::string_view line(cur_, static_cast<std::size_t>(stop - cur_));
            cur_ = stop + (*stop == '\r' && stop[1] == '\n' ? 2 : 1);
            return line;
        }
        return readLineSlow();
    }
    // Size of the file in bytes (the text's length in memory), for reserving ahead.
    std::uint64_t sizeHint() const { return size_; }

  private:
    LineReader() = default;
    bool fill();
    bool atEndSlow();
    std::string_view readLineSlow();
    std::string_view finishLine(const char* stop);

    int fd_ = -1;
    std::string path_;
    std::vector<char> buffer_;
    const char* cur_ = nullptr;
    const char* end_ = nullptr;
    std::string carry_; // a line that spans buffer refills
    bool ended_ = false;
    std::uint64_t size_ = 0;
};

} // namespace korvex
