// The dialogs' preview drawing: where outlines land, zoom and pan, gaps, legend and scale bar.
#include "view/outline_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace korvex {
namespace {

constexpr Colour kRed = rgb(208, 0, 0);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Six pixels a character, as a fixed-width font would measure.
int fixedWidth(std::string_view text) {
    return 6 * static_cast<int>(text.size());
}

std::vector<Point2> square(double side) {
    return {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
}

PreviewContent squareContent(std::string legend = "") {
    PreviewContent content;
    content.lines.push_back({square(10), kRed, std::move(legend)});
    return content;
}

struct NamedPixel {
    int x, y;
    Colour colour;
};

void expectPixels(const Raster& raster, const std::vector<NamedPixel>& pixels) {
    for (const NamedPixel& p : pixels) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_EQ(raster.pixel(p.x, p.y), p.colour);
    }
}

// A 120 x 120 picture keeps 8 pixels free around it and a 16-pixel row at the bottom for the
// scale bar: a 10 x 10 square is 87 pixels, from x = 16 to 103 and y = 8 to 95.
TEST(OutlinePreview, outlines_land_on_the_expected_pixels) {
    PreviewContent gap;
    gap.lines.push_back({{{0, 0}, {10, 0}, {kNaN, 5}, {10, 10}, {0, 10}, {0, 0}}, kRed, ""});
    PreviewContent infinite = squareContent();
    infinite.lines[0].points.insert(infinite.lines[0].points.begin() + 2, {kInf, 1e300});
    infinite.lines.push_back({{{-kInf, 0}, {kNaN, kNaN}}, kBlack, ""});
    struct Case {
        const char* name;
        PreviewContent content;
        std::vector<NamedPixel> pixels;
        PreviewView view = {};
    };
    const Case cases[] = {
        {"square",
         squareContent(),
         {{16, 8, kRed},
          {103, 8, kRed},
          {16, 95, kRed},
          {103, 95, kRed},
          {60, 8, kRed},
          {103, 50, kRed},
          {15, 8, kWhite},
          {104, 50, kWhite},
          {60, 50, kWhite},
          {60, 7, kWhite}}},
        // The right side's end is not a number: the line breaks there and resumes after it.
        {"a gap at a point that is no number",
         gap,
         {{16, 8, kRed}, {103, 8, kRed}, {103, 50, kWhite}, {16, 50, kRed}, {103, 95, kRed}}},
        // Points at infinity neither move the fit nor draw anything.
        {"infinite points skipped",
         infinite,
         {{16, 8, kRed}, {103, 95, kRed}, {16, 50, kRed}, {60, 50, kWhite}}},
        // The legend's row moves the outlines down: 71 pixels, from x = 24 to 95, y = 24 to 95.
        {"legend row on top",
         squareContent("block"),
         {{24, 24, kRed},
          {95, 95, kRed},
          {16, 60, kWhite},
          {8, 16, kRed},
          {27, 17, kRed},
          {28, 16, kWhite},
          {8, 15, kWhite}}},
        // Panned 10 down, the bottom edge lies in the scale bar's row, cleared for the bar and
        // its "10 mm" (to x = 95 + 8 + 30, past the picture); above the row it is drawn.
        {"panned under the scale bar",
         squareContent(),
         {{16, 18, kRed},
          {16, 95, kRed},
          {16, 96, kWhite},
          {16, 105, kWhite},
          {60, 105, kWhite},
          {103, 95, kRed},
          {103, 105, kWhite},
          {8, 103, kBlack}},
         pannedBy({}, 0, 10)},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster raster(120, 120);
        drawOutlinePreview(raster, c.content, c.view, fixedWidth);
        expectPixels(raster, c.pixels);
    }
}

TEST(OutlinePreview, texts_of_legend_labels_and_scale_bar) {
    PreviewContent content = squareContent("block");
    content.lines.push_back({square(5), kGreen, "wire at G"});
    content.lines.push_back({square(4), kGreen, "wire at G"}); // listed once
    content.lines.push_back({square(3), kBlack, ""});          // not listed
    content.labels.push_back({{10, 10}, "root", kRed});
    content.labels.push_back({{kNaN, 10}, "nowhere", kRed});
    Raster raster(120, 120);
    const std::vector<PreviewText> texts = drawOutlinePreview(raster, content, {}, fixedWidth);
    // "block" fills the first row to x = 8 + 20 + 4 + 30 + 12 = 74; "wire at G" (78 pixels
    // with its line) does not fit before 112 and starts the second row. Two rows: the square
    // is 55 pixels, from x = 32 to 87 and y = 40 to 95; the root label sits right of and
    // above its point. The scale bar: 5 mm is 27.5 pixels, 10 mm 55, 20 mm 110.
    const std::vector<PreviewText> expected = {
        {"root", 87 + 4, 40 - kPreviewRow, kRed},
        {"block", 32, 8, kBlack},
        {"wire at G", 32, 24, kBlack},
        {"20 mm", 8 + 110 + 4, 103 - 8, kBlack},
    };
    EXPECT_EQ(texts, expected);
    expectPixels(raster, {{32, 40, kRed},
                          {87, 95, kRed},
                          {8, 16, kRed},
                          {8, 32, kGreen},
                          {8, 103, kBlack},
                          {118, 103, kBlack},
                          {118, 99, kBlack},
                          {119, 103, kWhite},
                          {8, 98, kWhite}});
}

// The view acts on pixels: zooming about a pixel leaves the point shown there in place, panning
// moves every point by exactly the pixels asked.
TEST(OutlinePreview, zoom_about_a_pixel_and_pan) {
    const PreviewContent content = squareContent();
    struct Case {
        const char* name;
        PreviewView from;
        PreviewView to;
        double x, y; // a pixel of the picture seen as `from`
        double dx, dy;
    };
    const PreviewView zoomed = zoomedAbout({}, 3, 10, 10);
    const Case cases[] = {
        {"zoom in about a corner", {}, zoomedAbout({}, 2, 16, 95), 16, 95, 0, 0},
        {"zoom out about the middle", {}, zoomedAbout({}, 0.5, 60, 51), 60, 51, 0, 0},
        {"zoom again about another pixel", zoomed, zoomedAbout(zoomed, 1.5, 100, 7), 100, 7, 0, 0},
        {"pan", {}, pannedBy({}, 10, -5), 16, 95, 10, -5},
        {"pan after a zoom", zoomed, pannedBy(zoomed, -7, 3), 30, 30, -7, 3},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point2 before = PreviewFit(content, 120, 120, 0, c.from).pointAt(c.x, c.y);
        const PreviewFit viewed(content, 120, 120, 0, c.to);
        const Point2 after = viewed.pointAt(c.x + c.dx, c.y + c.dy);
        EXPECT_NEAR(after.x, before.x, 1e-9);
        EXPECT_NEAR(after.y, before.y, 1e-9);
        EXPECT_NEAR(viewed.x(before), c.x + c.dx, 1e-9);
        EXPECT_NEAR(viewed.y(before), c.y + c.dy, 1e-9);
    }
    // As drawn: zoomed twice about the bottom-left corner, the corner stays and the square's
    // middle lands on the top-right corner; panned, the corners move with it.
    Raster zoomedIn(120, 120);
    drawOutlinePreview(zoomedIn, content, zoomedAbout({}, 2, 16, 95), fixedWidth);
    expectPixels(zoomedIn, {{16, 95, kRed}, {60, 95, kRed}, {16, 20, kRed}, {103, 8, kWhite}});
    Raster panned(120, 120);
    drawOutlinePreview(panned, content, pannedBy({}, 10, -5), fixedWidth);
    expectPixels(panned, {{26, 3, kRed},
                          {113, 3, kRed},
                          {26, 90, kRed},
                          {113, 90, kRed},
                          {16, 8, kWhite},
                          {103, 95, kWhite}});
}

TEST(OutlinePreview, scale_bar_is_one_two_or_five_and_60_to_150_pixels) {
    struct Case {
        double pixelsPerUnit;
        double length;
    };
    const Case cases[] = {{8.7, 10}, {1, 100},   {60, 1},     {59.9, 2}, {0.3, 200},
                          {25, 5},   {150, 0.5}, {1e-6, 1e8}, {0, 0},    {-1, 0},
                          {kInf, 0}, {kNaN, 0},  {3e5, 2e-4}};
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsPerUnit);
        EXPECT_NEAR(scaleBarLength(c.pixelsPerUnit), c.length, c.length * 1e-12);
    }
    // Every scale between: the bar between 60 and 150 pixels, its length a 1, 2 or 5.
    for (double scale = 1e-3; scale < 1e4; scale *= 1.037) {
        SCOPED_TRACE(scale);
        const double length = scaleBarLength(scale);
        EXPECT_GE(length * scale, 60 * (1 - 1e-9));
        EXPECT_LE(length * scale, 150 * (1 + 1e-9));
        const double leading = length / std::pow(10.0, std::floor(std::log10(length) + 1e-9));
        EXPECT_TRUE(std::abs(leading - 1) < 1e-9 || std::abs(leading - 2) < 1e-9 ||
                    std::abs(leading - 5) < 1e-9)
            << leading;
    }
}

TEST(OutlinePreview, nothing_finite_draws_only_the_legend) {
    PreviewContent content;
    content.lines.push_back({{{kNaN, 0}, {kInf, 1}}, kRed, "wire"});
    Raster raster(100, 60);
    const std::vector<PreviewText> texts = drawOutlinePreview(raster, content, {}, fixedWidth);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "wire");
    int red = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            red += raster.pixel(x, y) == kRed ? 1 : 0;
    EXPECT_EQ(red, 2 * kLegendSample);
}

} // namespace
} // namespace korvex
