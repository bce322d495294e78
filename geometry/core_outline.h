// What sheeting, chord trims and spar slots share: the chord's frame, the outline as a Clipper
// polygon, and one way of turning Clipper's result into a core that root and tip shape alike (an
// internal header: it includes Clipper's).
#pragma once

#include "geometry/chord.h"
#include "geometry/clipper_paths.h"
#include "model/path.h"

#include <optional>
#include <string>

namespace korvex::core {

// Coordinates along an airfoil's chord line: `along` from its leading edge towards its trailing
// edge, `up` across it towards the upper surface (to the left of leading to trailing edge, which
// is up for an airfoil drawn with its leading edge on the left).
struct ChordFrame {
    Point2 origin;     // the leading edge
    Point2 along;      // unit vector, leading to trailing edge
    Point2 up;         // `along` turned a quarter counter-clockwise
    double length = 0; // the chord
};

// Throws Error when the chord line has no length or is not finite.
ChordFrame frameOf(const ChordLine& chord);
double alongOf(const ChordFrame& frame, Point2 p);
double upOf(const ChordFrame& frame, Point2 p);
Point2 pointAt(const ChordFrame& frame, double along, double up);

// The outline as one polygon, an open path closed from its last point back to its first (the
// wire closes a table's parted trailing edge that way). Throws Error (naming `what`, e.g.
// "sheeted") when it has fewer than three points or lies beyond Clipper's range grown by
// `margin`.
ClipperLib::Path polygonOf(const Profile& outline, double margin, const std::string& what);

// Clipper's boolean `type` of subject and clip polygons (non-zero filling), its failures turned
// into Error.
ClipperLib::Paths clipped(ClipperLib::ClipType type, const ClipperLib::Paths& subject,
                          const ClipperLib::Paths& clip);

// A Clipper polygon as a core: closed (first point repeated at the end), counter-clockwise,
// neighbours closer than kSamePoint merged, starting at its trailing edge, trailingEdge = 0.
// The trailing edge is the point farthest along the chord; of points within kTie of that (the
// two corners of a cut or a blunt end) the one farthest up, so that a root and a tip shaped
// alike start at the same corner. The leading edge is the outline's point nearest
// `leadingEdgeAt` (a point inserted on its edge there when no vertex is that close), or without
// one the point farthest from the trailing edge.
Profile finishedCore(const ClipperLib::Path& ring, const ChordFrame& frame,
                     std::optional<Point2> leadingEdgeAt);

// Clipper's rounding leaves neighbours a few millionths apart where edges cross; they have no
// direction worth keeping and would read as corners when paired.
inline constexpr double kSamePoint = 1e-5;
// Two corners of one straight cut across the chord lie at the same distance along it within
// Clipper's rounding (a few millionths); so do a table's parted trailing edge's two ends within
// the slant of its chord line (a few ten-thousandths on a chord of a few hundred). A micrometre
// covers both, and no outline turns that finely.
inline constexpr double kTie = 1e-3;

} // namespace korvex::core
