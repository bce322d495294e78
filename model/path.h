// Paths as plain point lists: what the readers produce and flattening, chaining, normalising and
// pairing work on.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace korvex {

struct Point2 {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point2&, const Point2&) = default;
};

// An ordered run of points in drawing units. A closed path repeats its first point at its end,
// so that every edge, the closing one included, is a pair of neighbours.
struct Path {
    std::vector<Point2> points;
    bool closed = false;
};

// A path ready to be paired: its features known where the source says them.
struct Profile {
    Path path;
    // Indices into path.points of an airfoil's trailing and leading edge; none for other
    // outlines.
    std::optional<std::size_t> trailingEdge;
    std::optional<std::size_t> leadingEdge;
};

// The smallest axis-aligned box around a path's points.
struct Extent {
    Point2 min;
    Point2 max;
};

} // namespace korvex
