// Drawing a 3D scene on the raster: far lines first and fainter, so that near ones cover them.
#pragma once

#include "view/camera.h"
#include "view/raster.h"
#include "view/scene3d.h"

#include <cstdint>
#include <span>
#include <vector>

namespace korvex {

// The ribbon and the tower planes' rectangles are drawn first, then every other line over them;
// each group far to near in this many slices of depth, and within a slice by layer, then in the
// scene's order. Fine enough that lines crossing in the picture are ordered by depth, coarse enough
// to sort a million segments in one counting pass.
inline constexpr int kDepthSlices = 1024;

// The farthest line is blended this far toward white; the nearest keeps its colour.
inline constexpr double kFarFade = 0.5;

// Blends a colour toward white by the fraction `fade` (0 keeps it, 1 is white).
Colour fadedColour(Colour colour, double fade);

// Room a frame's projection and ordering reuse, so that frames of a large scene allocate nothing.
struct SceneDrawBuffers {
    struct Projected {
        std::int32_t x, y;
        float depth; // not finite: the point cannot be seen
    };
    struct Segment {
        std::uint32_t point; // its first point, in the scene's points counted across polylines
        std::uint32_t polyline;
    };
    std::vector<Projected> points;
    std::vector<std::uint16_t> slice; // per first point; 0xFFFF for a segment not drawn
    std::vector<Segment> order;
    std::vector<std::uint32_t> sliceStart;
    std::vector<std::size_t> firstPoint; // per polyline, and the total at the end
    std::vector<std::uint32_t> byLayer;  // polylines in drawing order where depths tie
};

// Clears the raster to white and draws the scene as the camera sees it, fitted to the raster,
// its labels over the lines, just outside the points they label and within the picture, then
// the overlay (the wire of the moment) over everything in its own colours. The same scene
// and camera give the same picture on every machine.
void drawScene(Raster& raster, const Scene3& scene, const Camera& camera, SceneDrawBuffers& buffers,
               std::span<const Polyline3> overlay = {});
void drawScene(Raster& raster, const Scene3& scene, const Camera& camera,
               std::span<const Polyline3> overlay = {});

} // namespace korvex
