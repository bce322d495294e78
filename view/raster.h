// A picture of our own with the canvas operations the drawing uses: fill, pen, move, line.
#pragma once

#include <cstdint>
#include <vector>

namespace korvex {

// 0xFFRRGGBB, the layout of a 32-bit RGB picture in memory.
using Colour = std::uint32_t;
inline constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (Colour{r} << 16) | (Colour{g} << 8) | b;
}
inline constexpr Colour kWhite = rgb(255, 255, 255);
inline constexpr Colour kGreen = rgb(0, 128, 0);
inline constexpr Colour kBlack = rgb(0, 0, 0);

// W x H pixels, origin at the top-left, y downwards.
class Raster {
  public:
    Raster(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Colour pixel(int x, int y) const { return pixels_[index(x, y)]; }
    const Colour* data() const { return pixels_.data(); }

    // Fills [left, right) x [top, bottom), clipped to the picture, with the brush (white).
    void fillRect(int left, int top, int right, int bottom);
    void setPenColour(Colour colour) { pen_ = colour; }
    void moveTo(std::int32_t x, std::int32_t y);
    // A one-pixel line from the pen position up to but not including (x, y), which becomes the
    // pen position. Only the pixels inside the picture are visited, however far away the ends.
    void lineTo(std::int32_t x, std::int32_t y);

  private:
    bool inside(std::int32_t x, std::int32_t y) const {
        return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(width_) &&
               static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(height_);
    }
    void walkInside(int x0, int y0, int x1, int y1);
    void walkClipped(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_;
    int height_;
    std::vector<Colour> pixels_;
    Colour pen_ = kBlack;
    Colour brush_ = kWhite;
    std::int32_t penX_ = 0;
    std::int32_t penY_ = 0;
};

} // namespace korvex
