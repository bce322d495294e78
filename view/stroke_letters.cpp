// The strokes of each letter on its grid, and drawing them two pixels wide.
#include "view/stroke_letters.h"

#include <cassert>
#include <span>

namespace korvex {

namespace {

struct GridPoint {
    int x, y; // y down
};

// One polyline each, round letters as octagons.
constexpr GridPoint kG[] = {{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5},
                            {1, 6}, {3, 6}, {4, 5}, {4, 3}, {2, 3}};
constexpr GridPoint kD[] = {{0, 0}, {0, 6}, {2, 6}, {4, 4}, {4, 2}, {2, 0}, {0, 0}};

std::span<const GridPoint> strokesOf(char letter) {
    switch (letter) {
    case 'G':
        return kG;
    case 'D':
        return kD;
    default:
        return {};
    }
}

} // namespace

bool hasStrokeLetter(char letter) {
    return !strokesOf(letter).empty();
}

int strokeTextWidth(std::string_view text) {
    if (text.empty())
        return 0;
    return static_cast<int>(text.size()) * (kLetterWidth + kLetterGap) - kLetterGap;
}

void drawStrokeText(Raster& raster, int left, int top, std::string_view text, Colour colour) {
    raster.fillRect(left - kLetterGap, top - kLetterGap, left + strokeTextWidth(text) + kLetterGap,
                    top + kLetterHeight + kLetterGap);
    raster.setPenColour(colour);
    for (const char letter : text) {
        assert(hasStrokeLetter(letter) && "a letter with no strokes");
        const std::span<const GridPoint> strokes = strokesOf(letter);
        // Four one-pixel passes a pixel apart make the strokes two pixels wide.
        for (const int dx : {0, 1})
            for (const int dy : {0, 1}) {
                const auto x = [&](const GridPoint& p) { return left + dx + p.x * kLetterUnit; };
                const auto y = [&](const GridPoint& p) { return top + dy + p.y * kLetterUnit; };
                raster.moveTo(x(strokes[0]), y(strokes[0]));
                for (const GridPoint& p : strokes.subspan(1))
                    raster.lineTo(x(p), y(p));
                // A line leaves its end pixel out: the last one is set by a line one pixel on.
                raster.lineTo(x(strokes.back()) + 1, y(strokes.back()));
            }
        left += kLetterWidth + kLetterGap;
    }
}

} // namespace korvex
