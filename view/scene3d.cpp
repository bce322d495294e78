// The 3D scene: the toolpath, its ribbon and the tower planes as lines in machine space.
#include "view/scene3d.h"

#include <algorithm>
#include <cmath>

namespace korvex {

// Turns a toolpath, whose vertices each hold a G point and a D point, into coloured polylines and
// labels in space, with D in the plane z = 0 and G in the plane z = gTower. Polylines enter a
// scene through addPolyline, which also grows the scene's box, so the box covers whatever was
// added. addToolpath builds the travel rectangles, the ribbon, both paths and the cold stretches,
// and sceneLegend later reads back which layers are there. wireOf and wireAt stand apart: they
// return a single wire and leave the scene and its box alone.
void Box3::take(const Point3& p) {
    // The first point sets both corners, so the box never stretches to whatever min and max held
    // before.
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

Point3 Box3::centre() const {
    return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
}

std::vector<std::size_t> ribbonSteps(std::size_t stepCount) {
    std::vector<std::size_t> steps;
    if (stepCount <= kRibbonWires) {
        steps.resize(stepCount);
        for (std::size_t i = 0; i < stepCount; ++i)
            steps[i] = i;
        return steps;
    }
    // Wire j at step round(j * (n - 1) / (m - 1)): the first and last steps included, and the
    // gaps between neighbours differ by one step at most.
    steps.resize(kRibbonWires);
    const std::size_t last = stepCount - 1, gaps = kRibbonWires - 1;
    // Adding gaps / 2 before the integer division rounds to nearest. With 5 wires over 11 steps,
    // last is 10 and gaps 4, giving steps 0, 3, 5, 8, 10. As last exceeds gaps here, no step comes
    // twice.
    for (std::size_t j = 0; j < kRibbonWires; ++j)
        steps[j] = (j * last + gaps / 2) / gaps;
    return steps;
}

void addPolyline(Scene3& scene, std::vector<Point3> points, Colour colour, SceneLayer layer) {
    // A lone point makes no line and leaves the box as it was; a toolpath of one vertex thus gets
    // its rectangles and one ribbon wire but no paths.
    if (points.size() < 2)
        return;
    // The box must take the points before they are moved into the scene, which leaves the vector
    // without them.
    for (const Point3& p : points)
        scene.box.take(p);
    scene.polylines.push_back({std::move(points), colour, layer});
}

void addBoxEdges(Scene3& scene, const Box3& b, Colour colour, SceneLayer layer) {
    const double xs[2] = {b.min.x, b.max.x}, ys[2] = {b.min.y, b.max.y};
    // Both end faces as closed rectangles, then the four edges between them.
    for (const double z : {b.min.z, b.max.z})
        addPolyline(scene,
                    {{xs[0], ys[0], z},
                     {xs[1], ys[0], z},
                     {xs[1], ys[1], z},
                     {xs[0], ys[1], z},
                     {xs[0], ys[0], z}},
                    colour, layer);
    for (const double x : xs)
        for (const double y : ys)
            addPolyline(scene, {{x, y, b.min.z}, {x, y, b.max.z}}, colour, layer);
}

namespace {

// A twentieth of the larger side round the paths: the rectangle stays clear of the lines.
constexpr double kTravelMargin = 0.05;

void addTravelRectangles(Scene3& scene, const TVertexArray& toolpath, double gTower) {
    // Reads the first vertex unasked, so the toolpath must not be empty; addToolpath returns
    // before this call if it is. Both towers' points go into one range, so the two rectangles are
    // equal.
    double minX = toolpath[0].XG, maxX = minX, minY = toolpath[0].YG, maxY = minY;
    for (const TVertex& v : toolpath) {
        minX = std::min({minX, v.XG, v.XD});
        maxX = std::max({maxX, v.XG, v.XD});
        minY = std::min({minY, v.YG, v.YD});
        maxY = std::max({maxY, v.YG, v.YD});
    }
    // Paths spanning 200 by 40 get a margin of 10 on all four sides.
    const double margin = kTravelMargin * std::max(maxX - minX, maxY - minY);
    minX -= margin;
    maxX += margin;
    minY -= margin;
    maxY += margin;
    for (const double z : {0.0, gTower})
        addPolyline(
            scene,
            {{minX, minY, z}, {maxX, minY, z}, {maxX, maxY, z}, {minX, maxY, z}, {minX, minY, z}},
            kTravelColour, SceneLayer::Travel);
    // Opposite corners: where the view shows the two planes over each other, the labels part.
    scene.labels.push_back(
        {{minX, minY, gTower}, {{{maxX, minY, gTower}, {minX, maxY, gTower}}}, "G", kGPathColour});
    scene.labels.push_back(
        {{maxX, minY, 0}, {{{minX, minY, 0}, {maxX, maxY, 0}}}, "D", kDPathColour});
}

} // namespace

// heatOn[i] tells of the move from vertex i - 1 to vertex i, so heatOn[0] is never read.
void addToolpath(Scene3& scene, const TVertexArray& toolpath, double gTower,
                 const std::vector<bool>& heatOn) {
    if (toolpath.empty())
        return;
    addTravelRectangles(scene, toolpath, gTower);
    for (const std::size_t i : ribbonSteps(toolpath.size())) {
        const TVertex& v = toolpath[i];
        addPolyline(scene, {{v.XD, v.YD, 0}, {v.XG, v.YG, gTower}}, kRibbonColour,
                    SceneLayer::Ribbon);
    }
    std::vector<Point3> d(toolpath.size()), g(toolpath.size());
    for (std::size_t i = 0; i < toolpath.size(); ++i) {
        d[i] = {toolpath[i].XD, toolpath[i].YD, 0};
        g[i] = {toolpath[i].XG, toolpath[i].YG, gTower};
    }
    addPolyline(scene, std::move(d), kDPathColour, SceneLayer::ToolpathD);
    addPolyline(scene, std::move(g), kGPathColour, SceneLayer::ToolpathG);
    if (heatOn.size() != toolpath.size())
        return; // none given, or a toolpath changed since
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        if (heatOn[i])
            continue;
        // A cold stretch begins at the vertex before its first cold move. With heat 1, 1, 0, 0, 1
        // it runs through vertices 1, 2 and 3 as one polyline per tower.
        std::vector<Point3> coldD{{toolpath[i - 1].XD, toolpath[i - 1].YD, 0}};
        std::vector<Point3> coldG{{toolpath[i - 1].XG, toolpath[i - 1].YG, gTower}};
        // Advances the outer loop's index. It stops at a heated move or the end, so the outer
        // increment skips nothing cold.
        for (; i < toolpath.size() && !heatOn[i]; ++i) {
            coldD.push_back({toolpath[i].XD, toolpath[i].YD, 0});
            coldG.push_back({toolpath[i].XG, toolpath[i].YG, gTower});
        }
        addPolyline(scene, std::move(coldD), kColdMoveColour, SceneLayer::ColdMove);
        addPolyline(scene, std::move(coldG), kColdMoveColour, SceneLayer::ColdMove);
    }
}

Scene3 toolpathScene(const TVertexArray& toolpath, double gTower, const std::vector<bool>& heatOn) {
    Scene3 scene;
    addToolpath(scene, toolpath, gTower, heatOn);
    return scene;
}

Polyline3 wireOf(const TVertex& v, double gTower) {
    return {{{v.XD, v.YD, 0}, {v.XG, v.YG, gTower}}, kCurrentWireColour, SceneLayer::ToolpathG};
}

std::vector<LegendEntry> sceneLegend(const Scene3& scene) {
    // One an entry of SceneLayer, in its order.
    static constexpr LegendEntry kEntries[] = {
        {kTravelColour, "tower planes' travel"}, {kBlockColour, "block"},
        {kRibbonColour, "wire's sweep"},         {kDesignedFaceColour, "designed faces"},
        {kKerfColour, "kerf-grown faces"},       {kDPathColour, "D tower path"},
        {kGPathColour, "G tower path"},          {kColdMoveColour, "moves with the heat off"}};
    // The table is indexed by the layer's value. This checks only the count, so the order has to
    // be kept in step with SceneLayer by hand.
    static_assert(std::size(kEntries) == static_cast<std::size_t>(SceneLayer::ColdMove) + 1);
    bool present[std::size(kEntries)] = {};
    for (const Polyline3& line : scene.polylines)
        present[static_cast<std::size_t>(line.layer)] = true;
    std::vector<LegendEntry> legend;
    for (std::size_t i = 0; i < std::size(kEntries); ++i)
        if (present[i])
            legend.push_back(kEntries[i]);
    return legend;
}

// T is the time a move takes to reach its vertex, and t counts from before the first one. With T
// of 0, 2, 3 and t = 3, the second move runs from 2 to 5, so the wire is a third of the way along
// it. The toolpath must not be empty.
Polyline3 wireAt(const TVertexArray& toolpath, double gTower, double t) {
    auto wire = [&](const TVertex& v) { return wireOf(v, gTower); };
    double end = toolpath[0].T;
    // Written as a negation so that a NaN time also gives the first wire.
    if (!(t > end))
        return wire(toolpath[0]);
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        const double start = end;
        end += toolpath[i].T;
        // A time exactly at a move's end belongs to that move and gives its end vertex. Moves
        // taking no time are passed over, as t already lies beyond their start.
        if (t > end)
            continue;
        const TVertex& a = toolpath[i - 1];
        const TVertex& b = toolpath[i];
        const double f = toolpath[i].T > 0 ? (t - start) / toolpath[i].T : 1;
        auto at = [f](double p, double q) { return p + (q - p) * f; };
        // The leading 0 fills the vertex's time, which wireOf does not read.
        return wire({0, at(a.XG, b.XG), at(a.YG, b.YG), at(a.XD, b.XD), at(a.YD, b.YD)});
    }
    // Past the last move the wire rests at the final vertex.
    return wire(toolpath.back());
}

} // namespace korvex
