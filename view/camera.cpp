// The camera's basis, its fit to the picture and the projection of points.
#include "view/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace korvex {

namespace {

constexpr double kDegree = std::numbers::pi / 180;
// The eye stands this many times the scene's radius from its centre: a moderate perspective.
constexpr double kEyeDistance = 2.5;

double dot(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point3 minus(const Point3& a, const Point3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

} // namespace

Camera standardView(StandardView view) {
    Camera c;
    switch (view) {
    case StandardView::Front:
        break;
    case StandardView::Side:
        c.azimuth = 90;
        break;
    case StandardView::Top:
        c.azimuth = 90;
        c.elevation = 90;
        break;
    case StandardView::Iso:
        c.azimuth = 45;
        c.elevation = std::atan(1 / std::numbers::sqrt2) / kDegree;
        break;
    }
    return c;
}

std::optional<StandardView> standardViewNamed(std::string_view name) {
    if (name == "front")
        return StandardView::Front;
    if (name == "top")
        return StandardView::Top;
    if (name == "side")
        return StandardView::Side;
    if (name == "iso")
        return StandardView::Iso;
    return std::nullopt;
}

Projector::Projector(const Camera& camera, const Box3& box, int width, int height)
    : centre_(box.centre()), perspective_(camera.projection == Projection::Perspective) {
    // Straight up or down is the limit: beyond it the picture would turn upside down.
    const double elevation = std::clamp(camera.elevation, -90.0, 90.0) * kDegree;
    const double azimuth = camera.azimuth * kDegree;
    const double ce = std::cos(elevation), se = std::sin(elevation);
    const double ca = std::cos(azimuth), sa = std::sin(azimuth);
    // The eye's direction from the centre is (ce sa, se, ce ca); right stays level, so looking
    // straight down keeps a defined right.
    forward_ = {-ce * sa, -se, -ce * ca};
    right_ = {ca, 0, -sa};
    up_ = {right_.y * forward_.z - right_.z * forward_.y,
           right_.z * forward_.x - right_.x * forward_.z,
           right_.x * forward_.y - right_.y * forward_.x};
    const Point3 half = minus(box.max, centre_);
    distance_ = kEyeDistance * std::max(std::sqrt(dot(half, half)), 1e-9);

    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    nearDepth_ = 0;
    double farDepth = 0;
    for (int k = 0; k < 8; ++k) {
        const Point3 corner{k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                            k & 4 ? box.max.z : box.min.z};
        const View v = view(corner);
        if (k == 0) {
            minX = maxX = v.x;
            minY = maxY = v.y;
            nearDepth_ = farDepth = v.depth;
            continue;
        }
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
        nearDepth_ = std::min(nearDepth_, v.depth);
        farDepth = std::max(farDepth, v.depth);
    }
    depthRange_ = farDepth > nearDepth_ ? farDepth - nearDepth_ : 1;
    midX_ = (minX + maxX) / 2;
    midY_ = (minY + maxY) / 2;
    const double areaW = std::max(width - 2 * kSceneMargin, 1);
    const double areaH = std::max(height - 2 * kSceneMargin, 1);
    const double extentX = maxX - minX, extentY = maxY - minY;
    double fit = 1;
    if (extentX > 0 && extentY > 0)
        fit = std::min(areaW / extentX, areaH / extentY);
    else if (extentX > 0)
        fit = areaW / extentX;
    else if (extentY > 0)
        fit = areaH / extentY;
    scale_ = fit * camera.zoom;
    originX_ = width / 2.0 + camera.panX;
    originY_ = height / 2.0 + camera.panY;
}

Projector::View Projector::view(const Point3& p) const {
    const Point3 v = minus(p, centre_);
    const double x = dot(v, right_), y = dot(v, up_), d = dot(v, forward_);
    if (!perspective_)
        return {x, y, d};
    // From the eye, `distance_` back from the centre; the centre's plane keeps its scale.
    const double z = d + distance_;
    if (!(z > distance_ * 1e-6))
        return {0, 0, std::numeric_limits<double>::quiet_NaN()};
    return {x * distance_ / z, y * distance_ / z, z};
}

ScreenPoint Projector::project(const Point3& p) const {
    const View v = view(p);
    return {originX_ + (v.x - midX_) * scale_, originY_ - (v.y - midY_) * scale_,
            (v.depth - nearDepth_) / depthRange_};
}

void orbit(Camera& camera, double dx, double dy) {
    double azimuth = std::remainder(camera.azimuth - dx * kOrbitDegreesPerPixel, 360.0);
    if (azimuth <= -180)
        azimuth += 360;
    camera.azimuth = azimuth;
    camera.elevation = std::clamp(camera.elevation + dy * kOrbitDegreesPerPixel, -90.0, 90.0);
}

void zoomAbout(Camera& camera, double factor, double x, double y, int width, int height) {
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    const double zoom = std::clamp(camera.zoom * factor, kMinZoom, kMaxZoom);
    const double applied = zoom / camera.zoom;
    // A point's pixel is origin + offset * scale, the origin at the picture's middle plus the
    // pan: the point under (x, y) keeps its pixel when its offset from the origin scales too.
    const double originX = width / 2.0 + camera.panX, originY = height / 2.0 + camera.panY;
    camera.panX = x - (x - originX) * applied - width / 2.0;
    camera.panY = y - (y - originY) * applied - height / 2.0;
    camera.zoom = zoom;
}

void panBy(Camera& camera, double dx, double dy) {
    camera.panX += dx;
    camera.panY += dy;
}

Camera fitted(Camera camera) {
    camera.zoom = 1;
    camera.panX = camera.panY = 0;
    return camera;
}

ScreenPoint project(const Camera& camera, const Box3& box, int width, int height, const Point3& p) {
    return Projector(camera, box, width, height).project(p);
}

} // namespace korvex
