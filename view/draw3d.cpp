// The 3D drawing: project every point, order the segments by depth slices, draw far to near.
#include "view/draw3d.h"

#include "view/stroke_letters.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace korvex {

namespace {

constexpr std::uint16_t kNoSlice = 0xFFFF;
static_assert(kDepthSlices < kNoSlice);
// Pixels beyond this are clipped by the raster all the same, and no sum of two overflows.
constexpr double kPixelLimit = 1e9;
constexpr std::size_t kKeys = 2 * kDepthSlices;

// The ribbon and the tower planes shade the picture: every other line is drawn over them,
// whatever its depth, so that a dense ribbon never hides the paths it joins.
bool isShading(SceneLayer layer) {
    return layer == SceneLayer::Ribbon || layer == SceneLayer::Travel;
}

SceneDrawBuffers::Projected toPixel(const ScreenPoint& s) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.depth))
        return {0, 0, NAN};
    auto pixel = [](double v) {
        return static_cast<std::int32_t>(std::lrint(std::clamp(v, -kPixelLimit, kPixelLimit)));
    };
    return {pixel(s.x), pixel(s.y), static_cast<float>(s.depth)};
}

std::uint16_t sliceOf(const SceneDrawBuffers::Projected& a, const SceneDrawBuffers::Projected& b) {
    if (!std::isfinite(a.depth) || !std::isfinite(b.depth))
        return kNoSlice;
    if (a.x == b.x && a.y == b.y)
        return kNoSlice; // draws no pixel
    const float mid = std::clamp((a.depth + b.depth) * 0.5f, 0.0f, 1.0f);
    return static_cast<std::uint16_t>(
        std::min(static_cast<int>(mid * kDepthSlices), kDepthSlices - 1));
}

void project(const Scene3& scene, const Projector& projector, SceneDrawBuffers& b) {
    std::size_t total = 0;
    for (const Polyline3& line : scene.polylines)
        total += line.points.size();
    b.points.resize(total);
    std::size_t at = 0;
    for (const Polyline3& line : scene.polylines)
        for (const Point3& p : line.points)
            b.points[at++] = toPixel(projector.project(p));
}

// A counting sort of the segments: the shading's, then the other lines', each by slice, the
// farthest first; within a slice, by layer, then in the scene's order.
void order(const Scene3& scene, SceneDrawBuffers& b) {
    const std::size_t n = scene.polylines.size();
    b.firstPoint.resize(n + 1);
    b.firstPoint[0] = 0;
    for (std::size_t p = 0; p < n; ++p)
        b.firstPoint[p + 1] = b.firstPoint[p] + scene.polylines[p].points.size();
    b.byLayer.resize(n);
    for (std::size_t p = 0; p < n; ++p)
        b.byLayer[p] = static_cast<std::uint32_t>(p);
    std::stable_sort(b.byLayer.begin(), b.byLayer.end(), [&](std::uint32_t l, std::uint32_t r) {
        return scene.polylines[l].layer < scene.polylines[r].layer;
    });

    b.slice.assign(b.points.size(), kNoSlice);
    b.sliceStart.assign(kKeys + 1, 0);
    for (std::size_t i = 0; i + 1 < b.points.size(); ++i)
        b.slice[i] = sliceOf(b.points[i], b.points[i + 1]);
    for (std::size_t p = 0; p < n; ++p)
        b.slice[b.firstPoint[p + 1] - 1] = kNoSlice; // no segment joins two polylines
    // The key: the shading first, then the lines; within each, far to near.
    auto key = [&](std::uint32_t p, std::uint16_t s) {
        const std::size_t pass = isShading(scene.polylines[p].layer) ? 0 : kDepthSlices;
        return pass + static_cast<std::size_t>(kDepthSlices - 1 - s);
    };
    for (std::uint32_t p = 0; p < n; ++p)
        for (std::size_t i = b.firstPoint[p]; i + 1 < b.firstPoint[p + 1]; ++i)
            if (b.slice[i] != kNoSlice)
                ++b.sliceStart[key(p, b.slice[i]) + 1];
    for (std::size_t k = 0; k < kKeys; ++k)
        b.sliceStart[k + 1] += b.sliceStart[k];
    b.order.resize(b.sliceStart[kKeys]);
    for (const std::uint32_t p : b.byLayer)
        for (std::size_t i = b.firstPoint[p]; i + 1 < b.firstPoint[p + 1]; ++i)
            if (b.slice[i] != kNoSlice)
                b.order[b.sliceStart[key(p, b.slice[i])]++] = {static_cast<std::uint32_t>(i), p};
}

// A direction on the picture; shorter than a pixel, none.
struct Direction {
    double x = 0, y = 0;
    bool none() const { return std::hypot(x, y) < 1; }
};

// Whether the frame's edges from a corner, `a` and `b`, leave the quarter (sx, sy) round it
// clear: neither runs into it, nor does the angle between them (under a half turn, as the frame
// is convex) span it.
bool quarterClear(Direction a, Direction b, int sx, int sy) {
    const auto into = [&](Direction d) { return !d.none() && d.x * sx > 0 && d.y * sy > 0; };
    if (into(a) || into(b))
        return false;
    if (a.none() || b.none())
        return true;
    const auto cross = [](Direction u, Direction v) { return u.x * v.y - u.y * v.x; };
    const Direction middle{static_cast<double>(sx), static_cast<double>(sy)};
    const double turn = cross(a, b);
    return turn == 0 || cross(a, middle) * turn <= 0 || cross(middle, b) * turn <= 0;
}

// The quarter round a label's corner its box goes in: away from the frame's edges, the corner's
// own outward side first; of those, one inside the picture; else the first clear one, moved
// into the picture. Ties (a frame seen edge on) go away from the scene's centre.
std::pair<int, int> labelPlace(const SceneDrawBuffers::Projected& at, Direction a, Direction b,
                               const ScreenPoint& centre, int width, const Raster& raster) {
    const auto unit = [](Direction d) {
        const double l = std::hypot(d.x, d.y);
        return d.none() ? Direction{} : Direction{d.x / l, d.y / l};
    };
    const Direction out{-(unit(a).x + unit(b).x), -(unit(a).y + unit(b).y)};
    const auto sign = [](double v, double tie) { return std::abs(v) > 1e-9 ? v > 0 : tie > 0; };
    const int sx = sign(out.x, at.x - centre.x) ? 1 : -1;
    const int sy = sign(out.y, at.y - centre.y) ? 1 : -1;
    const int gap = 2 * kLetterGap;
    const int maxLeft = raster.width() - kLetterGap - width;
    const int maxTop = raster.height() - kLetterGap - kLetterHeight;
    const auto box = [&](int qx, int qy) {
        return std::pair{qx > 0 ? at.x + gap : at.x - gap - width,
                         qy > 0 ? at.y + gap : at.y - gap - kLetterHeight};
    };
    const std::pair<int, int> quarters[] = {{sx, sy}, {sx, -sy}, {-sx, sy}, {-sx, -sy}};
    std::optional<std::pair<int, int>> firstClear;
    for (const auto& [qx, qy] : quarters) {
        if (!quarterClear(a, b, qx, qy))
            continue;
        const auto [left, top] = box(qx, qy);
        if (left >= kLetterGap && left <= maxLeft && top >= kLetterGap && top <= maxTop)
            return {left, top};
        if (!firstClear)
            firstClear = {left, top};
    }
    const auto [left, top] = firstClear.value_or(box(sx, sy));
    return {std::clamp(left, kLetterGap, std::max(kLetterGap, maxLeft)),
            std::clamp(top, kLetterGap, std::max(kLetterGap, maxTop))};
}

void drawLabels(Raster& raster, const Scene3& scene, const Projector& projector) {
    const ScreenPoint centre = projector.project(scene.box.centre());
    for (const SceneLabel& label : scene.labels) {
        const ScreenPoint at = projector.project(label.at);
        const ScreenPoint n0 = projector.project(label.neighbours[0]);
        const ScreenPoint n1 = projector.project(label.neighbours[1]);
        if (!std::isfinite(at.depth) || !std::isfinite(n0.depth) || !std::isfinite(n1.depth) ||
            !std::isfinite(centre.depth))
            continue;
        const auto [left, top] =
            labelPlace(toPixel(at), {n0.x - at.x, n0.y - at.y}, {n1.x - at.x, n1.y - at.y}, centre,
                       strokeTextWidth(label.text), raster);
        drawStrokeText(raster, left, top, label.text, label.colour);
    }
}

} // namespace

Colour fadedColour(Colour colour, double fade) {
    auto channel = [&](int shift) {
        const double c = (colour >> shift) & 0xFF;
        return static_cast<std::uint8_t>(std::lrint(c + (255 - c) * fade));
    };
    return rgb(channel(16), channel(8), channel(0));
}

void drawScene(Raster& raster, const Scene3& scene, const Camera& camera, SceneDrawBuffers& buffers,
               std::span<const Polyline3> overlay) {
    raster.fillRect(0, 0, raster.width(), raster.height());
    if (scene.box.empty)
        return;
    const Projector projector(camera, scene.box, raster.width(), raster.height());
    project(scene, projector, buffers);
    order(scene, buffers);
    for (const SceneDrawBuffers::Segment& s : buffers.order) {
        const double depth = (buffers.slice[s.point] + 0.5) / kDepthSlices;
        raster.setPenColour(fadedColour(scene.polylines[s.polyline].colour, kFarFade * depth));
        const SceneDrawBuffers::Projected& a = buffers.points[s.point];
        const SceneDrawBuffers::Projected& b = buffers.points[s.point + 1];
        raster.moveTo(a.x, a.y);
        raster.lineTo(b.x, b.y);
    }
    drawLabels(raster, scene, projector);
    for (const Polyline3& line : overlay) {
        raster.setPenColour(line.colour);
        for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
            const auto a = toPixel(projector.project(line.points[i]));
            const auto b = toPixel(projector.project(line.points[i + 1]));
            if (!std::isfinite(a.depth) || !std::isfinite(b.depth))
                continue;
            raster.moveTo(a.x, a.y);
            raster.lineTo(b.x, b.y);
        }
    }
}

void drawScene(Raster& raster, const Scene3& scene, const Camera& camera,
               std::span<const Polyline3> overlay) {
    SceneDrawBuffers buffers;
    drawScene(raster, scene, camera, buffers, overlay);
}

} // namespace korvex
