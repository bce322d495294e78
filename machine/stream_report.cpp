// The stream's texts for both edges.
#include "machine/stream_report.h"

#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvex {

// Words a stream's times and counts for the operator: progressText passes both its times through
// durationText, which lifts negatives to zero and rounds before splitting, so 59.6 reads 1:00 and
// not 0:60.
std::string durationText(double seconds) {
    const auto total = static_cast<std::int64_t>(std::llround(std::max(0.0, seconds)));
    const std::int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
    auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + integerText(v); };
    return h > 0 ? integerText(h) + ":" + two(m) + ":" + two(s) : integerText(m) + ":" + two(s);
}

std::string progressText(const StreamProgress& p) {
    const auto total = static_cast<std::int64_t>(p.total);
    // The division drops the fraction, so 309 of 310 reads 99 %; a total of zero would otherwise
    // divide by zero.
    const std::int64_t percent =
        total == 0 ? 0 : static_cast<std::int64_t>(p.acknowledged) * 100 / total;
    return "Sent " + integerText(static_cast<std::int64_t>(p.sent)) + "/" + integerText(total) +
           ", acknowledged " + integerText(static_cast<std::int64_t>(p.acknowledged)) + "/" +
           integerText(total) + " (" + integerText(percent) + " %), elapsed " +
           durationText(p.elapsed) + ", remaining " + durationText(p.remaining);
}

} // namespace korvex
