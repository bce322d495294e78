// The curves a drawing is made of, as plain data: what the DXF reader produces and flattening
// turns into points.
#pragma once

#include "model/path.h"

#include <variant>
#include <vector>

namespace korvex {

struct LineCurve {
    Point2 from;
    Point2 to;
};

// Counter-clockwise from startAngle to endAngle (radians); a full circle when they are 2π apart.
struct ArcCurve {
    Point2 centre;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
};

// DXF's ellipse: centre, the major axis as a vector from the centre, the minor/major ratio, and
// the parameters (radians) it runs between, counter-clockwise.
struct EllipseCurve {
    Point2 centre;
    Point2 majorAxis;
    double ratio = 1;
    double startParameter = 0;
    double endParameter = 0;
};

// A polyline whose vertex i is joined to vertex i + 1 by a straight edge when bulges[i] is 0, or
// by an arc whose bulge is the tangent of a quarter of its included angle (positive:
// counter-clockwise). A closed polyline also joins its last vertex to its first, with the last
// vertex's bulge.
struct BulgePolyline {
    std::vector<Point2> vertices;
    std::vector<double> bulges; // one per vertex
    bool closed = false;
};

// A NURBS curve: degree, knot vector (control points + degree + 1 knots), control points and
// weights (empty: all 1). Without control points, `fitPoints` are the points the curve passes
// through, in order.
struct SplineCurve {
    int degree = 3;
    std::vector<double> knots;
    std::vector<Point2> controlPoints;
    std::vector<double> weights;
    std::vector<Point2> fitPoints;
    bool closed = false;
};

using Curve = std::variant<LineCurve, ArcCurve, EllipseCurve, BulgePolyline, SplineCurve>;

} // namespace korvex
