// Auto scale: the scale and offsets that fit both profiles into the drawing area, centred.
#pragma once

#include "model/vertex.h"

#include <string>

namespace korvex {

struct AutoScaleTexts {
    std::string scale;   // for the Scale edit
    std::string offsetX; // for the OffsetX edit
    std::string offsetY; // for the OffsetY edit
};

inline constexpr const char* kAutoScaleEmpty = "There is no toolpath to scale";
inline constexpr const char* kAutoScaleTooSmall =
    "The toolpath is too small to scale: its extent is under a millionth of a pixel";

// The three texts for an area of width x height. Throws before anything could be written:
// "Floating point division by zero" when all points share one Y but not one X, "Invalid floating
// point operation" when they all coincide, and our own messages for an empty toolpath and for a
// scale beyond the 32-bit range.
AutoScaleTexts autoScaleTexts(const TVertexArray& toolpath, int width, int height);

// AutoScale fills the area edge to edge, and its rounding may put the outermost line one pixel
// past it; a new toolpath is fitted to the area less this margin all round, so none of it is cut.
inline constexpr int kFitMargin = 8;

// autoScaleTexts for the area less kFitMargin all round, its offsets counted from the area's
// edge: the view a newly loaded toolpath is drawn in. Throws as autoScaleTexts does.
AutoScaleTexts fittedTexts(const TVertexArray& toolpath, int width, int height);

} // namespace korvex
