// The job's scene: plan data laid out along the wire.
#include "job/job_scene.h"

namespace korvex {

namespace {

void addFacePath(Scene3& scene, const Path& path, double position, Colour colour,
                 SceneLayer layer) {
    std::vector<Point3> points;
    points.reserve(path.points.size() + 1);
    for (const Point2& p : path.points)
        points.push_back({p.x, p.y, position});
    // A closed path repeats its first point already; one that does not is drawn as it is.
    addPolyline(scene, std::move(points), colour, layer);
}

void addFace(Scene3& scene, const JobFace& face) {
    addFacePath(scene, face.outline.path, face.position, kDesignedFaceColour, SceneLayer::Outline);
    addFacePath(scene, face.wire, face.position, kKerfColour, SceneLayer::Wire);
}

} // namespace

Scene3 jobScene(const JobSetup& setup, const JobPlan& plan) {
    Scene3 scene;
    const JobBlock& b = setup.block;
    Box3 block;
    block.take({b.front, b.bottom, b.dFace});
    block.take({b.back, b.bottom + b.height, b.gFace});
    addBoxEdges(scene, block, kBlockColour, SceneLayer::Block);
    for (const PartPlan& part : plan.parts) {
        addFace(scene, part.g);
        addFace(scene, part.d);
    }
    addToolpath(scene, plan.toolpath, setup.gTower);
    return scene;
}

} // namespace korvex
