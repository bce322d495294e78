// The raster's fill and its line walk, clipped arithmetically so far-away ends cost nothing.
#include "view/raster.h"

#include <algorithm>

namespace korvex {

namespace {

__extension__ using Wide = __int128;

// Smallest integer not below n / d, for d > 0.
Wide ceilDiv(Wide n, Wide d) {
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

} // namespace

Raster::Raster(int width, int height)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kWhite) {}

void Raster::fillRect(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    for (int y = top; y < bottom; ++y)
        std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(index(left, y)),
                    std::max(right - left, 0), brush_);
}

void Raster::moveTo(std::int32_t x, std::int32_t y) {
    penX_ = x;
    penY_ = y;
}

// Pixel t of a line (t = 0 .. L-1 along its major axis, of length L; the minor axis has length
// Q <= L) is major0 + t steps and minor0 + m(t) steps, m(t) = floor((2tQ + L) / 2L): the nearest
// minor position, halves away from the start. Pixel L, the end, is left out.
void Raster::lineTo(std::int32_t x, std::int32_t y) {
    const std::int32_t x0 = penX_, y0 = penY_;
    penX_ = x;
    penY_ = y;
    if (inside(x0, y0) && inside(x, y)) [[likely]]
        walkInside(x0, y0, x, y);
    else
        walkClipped(x0, y0, x, y);
}

// Both ends inside: every pixel between them is too, so no clipping and no wide arithmetic.
// One loop per major axis: a shared loop with the steps chosen at run time is measurably slower.
void Raster::walkInside(int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0, dy = y1 - y0;
    const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const std::ptrdiff_t stepX = dx > 0 ? 1 : -1;
    const std::ptrdiff_t stepY = dy >= 0 ? width_ : -width_;
    Colour* p = pixels_.data() + index(x0, y0);
    const Colour pen = pen_;
    if (adx >= ady) {
        for (int t = 0, r = adx; t < adx; ++t) {
            *p = pen;
            p += stepX;
            r += 2 * ady;
            if (r >= 2 * adx) {
                r -= 2 * adx;
                p += stepY;
            }
        }
    } else {
        const std::ptrdiff_t majorY = dy > 0 ? width_ : -width_;
        const std::ptrdiff_t minorX = dx >= 0 ? 1 : -1;
        for (int t = 0, r = ady; t < ady; ++t) {
            *p = pen;
            p += majorY;
            r += 2 * adx;
            if (r >= 2 * ady) {
                r -= 2 * ady;
                p += minorX;
            }
        }
    }
}

void Raster::walkClipped(std::int64_t x0, std::int64_t y0, std::int64_t x, std::int64_t y) {
    const std::int64_t dx = x - x0;
    const std::int64_t dy = y - y0;
    if (dx == 0 && dy == 0)
        return;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const std::int64_t len = xMajor ? std::abs(dx) : std::abs(dy);
    const std::int64_t q = xMajor ? std::abs(dy) : std::abs(dx);
    const std::int64_t a0 = xMajor ? x0 : y0; // major axis start
    const std::int64_t b0 = xMajor ? y0 : x0;
    const int sa = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int sb = (xMajor ? dy : dx) >= 0 ? 1 : -1;
    const std::int64_t majorSize = xMajor ? width_ : height_;
    const std::int64_t minorSize = xMajor ? height_ : width_;

    // The steps t whose pixel lies inside the picture.
    std::int64_t first = 0, last = len - 1;
    // Along the major axis.
    if (sa > 0) {
        first = std::max(first, -a0);
        last = std::min(last, majorSize - 1 - a0);
    } else {
        first = std::max(first, a0 - (majorSize - 1));
        last = std::min(last, a0);
    }
    // Along the minor axis: m(t) must lie in [mLow, mHigh]; m grows with t.
    const std::int64_t mLow = sb > 0 ? -b0 : b0 - (minorSize - 1);
    const std::int64_t mHigh = sb > 0 ? minorSize - 1 - b0 : b0;
    if (q == 0) {
        if (mLow > 0 || mHigh < 0)
            return;
    } else {
        const Wide twoLen = Wide{2} * len, twoQ = Wide{2} * q;
        const Wide tLow = ceilDiv(twoLen * mLow - len, twoQ);
        const Wide tHigh = ceilDiv(twoLen * (Wide{mHigh} + 1) - len, twoQ) - 1;
        first = static_cast<std::int64_t>(std::max<Wide>(first, tLow));
        last = static_cast<std::int64_t>(std::min<Wide>(last, tHigh));
    }
    if (first > last)
        return;

    // Walk from `first`: r is the remainder of 2tQ + L over 2L, m the whole part.
    std::int64_t m = 0, r = len;
    if (first != 0) {
        const Wide n = Wide{2} * first * q + len;
        m = static_cast<std::int64_t>(n / (Wide{2} * len));
        r = static_cast<std::int64_t>(n % (Wide{2} * len));
    }
    const std::int64_t px = xMajor ? a0 + sa * first : b0 + sb * m;
    const std::int64_t py = xMajor ? b0 + sb * m : a0 + sa * first;
    const std::ptrdiff_t stride = width_;
    const std::ptrdiff_t majorStep = xMajor ? sa : sa * stride;
    const std::ptrdiff_t minorStep = xMajor ? sb * stride : sb;
    const std::int64_t twoLen = 2 * len, twoQ = 2 * q;
    Colour* const pixels = pixels_.data();
    std::ptrdiff_t at = py * stride + px;
    const Colour pen = pen_;
    for (std::int64_t t = first; t <= last; ++t) {
        pixels[at] = pen;
        at += majorStep;
        r += twoQ;
        if (r >= twoLen) {
            r -= twoLen;
            at += minorStep;
        }
    }
}

} // namespace korvex
