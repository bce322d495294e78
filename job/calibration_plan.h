// Planning a calibration job: its strips' moves as a toolpath at the tower planes, timed as the
// machine keeps them and checked against it.
#pragma once

#include "job/job_plan.h"

namespace korvex {

// The strips of `job.calibration` (which checkJob has passed) cut on `machine`: both faces
// identical on every move but the way in from and out to entry points, each strip's moves at
// its speed, the approach, the moves between strips and the way out at the job's cut speed.
// Throws JobValueError at the speed beyond the machine's fastest; Error for a way in or out
// that runs through the block, a pass the machine's acceleration slows below its strip's
// speed (naming the lead-in to lengthen), and what the machine check refuses.
JobPlan planCalibration(const Job& job, const MachineProfile& machine);

// The summary of a planned calibration job: each strip's speed, passes, notch, steps and
// time; the job's steps, time, tower speeds, acceleration and slow-downs; what to measure.
std::string calibrationSummaryText(const Job& job, const JobPlan& plan);

} // namespace korvex
