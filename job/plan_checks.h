// The checks of a planned job, run once after its stages and before it is timed.
#pragma once

#include "job/job_plan.h"

namespace korvex {

// Check: the faces of the right half of a panel cut `both` inside the block (checkJob checks every
// other face); every cutting step inside the block; no move runs through a part other than the
// one it cuts (entries, exits and travels through none); no two parts overlap; the machine's
// travel and speed kept. Throws Error naming the part and the step; returns what the machine
// check found (its acceleration).
GcodeSummary checkPlan(const JobPlan& plan, const Job& job);

} // namespace korvex
