// Capital letters drawn as strokes on the raster: labels a picture carries without a font, the
// same pixels on every machine and in korvex-cli's pictures as in the window.
#pragma once

#include "view/raster.h"

#include <string_view>

namespace korvex {

// A letter's strokes lie on a grid 4 units wide and 6 high, two pixels wide; its box holds them.
inline constexpr int kLetterUnit = 3; // pixels
inline constexpr int kLetterWidth = 4 * kLetterUnit + 2;
inline constexpr int kLetterHeight = 6 * kLetterUnit + 2;
inline constexpr int kLetterGap = 2; // between letters, and the white ground round the text

// The letters drawn: G and D, the towers' names. Anything else is a broken invariant.
bool hasStrokeLetter(char letter);

// The width of `text` as drawStrokeText draws it, its white ground not included.
int strokeTextWidth(std::string_view text);

// Draws `text` in `colour` with its box's top left at (left, top), on a white ground kLetterGap
// wider all round so that it reads over any line.
void drawStrokeText(Raster& raster, int left, int top, std::string_view text, Colour colour);

} // namespace korvex
