// Arc length along a polyline: how far along it each point lies, and the point at a given length.
#pragma once

#include "model/path.h"

#include <cstddef>
#include <vector>

namespace korvex {

// The arc length from the first point to each point.
std::vector<double> arcLengths(const std::vector<Point2>& pts);

// The point `at` along the polyline whose arc lengths are `arc`; its ends outside them.
Point2 pointAtArc(const std::vector<Point2>& pts, const std::vector<double>& arc, double at);

// Walks a stretch of a polyline (points first..last) by rising fractions of its arc length, in
// time linear in its points over the whole walk, as pairing visits one fraction after another.
// `pts` and `arc` are the polyline's points and arc lengths, whatever holds them.
class ArcWalker {
  public:
    ArcWalker(const Point2* pts, const double* arc, std::size_t first, std::size_t last)
        : pts_(pts), arc_(arc), first_(first), last_(last), seg_(first),
          perLength_(arc[last] > arc[first] ? 1 / (arc[last] - arc[first]) : 0) {}

    double length() const { return arc_[last_] - arc_[first_]; }
    // The fraction of the stretch's length at which point i lies; 0 throughout a stretch whose
    // steps are too short to add to the arc length before it.
    double fractionOf(std::size_t i) const { return (arc_[i] - arc_[first_]) * perLength_; }
    // The point at fraction f; f must not be below that of the previous call.
    Point2 at(double f);

  private:
    const Point2* pts_;
    const double* arc_;
    std::size_t first_;
    std::size_t last_;
    std::size_t seg_;
    double perLength_;
};

} // namespace korvex
