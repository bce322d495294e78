// The 2D preview of a planned job: what the dialog's 2D tab draws, as plain lines and labels.
#pragma once

#include "job/job.h"
#include "job/job_plan.h"
#include "view/outline_preview.h"

namespace korvex {

// What the preview shows of a job: the block's cross-section, every part's placed outlines and
// cores at its root and tip faces (labelled), their kerf-grown wire paths, and the toolpath at
// both tower planes, the travels between parts included; each named in the legend, in the
// colours of view/palette.h.
PreviewContent jobPreview(const Job& job, const JobPlan& plan);

} // namespace korvex
