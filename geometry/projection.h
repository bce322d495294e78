// Moves profiles drawn in planes inside the span onto the two tower planes.
#pragma once

#include "model/vertex.h"

#include <string_view>

namespace korvex {

// For every step, the straight wire through the D point (at the XD position) and the G point
// (at the XG position) is followed to the D tower plane (position 0) and to the G tower plane
// (the XG axis position). The three texts are read as numbers before any step changes; on any
// error the toolpath is left as it was. An empty toolpath is left alone without reading them.
void projectToTowerPlanes(TVertexArray& toolpath, std::string_view xdPosition,
                          std::string_view xgPosition, std::string_view xgAxisPosition);

// The same with the three positions as numbers (a job's faces and towers). Throws on a division
// by zero (both profiles in one plane) with the toolpath left as it was.
void projectToTowerPlanes(TVertexArray& toolpath, double xdPosition, double xgPosition,
                          double xgAxisPosition);

// Shifts both ends of every step 170 drawing units along X.
void translate(TVertexArray& toolpath);

} // namespace korvex
