// Outline overlap: Clipper's intersection of the two outlines, measured.
#include "geometry/outline_overlap.h"

#include "geometry/core_outline.h"
#include "model/error.h"

#include <algorithm>

namespace korvex {

double overlapArea(const std::vector<Point2>& a, const std::vector<Point2>& b) {
    if (!clipper::fits(a, 0) || !clipper::fits(b, 0))
        throw Error("The outline is too large to compare");
    const ClipperLib::Path pa = clipper::toClipper(a);
    const ClipperLib::Path pb = clipper::toClipper(b);
    if (pa.size() < 3 || pb.size() < 3)
        return 0;
    // Outer outlines come back counter-clockwise (positive) and holes clockwise, so the sum is
    // the area shared.
    double area = 0;
    for (const ClipperLib::Path& piece : core::clipped(ClipperLib::ctIntersection, {pa}, {pb}))
        area += ClipperLib::Area(piece);
    return std::max(0.0, area) / (clipper::kScale * clipper::kScale);
}

} // namespace korvex
