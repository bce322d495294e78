// Whether a program's blocks come faster than its controller reads them, and where the worst.
#pragma once

#include "model/block_rate.h"

#include <string>

namespace korvex {

// What the G-code writer's checking pass finds of the program's blocks (each G1 and G4 written
// for a step, at its time after slowing) against the controller's blocks a second, by the rule
// of model/block_rate.h.
struct BlockBudget {
    double perSecond = 0; // the controller's
    BlockStretch worst;   // the run that falls furthest behind; steps index the toolpath
    bool over = false;    // the controller's planner runs dry there
};

// "steps 12 to 5000: 4989 blocks in 3.2 s, 1559.1 a second, faster than the controller's 250 a
// second", with a capital S for the start of a message.
std::string blockStretchText(const BlockBudget& budget, bool capital = false);

} // namespace korvex
