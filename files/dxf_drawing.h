// The full DXF reader: the curves of a drawing in text form, release 12 to current, for the
// profile import (the window's XG DXF and XD DXF keep their own line rules in dxf_import.h).
#pragma once

#include "files/line_reader.h"
#include "model/curves.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The unit a drawing's numbers are read in: the one its header's $INSUNITS names (millimetres
// when it names none), or the operator's choice, for the many producers whose header says
// metres or inches while the numbers were meant as millimetres.
enum class DrawingUnit { Header, Millimetres, Centimetres, Metres, Inches, Feet };

// The choices as the operator types them: "mm", "cm", "m", "in", "ft", and "drawing" (the
// numbers as they stand, taken as millimetres). None for any other text.
std::optional<DrawingUnit> drawingUnitOf(std::string_view text);
inline constexpr const char* kDrawingUnitChoices = "mm, cm, m, in, ft or drawing";
// The text of a choice ("mm"); empty for the header's.
std::string_view drawingUnitName(DrawingUnit unit);

// The most entities, vertices and spline values a drawing may hold: a profile has thousands, a
// dense one a million; four million keep a drawing's memory under a gigabyte.
inline constexpr std::size_t kMostDrawingValues = 4'000'000;
inline constexpr const char* kDrawingTooLarge =
    "Too many entities and points for a profile drawing (over 4000000)";

struct DrawingEntity {
    Curve curve;       // in millimetres: the drawing's unit already applied
    std::string layer; // group code 8
    std::string type;  // "LINE", "LWPOLYLINE", ... as the file names it
};

struct Drawing {
    std::vector<DrawingEntity> entities; // in file order, from the ENTITIES section
    // Entities passed over: other types (TEXT, INSERT, ...), meshes, entities drawn in another
    // plane (an extrusion other than 0,0,1 or 0,0,-1), polylines and splines without points.
    std::size_t skipped = 0;
    std::optional<int> insunits;          // $INSUNITS as the header gives it
    bool headerKnown = false;             // and it names a unit (not 0, not a code unknown here)
    bool unitChosen = false;              // the unit was the operator's choice, not the header's
    double millimetresPerUnit = 1;        // the unit applied
    std::string unitName = "millimetres"; // its name, plural ("inches")
};

// Reads the ENTITIES section: POLYLINE/VERTEX/SEQEND (closed flag 70 bit 1, bulges 42), LWPOLYLINE
// (closed flag, bulges), LINE, ARC, CIRCLE, ELLIPSE and SPLINE (degree, knots, control points,
// weights, fit points, closed flag). Group codes are read as integers with or without leading
// blanks; line ends CR LF or LF. An extrusion of 0,0,-1 (a drawing seen from below) mirrors the
// object coordinates of arcs, circles and 2D polylines. Throws Error for a binary DXF ("This is
// a binary DXF: save it as DXF text (ASCII)"), a group code that is not a number or a value that
// does not read ("Line N: ..."), a line too long to hold where a number is needed, and
// input/output errors with the usual messages. Messages do not name the file.
Drawing readDxfDrawing(const std::string& path, DrawingUnit unit = DrawingUnit::Header);
Drawing readDxfDrawing(LineReader& lines, DrawingUnit unit = DrawingUnit::Header);

} // namespace korvex
