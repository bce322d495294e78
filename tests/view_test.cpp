// Screen mapping, the line rule with clipping, Draw and Auto scale.
#include "model/arith.h"
#include "test_support.h"
#include "view/auto_scale.h"
#include "view/draw.h"
#include "view/screen_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>

namespace korvex {
namespace {

using test::errorOf;

// Follows a toolpath from coordinates to painted pixels and checks each stage on its own. The
// mapping tests turn single points into pixels and failures into error texts. The line tests
// compare the raster's walk with hand-written pixel lists and with a closed-form reference. The
// Draw tests combine both stages on a full-size raster, and the AutoScale tests feed the computed
// texts back through the settings and the mapping. Apart from constants such as this height, the
// tests share no state, so their order does not matter.
constexpr int H = kImageHeight;

TEST(ScreenMapping, examples_and_ties) {
    const ViewSettings s; // Scale 2, offsets 50, 200, 0, 0
    struct Case {
        double x, y;
        bool d;
        std::int32_t px, py;
    };
    // At scale 2 the fractional inputs land on exact halves, which go to the even neighbour: 1.25
    // gives 2.5, then 2, so x is 50 + 2 = 52, while 1.75 gives 3.5, then 4, so x is 54. Screen y
    // runs downwards from the height of 705: y = 20 gives 705 - 200 - 40 = 465, and y = -1.25
    // gives 505 + 2 = 507.
    const Case cases[] = {
        {10, 20, false, 70, 465},   {1.25, 0, true, 52, 505},       {1.75, 0, false, 54, 505},
        {-1.25, 0, false, 48, 505}, {-1.75, -1.25, false, 46, 507},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const Pixel p = c.d ? mapD(c.x, c.y, s, H) : mapG(c.x, c.y, s, H);
        EXPECT_EQ(p.x, c.px);
        EXPECT_EQ(p.y, c.py);
    }
    ViewSettings low;
    low.OffsetY = 0;
    EXPECT_EQ(mapG(0, 0, low, H).y, 705) << "one row below the area";
    EXPECT_EQ(mapG(0, 0.5, low, H).y, 704);
    ViewSettings d;
    d.XDOffset = 7;
    d.YDOffset = 3;
    EXPECT_EQ(mapD(10, 20, d, H).x, 77);
    EXPECT_EQ(mapD(10, 20, d, H).y, 462);
    EXPECT_EQ(mapG(10, 20, d, H).x, 70) << "D offsets move only the D profile";
}

TEST(ScreenMapping, failures) {
    const ViewSettings s;
    const double inf = std::numeric_limits<double>::infinity();
    // The finite input becomes infinite only when multiplied by the scale, which is reported as
    // overflow. An input that is already infinite or NaN, as in the next two checks, is an invalid
    // operation instead.
    EXPECT_EQ(errorOf([&] { mapG(1e308, 0, s, H); }), kOverflow);
    EXPECT_EQ(errorOf([&] { mapG(std::nan(""), 0, s, H); }), kInvalidOperation);
    EXPECT_EQ(errorOf([&] { mapD(0, inf, s, H); }), kInvalidOperation);
    // The last three checks bracket the integer limits. Scaled to 2e19 the value exceeds even 64
    // bits; 4e9 fits 64 bits but not a 32-bit pixel; 2e9 plus the offset of 50 still lies below
    // 2147483647 and passes.
    EXPECT_EQ(errorOf([&] { mapG(1e19, 0, s, H); }), kInvalidOperation);
    EXPECT_EQ(errorOf([&] { mapG(2e9, 0, s, H); }), kPixelOutOfRange);
    EXPECT_EQ(errorOf([&] { mapG(1e9, 0, s, H); }), "(no error)");
}

// The pixels of one line by the closed form, visiting only the part of the major axis that lies
// over the raster: an independent check of the clipped walk.
void referenceLine(Raster& r, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                   std::vector<std::pair<int, int>>& out) {
    // Between the corners of the 32-bit range, t can be about 2^31 over the raster and q about
    // 2^32, so 2 * t * q reaches about 2^64 and needs more than 64 bits.
    __extension__ using Wide = __int128;
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t len = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t q = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int sa = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int sb = (xMajor ? dy : dx) >= 0 ? 1 : -1;
    const std::int64_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
    const int majorSize = xMajor ? r.width() : r.height();
    for (std::int64_t a = 0; a < majorSize; ++a) {
        // Counts steps from the start whichever way the line runs. Accepting only 0 <= t < len
        // includes the start pixel and leaves out the end pixel.
        const std::int64_t t = (a - a0) * sa;
        if (t < 0 || t >= len)
            continue;
        // Rounds t * q / len to the nearest integer with halves going up. As m is a distance from
        // the start and takes its sign afterwards, halves move away from the start in both
        // directions. For (0,0) to (4,2), len is 4 and q is 2, so t = 1, 2, 3 give m = 1, 1, 2.
        const std::int64_t m = static_cast<std::int64_t>((Wide{2} * t * q + len) / (Wide{2} * len));
        const std::int64_t b = b0 + sb * m;
        const std::int64_t x = xMajor ? a : b, y = xMajor ? b : a;
        if (x >= 0 && x < r.width() && y >= 0 && y < r.height())
            out.emplace_back(static_cast<int>(x), static_cast<int>(y));
    }
}

// Scans row by row, so the result is ordered by y and then x. Default pair sorting goes by x
// first, so callers that use it must sort both lists before comparing them.
std::vector<std::pair<int, int>> painted(const Raster& r, Colour c) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            if (r.pixel(x, y) == c)
                out.emplace_back(x, y);
    return out;
}

TEST(RasterLine, end_pixel_left_out_and_polyline_continues) {
    Raster r(10, 10);
    r.setPenColour(kBlack);
    r.moveTo(1, 1);
    r.lineTo(5, 1);
    // Starts at (5,1), the end that the previous line left unpainted, so a joint between two lines
    // is painted once, by the later one.
    r.lineTo(5, 4);
    r.lineTo(5, 4); // zero length paints nothing
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {3, 1}, {4, 1},
                                                       {5, 1}, {5, 2}, {5, 3}};
    auto got = painted(r, kBlack);
    std::sort(got.begin(), got.end(), [](auto a, auto b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    EXPECT_EQ(got, expected);
}

TEST(RasterLine, slopes_and_directions) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> pixels;
    };
    // The first two cases are the same segment in opposite directions and paint different pixels:
    // at x = 1 the forward line has y = 1 and the reverse one y = 0. A line therefore cannot be
    // swapped end for end to simplify the walk. The last case has y as its major axis.
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}}, // halves go away from the start
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}}, {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {2, 5, 2, 1, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}}, {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        Raster r(8, 8);
        // No pen colour is set here, so this also relies on a new raster drawing in black.
        r.moveTo(c.x0, c.y0);
        r.lineTo(c.x1, c.y1);
        auto got = painted(r, kBlack);
        auto want = c.pixels;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST(RasterLine, clipping_paints_exactly_the_unclipped_pixels) {
    std::mt19937 rng(11);
    const std::int64_t far = 2'000'000'000;
    std::uniform_int_distribution<std::int64_t> near(-60, 100), huge(-far, far);
    for (int i = 0; i < 4000; ++i) {
        const bool wide = i % 2 == 1;
        auto pick = [&] {
            // Only every fourth line (i % 4 == 1) gets huge coordinates. The others stay within
            // -60 to 100, close enough to the 40 by 30 raster to cross its edges often.
            return static_cast<std::int32_t>(wide && i % 4 == 1 ? huge(rng) : near(rng));
        };
        const std::int32_t x0 = pick(), y0 = pick(), x1 = pick(), y1 = pick();
        Raster r(40, 30);
        r.moveTo(x0, y0);
        r.lineTo(x1, y1);
        std::vector<std::pair<int, int>> want;
        referenceLine(r, x0, y0, x1, y1, want);
        auto got = painted(r, kBlack);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        // Stops at the first differing line, and the message gives its ends so that the case can
        // be repeated alone.
        ASSERT_EQ(got, want) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
    // Ends at the far corners of the 32-bit range through the picture.
    Raster r(40, 30);
    // Each coordinate difference is 2^32 - 1, which does not fit in 32 bits. The line is the
    // diagonal x = y, so it crosses the raster from (0,0) to (29,29).
    r.moveTo(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min());
    r.lineTo(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max());
    std::vector<std::pair<int, int>> want;
    referenceLine(
        r, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), want);
    auto got = painted(r, kBlack);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // Equal lists could both be empty, as they are for a line that misses the raster; this proves
    // that pixels were really compared.
    EXPECT_FALSE(got.empty());
}

TEST(Draw, two_profiles_d_over_g) {
    // G from (0,0) to (10,0); D over the same pixels and on to (10,5).
    const TVertexArray t = {{0, 0, 0, 0, 0}, {0, 10, 0, 5, 0}, {0, 10, 0, 10, 5}};
    Raster r(kImageWidth, kImageHeight);
    // At the default settings G runs from (50,505) to (70,505), and D from (50,505) through
    // (60,505) to (70,495). They overlap only up to x = 60, which is why x = 65 on that row shows
    // G alone.
    drawToolpath(r, t, ViewSettings{});
    EXPECT_EQ(r.pixel(50, 505), kBlack) << "shared pixels end black";
    EXPECT_EQ(r.pixel(65, 505), kGreen) << "G alone stays green";
    EXPECT_EQ(r.pixel(70, 505), kWhite) << "the last G point is left out";
    EXPECT_EQ(r.pixel(61, 504), kBlack);
    EXPECT_EQ(r.pixel(70, 495), kWhite) << "the last D point is left out";
    EXPECT_EQ(r.pixel(0, 0), kWhite);
}

TEST(Draw, clears_first_and_handles_small_toolpaths) {
    Raster r(kImageWidth, kImageHeight);
    r.setPenColour(kGreen);
    r.moveTo(0, 0);
    r.lineTo(100, 100);
    drawToolpath(r, {{0, 1, 1, 2, 2}}, ViewSettings{});
    EXPECT_EQ(painted(r, kWhite).size(), std::size_t{kImageWidth} * kImageHeight)
        << "one step: cleared, nothing drawn";
    // Puts lines on the raster again, so the empty toolpath that follows has something to clear.
    drawToolpath(r, {{0, 1, 1, 2, 2}, {0, 50, 50, 60, 60}}, ViewSettings{});
    drawToolpath(r, {}, ViewSettings{});
    EXPECT_EQ(painted(r, kWhite).size(), std::size_t{kImageWidth} * kImageHeight)
        << "an empty toolpath: cleared, nothing drawn";
}

TEST(Draw, mapping_error_keeps_lines_drawn_before) {
    const TVertexArray t = {{0, 0, 0, 0, 0}, {0, 10, 0, 0, 0}, {0, 1e308, 0, 0, 0}};
    Raster r(kImageWidth, kImageHeight);
    // The first G line, from x = 50 to 70, must already be painted when mapping the third point
    // fails. Mapping all points before drawing would break this.
    EXPECT_EQ(errorOf([&] { drawToolpath(r, t, ViewSettings{}); }), kOverflow);
    EXPECT_EQ(r.pixel(55, 505), kGreen);
}

TEST(AutoScale, examples_and_edges) {
    struct Case {
        const char* name;
        TVertexArray t;
        const char *scale, *offsetX, *offsetY;
    };
    // The smaller of the two fits decides the scale, and its text keeps two decimals: a box 200
    // high gives 705 / 200 = 3.525, shown as 3.52. A width of 2e6 gives about 0.0005, shown as 0.
    // A line of zero width is valid, because the height alone can decide.
    const Case cases[] = {
        {"width_decides", {{0, -40, -10, 160, 90}}, "5.2", "208", "144"},
        {"height_decides", {{0, 0, 0, 0, 0}, {0, 200, 200, 200, 200}}, "3.52", "168", "0"},
        {"vertical_line", {{0, 10, 0, 10, 0}, {0, 10, 100, 10, 100}}, "7.05", "450", "0"},
        {"d_profile_sets_the_box",
         {{0, 0, 0, -40, -10}, {0, 10, 10, 160, 90}},
         "5.2",
         "208",
         "144"},
        {"huge_extent_gives_zero", {{0, 0, 0, 0, 0}, {0, 2e6, 1, 0, 0}}, "0", "520", "352"},
        {"nan_after_the_start_is_passed_over",
         {{0, 0, 0, 0, 0}, {0, std::nan(""), std::nan(""), 200, 200}},
         "3.52",
         "168",
         "0"},
        {"extremes_anywhere_in_a_longer_toolpath",
         {{0, 50, 50, 50, 50},
          {0, 60, 60, 60, 60},
          {0, 70, 40, 70, 40},
          {0, 55, 55, 55, 55},
          {0, 52, 52, 52, 52},
          {0, 0, 0, 51, 51},
          {0, 53, 53, 53, 53},
          {0, 54, 54, 54, 54},
          {0, 51, 51, 200, 200}},
         "3.52",
         "168",
         "0"},
        // The box's ratio is exactly the area's single-precision aspect; the width would give
        // 176.24.
        {"ratio_equal_to_aspect_lets_height_decide",
         {{0, 0, 0, 0, 0}, {0, 1.4765957593917847 * 4, 4, 0, 0}},
         "176.25",
         "-1",
         "0"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoScaleTexts texts = autoScaleTexts(c.t, kImageWidth, kImageHeight);
        EXPECT_EQ(texts.scale, c.scale);
        EXPECT_EQ(texts.offsetX, c.offsetX);
        EXPECT_EQ(texts.offsetY, c.offsetY);
    }
}

TEST(AutoScale, worked_example_places_the_box) {
    const TVertexArray t = {{0, -40, -10, 160, 90}};
    const AutoScaleTexts texts = autoScaleTexts(t, kImageWidth, kImageHeight);
    ViewSettings s;
    // Goes through the texts, as the window's edits do, so their rounding is part of the check.
    // With 5.2, 208 and 144, x = -40 gives -208 + 208 = 0 and x = 160 gives 832 + 208 = 1040,
    // while y = 90 gives 705 - 144 - 468 = 93.
    applySettingsTexts({"0.05", texts.scale, texts.offsetX, texts.offsetY, "0", "0", "2"}, s);
    EXPECT_EQ(mapG(-40, 0, s, H).x, 0);
    EXPECT_EQ(mapG(160, 0, s, H).x, 1040);
    EXPECT_EQ(mapG(0, 90, s, H).y, 93);
    EXPECT_EQ(mapG(0, -10, s, H).y, 613);
}

// A newly loaded toolpath is fitted inside the margin: the same box as
// worked_example_places_the_box lands kFitMargin in from every edge, where AutoScale puts it on the
// edges.
TEST(AutoScale, fitted_keeps_a_margin) {
    const TVertexArray t = {{0, -40, -10, 160, 90}};
    const AutoScaleTexts texts = fittedTexts(t, kImageWidth, kImageHeight);
    ViewSettings s;
    applySettingsTexts({"0.05", texts.scale, texts.offsetX, texts.offsetY, "0", "0", "2"}, s);
    EXPECT_GE(mapG(-40, 0, s, H).x, kFitMargin);
    EXPECT_LE(mapG(160, 0, s, H).x, kImageWidth - 1 - kFitMargin);
    EXPECT_GE(mapG(0, 90, s, H).y, kFitMargin);
    EXPECT_LE(mapG(0, -10, s, H).y, kImageHeight - 1 - kFitMargin);
    // One side touches its margin: the box is as large as the margin allows.
    EXPECT_TRUE(mapG(-40, 0, s, H).x == kFitMargin || mapG(0, 90, s, H).y == kFitMargin);
    EXPECT_EQ(errorOf([] { fittedTexts({}, kImageWidth, kImageHeight); }), kAutoScaleEmpty);
}

TEST(AutoScale, failures) {
    // A flat box has no height to divide by. The single point in the next check has neither width
    // nor height, and that is reported as an invalid operation instead.
    EXPECT_EQ(errorOf([] {
                  autoScaleTexts({{0, 0, 5, 10, 5}}, kImageWidth, kImageHeight);
              }),
              kDivisionByZero);
    EXPECT_EQ(errorOf([] {
                  autoScaleTexts({{0, 3, 5, 3, 5}}, kImageWidth, kImageHeight);
              }),
              kInvalidOperation);
    EXPECT_EQ(errorOf([] { autoScaleTexts({}, kImageWidth, kImageHeight); }), kAutoScaleEmpty);
    // The first G point starts the box, so a NaN there is kept, whereas one in a later step is
    // passed over, as the NaN case in examples_and_edges shows.
    EXPECT_EQ(errorOf([] {
                  autoScaleTexts({{0, std::nan(""), 0, 10, 10}}, kImageWidth, kImageHeight);
              }),
              kInvalidOperation)
        << "a NaN start stays in the box";
    EXPECT_EQ(errorOf([] {
                  autoScaleTexts({{0, 0, 0, 1e-9, 1e-9}}, kImageWidth, kImageHeight);
              }),
              kAutoScaleTooSmall);
}

} // namespace
} // namespace korvex
