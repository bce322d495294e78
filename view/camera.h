// The 3D view's camera: an orbit about the scene's centre, zoom and pan, and the projection of a
// scene point to a pixel of a picture the scene is fitted to.
#pragma once

#include "view/scene3d.h"

#include <optional>
#include <string_view>

namespace korvex {

enum class Projection { Orthographic, Perspective };

// The camera looks at the scene's centre from the direction (azimuth, elevation), in degrees:
// azimuth 0, elevation 0 looks along the wire from the G side toward D, x right and y up, as the
// 2D drawing shows the profiles; azimuth 90 looks across the wire from high x, G on the left
// and D on the right; elevation 90 looks straight down. Zoom multiplies the fitted scale; pan moves
// the picture by pixels (right, down).
struct Camera {
    double azimuth = 0;
    double elevation = 0;
    double zoom = 1;
    double panX = 0;
    double panY = 0;
    Projection projection = Projection::Orthographic;
};

// front: along the wire from the G side (azimuth 0, elevation 0); side: across the wire from
// high x, which puts G on the left and D on the right as the towers' names say (90, 0); top:
// down from above with the side view's left and right, low x at the top (90, 90); iso: from
// above the corner of high x on the G side, the three axes equally foreshortened (45, 35.26...).
enum class StandardView { Front, Top, Side, Iso };

Camera standardView(StandardView view);

// "front", "top", "side", "iso"; none for any other name.
std::optional<StandardView> standardViewNamed(std::string_view name);

// A point on the picture: x right and y down in pixels, and its depth from 0 (the scene box's
// nearest corner) to 1 (its farthest); not finite for a point that cannot be seen (behind the
// eye in perspective, or not a number).
struct ScreenPoint {
    double x = 0;
    double y = 0;
    double depth = 0;
};

// Nothing drawn comes closer to the picture's edge than this, at zoom 1.
inline constexpr int kSceneMargin = 8;

// The camera set up for one picture: the scene box's projection, less kSceneMargin all round,
// fills the width or the height and is centred; then zoom and pan apply.
class Projector {
  public:
    Projector(const Camera& camera, const Box3& box, int width, int height);

    ScreenPoint project(const Point3& p) const;
    double scale() const { return scale_; } // pixels per drawing unit at the centre

  private:
    struct View {
        double x, y, depth;
    };
    View view(const Point3& p) const; // before fitting

    Point3 centre_;
    Point3 right_, up_, forward_;
    bool perspective_ = false;
    double distance_ = 0; // from the eye to the centre, in perspective
    double scale_ = 1;
    double originX_ = 0, originY_ = 0; // the pixel the fitted view's middle lands on
    double midX_ = 0, midY_ = 0;
    double nearDepth_ = 0, depthRange_ = 1;
};

// A drag of this many pixels turns the camera one degree in two: across a 720-pixel picture, a
// whole turn.
inline constexpr double kOrbitDegreesPerPixel = 0.5;
// The zoom stays between a twentieth of the fitted picture and a thousand times it: beyond
// either the scene is a dot or a single line fills the picture.
inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 1000;

// Turns the camera as a drag of (dx, dy) pixels turns the scene held in the hand: to the right,
// its near side follows the pointer right (azimuth falls); down, its top tilts toward the eye
// (elevation rises, no further than straight down or straight up). Azimuth stays within
// (-180, 180].
void orbit(Camera& camera, double dx, double dy);

// Multiplies the zoom by `factor`, kept within kMinZoom and kMaxZoom, so that whatever lies under
// the pixel (x, y) of a width x height picture stays under it.
void zoomAbout(Camera& camera, double factor, double x, double y, int width, int height);

// Moves the picture (dx, dy) pixels, right and down.
void panBy(Camera& camera, double dx, double dy);

// The same direction and projection, fitted to the picture again: zoom 1, no pan.
Camera fitted(Camera camera);

// One point's projection, the projector made for it alone.
ScreenPoint project(const Camera& camera, const Box3& box, int width, int height, const Point3& p);

} // namespace korvex
