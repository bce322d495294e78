// NACA four- and five-digit airfoil sections made from their formulas, for a profile named
// "naca:2412" in place of a file.
#pragma once

#include "files/airfoil_file.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace korvex {

// A profile's file that begins with this (in any case) names a section, never a file.
inline constexpr std::string_view kNacaPrefix = "naca:";
bool namesNacaSection(std::string_view file);

// The names a section may have, as messages list them.
inline constexpr const char* kNacaForms =
    "a NACA section is named naca:2412, naca:23012 or, with the classic open trailing edge, "
    "naca:2412:open";

enum class TrailingEdge { Closed, Open };

struct NacaSection {
    std::string digits; // four ("2412") or five ("23012")
    TrailingEdge trailingEdge = TrailingEdge::Closed;
};

// "naca:" and four digits MPTT (camber M %, at P tenths of the chord, thickness TT %) or five
// LPQTT (the mean line LPQ, thickness TT %), then nothing or ":open". Throws Error, with its
// reason alone (the caller names the profile), where the name
// - is not four or five digits, or ends in anything but ":open": the reason names kNacaForms;
// - has a four-digit camber but no position for it (naca:2012);
// - has a thickness of 00 (up to 99 every section's surfaces stay apart, however cambered);
// - has five digits of a mean line other than the standard 210, 220, 230, 240 and 250 (design
//   lift coefficient 0.3), the reflexed ones (Q = 1) included.
NacaSection nacaSectionOf(std::string_view name);

// Stations along the chord on each surface, cosine spaced, the leading and trailing edge included:
// as many as make every ordinate within a few millionths of the chord of its formula's.
inline constexpr std::size_t kNacaStations = 151;

// The section as an airfoil table reads: named "NACA 2412", in Selig order from the trailing edge
// over the upper surface to the leading edge and back along the lower one, scaled by `chord`
// (above 0) about the leading edge at the origin, the chord line along +x.
// - The thickness is y_t = 5t (0.2969 √x − 0.1260 x − 0.3516 x² + 0.2843 x³ − 0.1036 x⁴) for the
//   closed trailing edge, −0.1015 x⁴ for the open one; the mean line the four-digit pair of
//   parabolas or the five-digit cubic and straight line (Abbott and von Doenhoff).
// - Each surface point stands y_t from the mean line, square to it, at stations
//   x = (1 − cos β) / 2 for β even in [0, π]: close together at both edges, where the surfaces
//   curve most.
// - 2 kNacaStations − 1 points: the leading edge (0, 0) once, the index of leadingEdge; the
//   trailing edge first (trailingEdge 0). Closed: the first and last points are both (chord, 0)
//   and the path is closed. Open: the ends stand apart, the path open, their middle (chord, 0).
Airfoil nacaAirfoil(const NacaSection& section, double chord = 1);

} // namespace korvex
