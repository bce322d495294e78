// The timing a controller really keeps: its slow-downs at corners, short steps, starts and stops.
#pragma once

#include "machine/machine_profile.h"
#include "model/vertex.h"

#include <cstddef>
#include <vector>

namespace korvex {

// How far LinuxCNC's blending may leave the path, from the profile's start lines: the P of
// "G64 P…", 0 for exact stop (G61, G61.1), and a negative value where no line limits it (G64
// without P, or neither word), so that only the acceleration decides.
double pathTolerance(const MachineProfile& profile);

// One step's motion as the controller plans it, in machine units and seconds.
struct StepMotion {
    double length = 0;     // along the controller's feed length; 0 for a dwell or a step left out
    double accel = 0;      // the acceleration it has along that length (halved where it blends)
    bool fromRest = false; // a move that starts from rest: the first, or the first after a dwell
    bool toRest = false;   // a move that stops at its end: the last, or the last before a dwell
};

// Every step's motion, indexed as the toolpath (step 0, the start point, has none). A step
// without movement and with time is a dwell, where the wire comes to rest; one with neither is
// not written, and the moves either side of it blend as if it were not there.
std::vector<StepMotion> stepMotions(const TVertexArray& toolpath, const MachineProfile& profile);

// The seconds a move of `motion` takes at the cruise speed `speed`, its ramps from and to rest
// included.
double keptMoveTime(const StepMotion& motion, double speed);

// What the slow-downs did to the toolpath's times.
struct SlowDowns {
    std::size_t slowed = 0; // moves given a longer time, ramps included
    double added = 0;       // seconds they add
    std::size_t worstStep = 0;
    double worstFactor = 1; // how many times as long the most slowed move takes
};

// Times every move as the controller keeps it: no move faster than the blending rule lets it
// pass the corners at its ends (the path tolerance and acceleration at LinuxCNC's parabolic
// blends, the junction deviation for the grbl family and Marlin), than its length lets it reach
// between them, or than its neighbours' speeds let it follow at the acceleration; ramps from
// and to rest included. Only ever lengthens times; positions and the number of steps stay.
SlowDowns keepTimes(TVertexArray& toolpath, const MachineProfile& profile);

} // namespace korvex
