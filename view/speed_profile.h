// Speeds of both tower ends at every step, for the speed chart.
#pragma once

#include "model/vertex.h"

#include <optional>
#include <string>
#include <vector>

namespace korvex {

struct SpeedPoint {
    double x; // the step index
    double y; // drawing units per second
};

// The points of steps 1 to last. A speed that faults (T 0 above all) ends the profile there:
// `failure` holds the message, and the points computed before it stay, which may leave one
// more D point than G points, as D is computed first at each step.
struct SpeedProfile {
    std::vector<SpeedPoint> d;
    std::vector<SpeedPoint> g;
    std::optional<std::string> failure;
};

// For each step from 1 on, the distance each end covers in the step divided by the step's T.
SpeedProfile speedProfile(const TVertexArray& toolpath);

// The chart's axis ranges: they follow what is finite of the points, and never collapse to a
// single value (an empty or flat profile gets a range of 1 from its value, or 0 to 1).
struct SpeedChartRange {
    double minX, maxX, minY, maxY;
};
SpeedChartRange speedChartRange(const SpeedProfile& profile);

} // namespace korvex
