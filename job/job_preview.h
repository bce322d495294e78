// The 2D preview of a planned job: what the dialog's 2D tab draws, as plain lines and labels.
#pragma once

#include "job/job.h"
#include "job/job_plan.h"
#include "view/outline_preview.h"
#include "view/raster.h"

namespace korvex {

// The colours of what the preview shows besides the toolpath (G green and D black, as the main
// drawing has them).
inline constexpr Colour kBlockGrey = rgb(160, 160, 160);
inline constexpr Colour kPartBlue = rgb(64, 96, 255);  // root faces, a shape's G face
inline constexpr Colour kTipOrange = rgb(230, 130, 0); // tip faces, a shape's D face
inline constexpr Colour kWireRed = rgb(208, 0, 0);

// What the preview shows of a job: the block's cross-section, every part's placed outlines and
// cores at its root and tip faces (labelled), their kerf-grown wire paths, and the toolpath at
// both tower planes, the travels between parts included; each named in the legend.
PreviewContent jobPreview(const Job& job, const JobPlan& plan);

} // namespace korvex
