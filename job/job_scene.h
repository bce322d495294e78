// The 3D scene of a planned job: the block, each part's faces, and the toolpath between towers.
#pragma once

#include "job/job.h"
#include "job/job_plan.h"
#include "view/scene3d.h"

namespace korvex {

// The block's twelve edges, each part's designed faces (outline) and the kerf-grown paths the
// wire follows (wire) at their positions along the wire, then the toolpath, its ribbon and the
// tower planes as addToolpath gives them.
Scene3 jobScene(const JobSetup& setup, const JobPlan& plan);

} // namespace korvex
