// The dialogs' preview: fit, view, lines, legend, labels and scale bar on the raster.
#include "view/outline_preview.h"

#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvex {

namespace {

constexpr int kLegendGap = 12;  // pixels between a legend entry and the next
constexpr int kSampleGap = 4;   // pixels between a legend line and its name
constexpr int kBarMinimum = 60; // the scale bar's shortest length in pixels
constexpr int kTick = 4;        // the height of the scale bar's end ticks

bool finite(Point2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The raster clips whatever lies outside; only keep the number within its type.
std::int32_t pixel(double v) {
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e9, 1e9)));
}

struct LegendEntry {
    const PreviewLine* line;
    int x;
    int y;
};

// Entries left to right, a new row when the next would pass the right margin.
std::vector<LegendEntry> layoutLegend(const PreviewContent& content, int width,
                                      const TextWidth& textWidth) {
    std::vector<LegendEntry> entries;
    int x = kPreviewMargin, y = kPreviewMargin;
    for (const PreviewLine& line : content.lines) {
        if (line.legend.empty() ||
            std::any_of(entries.begin(), entries.end(),
                        [&](const LegendEntry& e) { return e.line->legend == line.legend; }))
            continue;
        const int w = kLegendSample + kSampleGap + textWidth(line.legend);
        if (x > kPreviewMargin && x + w > width - kPreviewMargin) {
            x = kPreviewMargin;
            y += kPreviewRow;
        }
        entries.push_back({&line, x, y});
        x += w + kLegendGap;
    }
    return entries;
}

int rowsOf(const std::vector<LegendEntry>& entries) {
    return entries.empty() ? 0 : (entries.back().y - kPreviewMargin) / kPreviewRow + 1;
}

class Pen {
  public:
    Pen(Raster& raster, const PreviewFit& fit) : raster_(raster), fit_(fit) {}

    // The finite runs of `points`, each with its last pixel drawn too (lineTo leaves it out).
    void polyline(const std::vector<Point2>& points) {
        bool down = false;
        Point2 last{};
        for (const Point2& p : points) {
            if (!finite(p)) {
                if (down)
                    endAt(last);
                down = false;
                continue;
            }
            if (down)
                raster_.lineTo(pixel(fit_.x(p)), pixel(fit_.y(p)));
            else
                raster_.moveTo(pixel(fit_.x(p)), pixel(fit_.y(p)));
            down = true;
            last = p;
        }
        if (down)
            endAt(last);
    }
    void pairs(const std::vector<Point2>& points) {
        for (std::size_t i = 0; i + 1 < points.size(); i += 2)
            if (finite(points[i]) && finite(points[i + 1]))
                polyline({points[i], points[i + 1]});
    }

  private:
    void endAt(Point2 p) {
        const std::int32_t x = pixel(fit_.x(p)), y = pixel(fit_.y(p));
        raster_.moveTo(x, y);
        raster_.lineTo(x + 1, y);
    }

    Raster& raster_;
    const PreviewFit& fit_;
};

void line(Raster& raster, int x0, int y0, int x1, int y1) {
    raster.moveTo(x0, y0);
    raster.lineTo(x1, y1);
}

} // namespace

PreviewView zoomedAbout(const PreviewView& view, double factor, double x, double y) {
    return {view.zoom * factor, x - factor * (x - view.panX), y - factor * (y - view.panY)};
}

PreviewView pannedBy(const PreviewView& view, double dx, double dy) {
    return {view.zoom, view.panX + dx, view.panY + dy};
}

PreviewFit::PreviewFit(const PreviewContent& content, int width, int height, int legendRows,
                       const PreviewView& view)
    : view_(view) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double maxX = -inf, maxY = -inf;
    minX_ = minY_ = inf;
    for (const PreviewLine& line : content.lines)
        for (const Point2& p : line.points)
            if (finite(p)) {
                minX_ = std::min(minX_, p.x);
                maxX = std::max(maxX, p.x);
                minY_ = std::min(minY_, p.y);
                maxY = std::max(maxY, p.y);
            }
    empty_ = !(minX_ <= maxX);
    if (empty_) {
        minX_ = minY_ = 0;
        return;
    }
    // From the first to the last pixel of the area left for the outlines.
    const double top = kPreviewMargin + legendRows * kPreviewRow;
    const double bottom = height - 1 - kPreviewMargin - kPreviewRow;
    const double w = width - 1 - 2 * kPreviewMargin, h = bottom - top;
    const double dx = maxX - minX_, dy = maxY - minY_;
    scale_ = std::min(dx > 0 ? w / dx : inf, dy > 0 ? h / dy : inf);
    if (!std::isfinite(scale_) || !(scale_ > 0))
        scale_ = 1; // a single point, or no room
    left_ = kPreviewMargin + (w - dx * scale_) / 2;
    bottom_ = bottom - (h - dy * scale_) / 2;
}

Point2 PreviewFit::pointAt(double x, double y) const {
    const double fx = (x - view_.panX) / view_.zoom, fy = (y - view_.panY) / view_.zoom;
    return {minX_ + (fx - left_) / scale_, minY_ + (bottom_ - fy) / scale_};
}

double scaleBarLength(double pixelsPerUnit) {
    if (!std::isfinite(pixelsPerUnit) || !(pixelsPerUnit > 0))
        return 0;
    double length = std::pow(10.0, std::floor(std::log10(kBarMinimum / pixelsPerUnit)));
    // 1, 2, 5 times the power below the shortest length, then the next power's: one of them
    // is the first at or above the shortest, as each is at most 2.5 times the one before.
    for (const double step : {1.0, 2.0, 5.0, 10.0, 20.0})
        if (length * step * pixelsPerUnit >= kBarMinimum * (1 - 1e-12))
            return length * step;
    return 0;
}

std::vector<PreviewText> drawOutlinePreview(Raster& raster, const PreviewContent& content,
                                            const PreviewView& view, const TextWidth& textWidth) {
    raster.fillRect(0, 0, raster.width(), raster.height());
    std::vector<PreviewText> texts;
    const std::vector<LegendEntry> legend = layoutLegend(content, raster.width(), textWidth);
    const PreviewFit fit(content, raster.width(), raster.height(), rowsOf(legend), view);
    Pen pen(raster, fit);
    for (const PreviewLine& l : content.lines) {
        raster.setPenColour(l.colour);
        if (l.pairs)
            pen.pairs(l.points);
        else
            pen.polyline(l.points);
    }
    for (const PreviewLabel& label : content.labels)
        if (finite(label.at))
            texts.push_back({label.text, pixel(fit.x(label.at)) + kSampleGap,
                             pixel(fit.y(label.at)) - kPreviewRow, label.colour});
    // The legend and the scale bar over the outlines, so that zooming cannot hide them.
    for (const LegendEntry& e : legend) {
        const int middle = e.y + kPreviewRow / 2;
        raster.fillRect(e.x, e.y, e.x + kLegendSample + kSampleGap + textWidth(e.line->legend),
                        e.y + kPreviewRow);
        raster.setPenColour(e.line->colour);
        for (const int dy : {0, 1}) // two pixels thick, to show its colour
            line(raster, e.x, middle + dy, e.x + kLegendSample, middle + dy);
        texts.push_back({e.line->legend, e.x + kLegendSample + kSampleGap, e.y, kBlack});
    }
    if (fit.empty())
        return texts;
    const double length = scaleBarLength(fit.scale());
    if (length <= 0)
        return texts;
    const int pixels = pixel(length * fit.scale());
    const int barY = raster.height() - 1 - kPreviewMargin - kPreviewRow / 2;
    const int left = kPreviewMargin, right = kPreviewMargin + pixels;
    const std::string text = numberText(length) + " mm";
    // Cleared under it, as the legend is, for outlines zoomed or panned there.
    raster.fillRect(left - kSampleGap, barY - kPreviewRow / 2 + 1,
                    right + 2 * kSampleGap + textWidth(text), barY + kPreviewRow / 2 + 1);
    raster.setPenColour(kBlack);
    line(raster, left, barY, right + 1, barY);
    line(raster, left, barY - kTick, left, barY + 1);
    line(raster, right, barY - kTick, right, barY + 1);
    texts.push_back({text, right + kSampleGap, barY - kPreviewRow / 2, kBlack});
    return texts;
}

} // namespace korvex
