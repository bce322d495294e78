// An airfoil's chord: finding its leading and trailing edge, and scaling a profile to a chord.
#pragma once

#include "model/path.h"

#include <cstddef>
#include <optional>

namespace korvex {

// Where the trailing edge of a path that starts there lies: a closed path's start, or the middle
// of an open path's two ends (a table whose upper and lower side end apart).
Point2 trailingEdgePoint(const Path& path);

// The index of the point farthest from the trailing edge point: an airfoil's leading edge,
// whichever way the airfoil is turned and whatever its camber. Ties go to the first.
std::size_t farthestFromTrailingEdge(const Path& path);

// The profile of a table that starts at its trailing edge (trailingEdge 0) with its leading edge
// marked: the point farthest from the trailing edge point (farthestFromTrailingEdge).
Profile withLeadingEdge(Profile profile);

// Whether a (normalised) path starts at a sharp trailing edge: the outline leaves its trailing
// edge point on both sides within kSharpEdgeDegrees of each other, measured to the first points
// at least 1 % of the outline's size away, so that rounding and tiny segments at the edge itself
// do not decide. A rounded nose, a square corner or a blunt edge is not sharp.
bool startsAtSharpEdge(const Path& path);
inline constexpr double kSharpEdgeDegrees = 60;

// The profile as an airfoil, if it is one: one with its features known keeps them; an outline
// that starts at a sharp trailing edge gets trailing edge 0 and its leading edge farthest from
// it. Otherwise none.
std::optional<Profile> asAirfoil(const Profile& profile);

struct ChordLine {
    Point2 leadingEdge;
    Point2 trailingEdge;
};

// An airfoil's chord line (both features known); none for other outlines.
std::optional<ChordLine> chordLine(const Profile& profile);

// Scales a profile to a chord: an airfoil about its leading edge, so that its chord line (leading
// to trailing edge) is `chord` long; any other outline about the origin, so that its extent in x
// is. Throws Error when there is no chord to scale (no points, or all at one place).
Profile scaledToChord(const Profile& profile, double chord);

} // namespace korvex
