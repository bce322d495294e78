// The calibration cut's strips: where they lie, the wire's moves that cut them, and what to
// measure afterwards.
#include "calibration/calibration_cut.h"

#include "model/number_text.h"

#include <cstdint>

namespace korvex {

// Worked with the defaults: 5 margin + 6 strips of 10 + 5 gaps of 5 = 90 mm. This has to agree
// with the stepping in stripLevels, whose last lower pass lies exactly this far below the top.
double stackDepth(const CalibrationCut& cut) {
    const double n = static_cast<double>(cut.speeds.size());
    // Without the check, an empty speed list would count minus one gap and come out shallower than
    // the margin.
    return cut.margin + n * cut.width + (n > 0 ? (n - 1) * cut.gap : 0);
}

double passOverrun(const CalibrationCut& cut) {
    return cut.leadIn / 2;
}

// Works downward from the block's top and does not look at area.bottom, so whether the stack fits
// is for the caller to settle with stackDepth. With the default cut and a top of 100, strip 0 gets
// upper 95, lower 85 and notch 87.5, and strip 1 starts at 80.
std::vector<StripLevels> stripLevels(const CalibrationCut& cut, const CalibrationArea& area) {
    std::vector<StripLevels> levels;
    double upper = area.top - cut.margin;
    for (std::size_t k = 0; k < cut.speeds.size(); ++k) {
        const double lower = upper - cut.width;
        levels.push_back({upper, lower, lower + cut.width / 4});
        upper = lower - cut.gap;
    }
    return levels;
}

// Each strip adds thirteen moves and the exit one more, so six strips give 79. A move holds only
// its end point and starts where the one before it ended, so the order of the pushes is the path
// itself.
std::vector<StripMove> stripMoves(const CalibrationCut& cut, const CalibrationArea& area,
                                  Point2 start) {
    const std::vector<StripLevels> levels = stripLevels(cut, area);
    // The lead-ins start this far outside the faces; the passes run on to half of it.
    const double frontOut = area.front - cut.leadIn, backOut = area.back + cut.leadIn;
    const double passFront = area.front - passOverrun(cut), passBack = area.back + passOverrun(cut);
    std::vector<StripMove> moves;
    using R = StripMoveRole;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const StripLevels& l = levels[k];
        // Every strip ends at frontOut, so this move to the next strip is a plain vertical drop
        // outside the front face.
        moves.push_back({{frontOut, l.upper}, k == 0 ? R::Approach : R::Between, k});
        moves.push_back({{passFront, l.upper}, R::LeadIn, k});
        moves.push_back({{passBack, l.upper}, R::Pass, k});
        moves.push_back({{backOut, l.upper}, R::LeadOut, k});
        moves.push_back({{backOut, l.lower}, R::Across, k});
        moves.push_back({{passBack, l.lower}, R::LeadIn, k});
        moves.push_back({{passFront, l.lower}, R::Pass, k});
        moves.push_back({{frontOut, l.lower}, R::LeadOut, k});
        moves.push_back({{frontOut, l.notch}, R::ToNotch, k});
        moves.push_back({{passFront, l.notch}, R::LeadIn, k});
        moves.push_back({{area.front + kNotchDepth, l.notch}, R::Notch, k});
        // Back out at the same height, so the wire leaves through the slot it has just cut.
        moves.push_back({{passFront, l.notch}, R::Notch, k});
        moves.push_back({{frontOut, l.notch}, R::LeadOut, k});
    }
    // With no strips the exit is the only move, and the check keeps size() - 1 from wrapping round
    // to a huge index.
    moves.push_back({start, R::Exit, levels.empty() ? 0 : levels.size() - 1});
    return moves;
}

std::string measuringText(const CalibrationCut& cut) {
    const std::string width = numberText(cut.width);
    std::string t = "Calibration: " + integerText(static_cast<std::int64_t>(cut.speeds.size())) +
                    " strips, their passes " + width +
                    " mm apart; no kerf is applied to the passes, so each strip comes out the "
                    "kerf narrower than " +
                    width + " mm\n";
    t += "Marks: strips are told apart by their order, strip 1 the top one, cut first, and one "
         "notch " +
         numberText(kNotchDepth) +
         " mm deep in each strip's front end, nearer its lower face; write each strip's number "
         "on it and mark its root end (the G face) before you take the strips apart\n";
    // Strips are numbered from 1 in the text, so k itself is the number of the strip above: k = 1
    // prints "Strip 2 (below strip 1)".
    for (std::size_t k = 0; k < cut.speeds.size(); ++k)
        t += "Strip " + integerText(static_cast<std::int64_t>(k + 1)) + " (" +
             (k == 0 ? std::string("the top one")
                     : "below strip " + integerText(static_cast<std::int64_t>(k))) +
             ") at " + numberText(cut.speeds[k]) +
             " mm/s: measure its width at the root and the tip face with a caliper, light "
             "pressure\n";
    t += "Write the widths into a CSV file, its first line speed,root,tip, then one row a strip "
         "(mm/s, mm, mm), and fit the kerf with korvex-cli calibrate --fit FILE.csv --width " +
         width + ":\n";
    t += "  speed,root,tip\n";
    // One row a strip in cutting order, the speed filled in and ROOT and TIP left for the operator
    // to replace with the measured widths.
    for (const double speed : cut.speeds)
        t += "  " + numberText(speed) + ",ROOT,TIP\n";
    return t;
}

} // namespace korvex
