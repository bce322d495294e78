// The colours that mean something, each named once, so that the same thing has the same colour
// in every picture: the previews, the 3D view and its legend. The original Draw, animation and
// speed chart keep their own colours (view/draw, view/animation).
#pragma once

#include "view/raster.h"

namespace korvex {

// The toolpath at each tower plane, as Draw shows it: G green, D black.
inline constexpr Colour kGPathColour = kGreen;
inline constexpr Colour kDPathColour = kBlack;

// The foam block: its cross-section in a flat preview, its edges in 3D.
inline constexpr Colour kBlockColour = rgb(215, 170, 110);

// A part's faces as designed (a shape's G face in a flat preview). Where root and tip lie over
// each other in a flat preview, the tip (a shape's D face) is told apart by its own colour.
inline constexpr Colour kDesignedFaceColour = rgb(30, 80, 200);
inline constexpr Colour kDesignedTipColour = rgb(140, 60, 180);

// The kerf-grown paths the wire follows.
inline constexpr Colour kKerfColour = rgb(230, 110, 0);

// The wire of the moment, where an animation has reached.
inline constexpr Colour kCurrentWireColour = rgb(220, 0, 0);

// The travel rectangles of the tower planes, and the wires of the surface the wire sweeps.
inline constexpr Colour kTravelColour = rgb(170, 190, 225);
inline constexpr Colour kRibbonColour = rgb(222, 222, 222);
// Moves a program makes with the heat off: a cold wire through foam breaks, so they stand out.
inline constexpr Colour kColdMoveColour = rgb(0, 150, 210);

// The lines joining paired points of two profiles.
inline constexpr Colour kPairJoinColour = rgb(192, 192, 192);

// A picture's note of what it cannot show.
inline constexpr Colour kNoteColour = rgb(176, 0, 0);

} // namespace korvex
