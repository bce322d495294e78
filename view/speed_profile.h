// Speeds of both tower ends at every step, for the speed chart.
#pragma once

#include "model/vertex.h"

#include <vector>

namespace korvex {

struct SpeedPoint {
    double x; // the step index
    double y; // drawing units per second
};

// For steps 1 to last: the D speed is appended to `d`, then the G speed to `g`, each the
// distance its end covers in the step divided by the step's T. A speed that faults (T 0 above
// all) throws there, after the points before it were appended.
void speedProfile(const TVertexArray& toolpath, std::vector<SpeedPoint>& d,
                  std::vector<SpeedPoint>& g);

} // namespace korvex
