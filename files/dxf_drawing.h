// The full DXF reader: the curves of a drawing in text form, release 12 to current, for the
// profile import (the window's XG DXF and XD DXF keep their own line rules in dxf_import.h).
#pragma once

#include "files/line_reader.h"
#include "geometry/curves.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvex {

struct DrawingEntity {
    Curve curve;       // in millimetres: $INSUNITS already applied
    std::string layer; // group code 8
    std::string type;  // "LINE", "LWPOLYLINE", ... as the file names it
};

struct Drawing {
    std::vector<DrawingEntity> entities; // in file order, from the ENTITIES section
    // Entities passed over: other types (TEXT, INSERT, ...), meshes, entities drawn in another
    // plane (an extrusion other than 0,0,1 or 0,0,-1), polylines and splines without points.
    std::size_t skipped = 0;
    double millimetresPerUnit = 1; // from $INSUNITS; 1 when the file does not say
};

// Reads the ENTITIES section: POLYLINE/VERTEX/SEQEND (closed flag 70 bit 1, bulges 42), LWPOLYLINE
// (closed flag, bulges), LINE, ARC, CIRCLE, ELLIPSE and SPLINE (degree, knots, control points,
// weights, fit points, closed flag). Group codes are read as integers with or without leading
// blanks; line ends CR LF or LF. An extrusion of 0,0,-1 (a drawing seen from below) mirrors the
// object coordinates of arcs, circles and 2D polylines. Throws Error for a binary DXF ("This is
// a binary DXF: save it as DXF text (ASCII)"), a group code that is not a number or a value that
// does not read ("Line N: ..."), a line too long to hold where a number is needed, and
// input/output errors with the usual messages. Messages do not name the file.
Drawing readDxfDrawing(const std::string& path);
Drawing readDxfDrawing(LineReader& lines);

} // namespace korvex
