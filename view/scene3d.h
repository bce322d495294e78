// The 3D scene of a cut: plain lines in machine space, x across the wire, y up, z along the wire.
#pragma once

#include "model/vertex.h"
#include "view/palette.h"
#include "view/raster.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace korvex {

// z is the position along the wire: the D tower plane at 0, the G tower plane at gTower.
struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const Point3&, const Point3&) = default;
};

struct Box3 {
    Point3 min;
    Point3 max;
    bool empty = true;

    void take(const Point3& p);
    Point3 centre() const;
};

// What a line shows. Lines are drawn in the order of their layer where depths tie, so the
// toolpath stays over the ribbon and the faces it runs through.
enum class SceneLayer { Travel, Block, Ribbon, Outline, Wire, ToolpathD, ToolpathG, ColdMove };

struct Polyline3 {
    std::vector<Point3> points;
    Colour colour = kBlack;
    SceneLayer layer = SceneLayer::ToolpathD;
};

// A few letters written beside a corner of a frame (a convex outline), outside the frame as the
// picture shows it, so that they stay clear of what the frame holds.
struct SceneLabel {
    Point3 at;
    std::array<Point3, 2> neighbours; // the frame's corners either side of `at`
    std::string_view text;            // stroke letters (view/stroke_letters.h)
    Colour colour;
};

struct Scene3 {
    std::vector<Polyline3> polylines;
    std::vector<SceneLabel> labels; // over the lines, not in the box
    Box3 box;                       // of every point, what the camera fits to the picture
};

// The ribbon shows this many wires at most, spread evenly over the steps: enough to read the
// surface the wire sweeps, few enough to stay a light shading on any toolpath.
inline constexpr std::size_t kRibbonWires = 400;

// The steps whose wire the ribbon shows: every step up to kRibbonWires steps, else kRibbonWires
// steps spread evenly from the first to the last, in order and without repeats.
std::vector<std::size_t> ribbonSteps(std::size_t stepCount);

// Adds a polyline (ignored below two points) and grows the scene's box by it.
void addPolyline(Scene3& scene, std::vector<Point3> points, Colour colour, SceneLayer layer);

// The twelve edges of a box.
void addBoxEdges(Scene3& scene, const Box3& box, Colour colour, SceneLayer layer);

// The toolpath's G path in the G tower plane (green), its D path in the D tower plane (black),
// the ribbon of wires between them, and both planes' travel rectangles: the extent both tower
// paths cover, with a margin, so the planes read as planes whatever the machine. Each rectangle
// is labelled with its tower's name at its low corner away from the other tower's label (G at
// the low x, D at the high x), in its path's colour.
// With `heatOn` (one an entry of the toolpath: whether the heat was on over the step that ends
// there), the stretches moved with the heat off are drawn again over both paths in their own
// colour, as a program read from a file has them.
void addToolpath(Scene3& scene, const TVertexArray& toolpath, double gTower,
                 const std::vector<bool>& heatOn = {});

// The scene of a cut file's toolpath.
Scene3 toolpathScene(const TVertexArray& toolpath, double gTower,
                     const std::vector<bool>& heatOn = {});

// The wire of one step: from its D end on the D tower plane to its G end on the G tower plane,
// in the colour of the wire of the moment.
Polyline3 wireOf(const TVertex& v, double gTower);

// What a legend says of each kind of line a scene holds, in the order of SceneLayer.
struct LegendEntry {
    Colour colour;
    const char* label;
};
std::vector<LegendEntry> sceneLegend(const Scene3& scene);
inline constexpr LegendEntry kCurrentWireLegend{kCurrentWireColour, "wire now"};

// The wire at `t` seconds from the start (the steps' T summed; step i's move ends at the sum of
// T up to i), between its ends on the two tower planes. Before the start: step 0; after the end:
// the last step. The toolpath must not be empty.
Polyline3 wireAt(const TVertexArray& toolpath, double gTower, double t);

} // namespace korvex
