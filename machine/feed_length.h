// The length a feed per minute (G94) is measured along, as each controller measures it: the
// writer's feeds and the streamer's timing of them both follow it.
#pragma once

#include "machine/machine_profile.h"

#include <array>

namespace korvex {

// A move's distance along each axis, in the profile's axis order (G's two, then D's).
using AxisDistances = std::array<double, 4>;

// LinuxCNC's length: X, Y and Z when any of them moves, else U, V and W, else the rest.
double xyzFirstLength(const MachineProfile& profile, const AxisDistances& d);

// The length of the move under the profile's rule: LinuxCNC's (xyzFirstLength), every axis
// together, or the longer of the two towers' planes (Marlin's).
double feedLength(const MachineProfile& profile, const AxisDistances& d);

} // namespace korvex
