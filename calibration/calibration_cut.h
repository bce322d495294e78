// The calibration cut: straight strips of one programmed width, each at its own speed, stacked
// in a block, whose measured widths give the kerf at each speed.
#pragma once

#include "model/path.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvex {

// What the operator chooses. Each strip is a slab cut free between two horizontal passes
// `width` apart, front to back through the block and back; the strips stand one under the
// other from `margin` below the block's top, `gap` of waste between them. The passes are the
// wire's centre line: no kerf is applied, so a strip comes out the kerf narrower than `width`.
struct CalibrationCut {
    double width = 10;                              // between a strip's two passes, mm
    std::vector<double> speeds{1, 1.5, 2, 3, 4, 6}; // one strip each, in this order, mm/s
    double margin = 5;                              // from the block's top to the first pass
    double gap = 5;                                 // between one strip and the next
    double leadIn = 15;                             // run outside the block before a pass

    bool operator==(const CalibrationCut&) const = default;
};

// A calibration cut has at least this many strips: a fit of a + b / v needs a spread of speeds
// beyond the two it takes to draw a line.
inline constexpr std::size_t kFewestStrips = 4;

// How far each strip's orientation notch goes into its front end, mm: deep enough to see, too
// shallow to reach where the caliper measures.
inline constexpr double kNotchDepth = 3;

// The block's cross-section the strips are cut from, machine x and y.
struct CalibrationArea {
    double front = 0;
    double back = 0;
    double bottom = 0;
    double top = 0;
};

// Where strip k (from 0) lies: its passes' heights and its notch's.
struct StripLevels {
    double upper = 0;
    double lower = 0;
    double notch = 0; // a quarter of the width above the lower pass: it tells up from down
};

std::vector<StripLevels> stripLevels(const CalibrationCut& cut, const CalibrationArea& area);

// How far below the block's top the lowest pass runs: margin, the strips and the gaps between.
double stackDepth(const CalibrationCut& cut);

// What one move of the cut does, for the checks and the summary.
enum class StripMoveRole {
    Approach, // from the start down to the first strip, outside the block
    LeadIn,   // outside the block, toward a pass, along its line
    Pass,     // straight through the block, from outside its front (back) to outside its back
    LeadOut,  // outside, on along the pass's line
    Across,   // outside the back, from a strip's upper pass down to its lower one
    ToNotch,  // outside the front, up to the notch's height
    Notch,    // into the strip's front end and back out along the same line: where the wire
              // turns back the machine slows, so of all the strip's moves only the notch may
              // run slower than its speed
    Between,  // outside the front, down to the next strip's upper pass
    Exit,     // from the last strip back up to the start
};

struct StripMove {
    Point2 to;
    StripMoveRole role = StripMoveRole::Approach;
    std::size_t strip = 0; // the strip it belongs to (Approach: the first; Exit: the last)
};

// The wire's path at every face (the faces are identical), from `start` and back to it: each
// strip's upper pass front to back, down behind the block, its lower pass back to front, up to
// its notch and the notch (led in and out as a pass is), then down in front of the block to
// the next strip. `start` lies
// outside the block; the caller checks the moves from it and back to it.
std::vector<StripMove> stripMoves(const CalibrationCut& cut, const CalibrationArea& area,
                                  Point2 start);

// Where the passes begin and end outside the block: half the lead-in beyond its faces, so the
// wire is at speed before the foam and clear of it after, its lag at the middle of the span
// included.
double passOverrun(const CalibrationCut& cut);

// The lines the summary ends with: how the strips are told apart, then for each its number,
// speed and what to measure, and how to write the measurements for korvex-cli calibrate --fit.
std::string measuringText(const CalibrationCut& cut);

} // namespace korvex
