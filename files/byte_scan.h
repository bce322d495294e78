// Internal to files/: the byte scans and the reserve-ahead guess the readers share. Not an API.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvex::detail {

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

// Calls visit(i) for each index i of an 'X' or 'Y' in [0, size), in order, while it returns true.
template <class Visit> void forEachXorY(const char* data, std::size_t size, Visit visit) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi8('X');
    const __m128i y = _mm_set1_epi8('Y');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, x), _mm_cmpeq_epi8(v, y))));
        for (; mask != 0; mask &= mask - 1)
            if (!visit(i + static_cast<std::size_t>(__builtin_ctz(mask))))
                return;
    }
#endif
    for (; i < size; ++i)
        if ((data[i] == 'X' || data[i] == 'Y') && !visit(i))
            return;
}

// Steps to reserve for a file of `fileSize` bytes whose shortest record takes `shortestRecord`
// bytes: then the array never moves. Untouched capacity costs address space only; the cap keeps
// a huge file's guess within it.
inline std::size_t reserveAhead(std::uint64_t fileSize, std::uint64_t shortestRecord) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(fileSize / shortestRecord + 1, std::uint64_t{1} << 26));
}

} // namespace korvex::detail
