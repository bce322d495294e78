// The dialogs' one preview: outlines fitted to the raster, zoomed and panned, with a legend,
// labels and a scale bar; the texts are placed here and written by whoever has a font.
#pragma once

#include "model/path.h"
#include "view/raster.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

struct PreviewLine {
    std::vector<Point2> points; // non-finite points are left out, breaking the line there
    Colour colour = kBlack;
    std::string legend; // its name in the legend ("root"); "" keeps it out of the legend
    bool pairs = false; // the points taken two by two, each pair its own segment
};

// A text written at a point of the drawing, in `colour`.
struct PreviewLabel {
    Point2 at;
    std::string text;
    Colour colour = kBlack;
};

struct PreviewContent {
    std::vector<PreviewLine> lines;
    std::vector<PreviewLabel> labels;
};

// How the fitted picture is seen: a pixel of the fitted picture at (x, y) is shown at
// (zoom * x + panX, zoom * y + panY). The default shows the fit itself.
struct PreviewView {
    double zoom = 1;
    double panX = 0;
    double panY = 0;
    friend bool operator==(const PreviewView&, const PreviewView&) = default;
};

// Zoomed by `factor` with the pixel (x, y) showing the same point as before.
PreviewView zoomedAbout(const PreviewView& view, double factor, double x, double y);
// Moved by (dx, dy) pixels.
PreviewView pannedBy(const PreviewView& view, double dx, double dy);

inline constexpr int kPreviewMargin = 8; // pixels kept free around the fitted outlines
inline constexpr int kPreviewRow = 16;   // the height of a row of text: legend, scale bar
inline constexpr int kLegendSample = 20; // the length of a legend entry's line

// Drawing units to pixels: the finite points of the lines fitted into the picture less its
// margins, the legend's rows above and the scale bar's row below, one scale for x and y, y
// upwards, centred; then the view applied. Pixel centres are whole numbers.
class PreviewFit {
  public:
    PreviewFit(const PreviewContent& content, int width, int height, int legendRows,
               const PreviewView& view);

    bool empty() const { return empty_; }                // no finite point to fit
    double scale() const { return scale_ * view_.zoom; } // pixels per drawing unit
    double x(Point2 p) const { return view_.zoom * (left_ + (p.x - minX_) * scale_) + view_.panX; }
    double y(Point2 p) const {
        return view_.zoom * (bottom_ - (p.y - minY_) * scale_) + view_.panY;
    }
    // The drawing's point shown at pixel (x, y).
    Point2 pointAt(double x, double y) const;

  private:
    PreviewView view_;
    bool empty_ = true;
    double minX_ = 0, minY_ = 0, scale_ = 1, left_ = 0, bottom_ = 0;
};

// A text to write: its row's top-left pixel (a row is kPreviewRow high).
struct PreviewText {
    std::string text;
    int x = 0;
    int y = 0;
    Colour colour = kBlack;
    friend bool operator==(const PreviewText&, const PreviewText&) = default;
};

// A text's width in pixels, as the font that writes it measures it.
using TextWidth = std::function<int(std::string_view)>;

// The length of the scale bar, in drawing units: 1, 2 or 5 times a power of ten, the shortest
// that is at least 60 pixels long at `pixelsPerUnit` (so at most 150); 0 for no finite scale.
double scaleBarLength(double pixelsPerUnit);

// Clears the raster and draws the content: the lines in their order, each legend name's sample
// line at the top (entries left to right, in rows as wide as the picture), and the scale bar at
// the bottom left. Returns the texts to write over it: legend names, labels, the scale bar's
// length ("10 mm").
std::vector<PreviewText> drawOutlinePreview(Raster& raster, const PreviewContent& content,
                                            const PreviewView& view, const TextWidth& textWidth);

} // namespace korvex
