// The 2D preview of a planned job: the block, the faces, the wire's paths and the toolpath.
#include "job/job_preview.h"

#include "view/palette.h"

#include <cmath>
#include <optional>

namespace korvex {
namespace {

// The highest finite point, where a face's label goes; none for no finite point.
std::optional<Point2> topOf(const std::vector<Point2>& points) {
    std::optional<Point2> top;
    for (const Point2& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y) && (!top || p.y > top->y))
            top = p;
    return top;
}

std::vector<Point2> blockOutline(const JobBlock& b) {
    const double top = b.bottom + b.height;
    return {{b.front, b.bottom},
            {b.back, b.bottom},
            {b.back, top},
            {b.front, top},
            {b.front, b.bottom}};
}

// A part's outlines and cores at its root and tip faces, each face labelled at its top.
void addFaces(PreviewContent& content, const PartPlan& part) {
    const bool shape = !part.isPanel;
    for (const JobFace* face : {&part.root(), &part.tip()}) {
        const bool root = face == &part.root();
        const Colour colour = root ? kDesignedFaceColour : kDesignedTipColour;
        content.lines.push_back({face->outline.path.points, colour, root ? "root" : "tip"});
        // A panel's core, when sheeting, edge cuts or slots make it differ from its airfoil.
        if (face->part.path.points != face->outline.path.points)
            content.lines.push_back({face->part.path.points, colour, ""});
        if (const std::optional<Point2> top = topOf(face->outline.path.points))
            content.labels.push_back(
                {*top, shape ? (face == &part.g ? "G" : "D") : (root ? "root" : "tip"), colour});
    }
}

} // namespace

PreviewContent jobPreview(const Job& job, const JobPlan& plan) {
    PreviewContent content;
    content.lines.push_back({blockOutline(job.setup.block), kBlockColour, "block"});
    for (const PartPlan& part : plan.parts)
        addFaces(content, part);
    for (const PartPlan& part : plan.parts)
        for (const JobFace* face : {&part.g, &part.d})
            content.lines.push_back({face->wire.points, kKerfColour, "kerf-grown faces"});
    PreviewLine g{{}, kGPathColour, "wire at G"}, d{{}, kDPathColour, "wire at D"};
    g.points.reserve(plan.toolpath.size());
    d.points.reserve(plan.toolpath.size());
    for (const TVertex& v : plan.toolpath) {
        g.points.push_back({v.XG, v.YG});
        d.points.push_back({v.XD, v.YD});
    }
    content.lines.push_back(std::move(g));
    content.lines.push_back(std::move(d));
    return content;
}

} // namespace korvex
