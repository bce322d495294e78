// The words for a program that outruns its controller's block rate.
#include "machine/block_budget.h"

#include "model/number_text.h"

#include <cmath>
#include <cstdint>

namespace korvex {

std::string blockStretchText(const BlockBudget& b, bool capital) {
    const BlockStretch& w = b.worst;
    const auto count = [](std::size_t n) { return integerText(static_cast<std::int64_t>(n)); };
    // A run with no time has no finite rate. INFINITY marks it, and the isfinite test below then
    // writes "no time" in place of a figure.
    const double rate = w.seconds > 0 ? w.blocks / w.seconds : INFINITY;
    // Rounded to a tenth: 4989 blocks in 3.2 s is 1559.0625 a second, shown as 1559.1.
    const std::string rateText =
        std::isfinite(rate) ? numberText(std::round(rate * 10) / 10) + " a second" : "no time";
    return std::string(capital ? "S" : "s") + "teps " + count(w.first) + " to " + count(w.last) +
           ": " + count(w.blocks) + " blocks in " + fixedText(w.seconds, 3) + " s, " + rateText +
           ", faster than the controller's " + numberText(b.perSecond) + " a second";
}

} // namespace korvex
