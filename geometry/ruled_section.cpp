// Sections of ruled solids by straight-line interpolation along the wire.
#include "geometry/ruled_section.h"

#include "geometry/segment.h"

#include <cassert>

namespace korvex {

Point2 along(Point2 a, double pa, Point2 b, double pb, double position) {
    // With pa 100 and pb 300, position 150 gives the fraction 0.25; a position outside that span
    // extrapolates along the same line. pa and pb must differ, as their difference divides.
    return lerp(a, b, (position - pa) / (pb - pa));
}

std::vector<Point2> sectionAt(const std::vector<Point2>& a, double pa, const std::vector<Point2>& b,
                              double pb, double position) {
    // The loop below counts by a's size and indexes b with it.
    assert(a.size() == b.size() && "a ruled solid pairs its outlines point by point");
    std::vector<Point2> section;
    section.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        section.push_back(along(a[i], pa, b[i], pb, position));
    return section;
}

} // namespace korvex
