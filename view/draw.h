// Draw: the whole toolpath as two polylines, G green, then D black over it.
#pragma once

#include "model/vertex.h"
#include "model/view_settings.h"
#include "view/raster.h"

#include <cstddef>
#include <optional>

namespace korvex {

// The drawing area's size.
inline constexpr int kImageWidth = 1041;
inline constexpr int kImageHeight = 705;

// Clears the raster to white, then draws the G profile in green and the D profile in black.
// An empty toolpath leaves the area blank. A mapping error stops the drawing where it occurs;
// the lines drawn before it stay.
void drawToolpath(Raster& raster, const TVertexArray& toolpath, const ViewSettings& settings);

// The first step whose G or D point maps to no pixel, where drawToolpath stops with its error;
// none when every step maps.
std::optional<std::size_t> unmappedStep(const TVertexArray& toolpath, const ViewSettings& settings,
                                        int height);

} // namespace korvex
