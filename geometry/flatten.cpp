// Curves to points within a chord tolerance: arcs and bulges in equal steps, ellipses and splines
// by adaptive subdivision.
#include "geometry/flatten.h"

#include "geometry/segment.h"

#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace korvex {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// More points than this for one curve means absurd data or tolerance, not a drawing.
constexpr std::size_t kMaxPoints = 1'000'000;
// Sweeps this close to 0 or 2π come from a full circle written with rounding.
constexpr double kFullTurnSlack = 1e-12;
// A subdivided piece is accepted below this share of the tolerance: the samples can miss the
// true largest deviation by a few percent where the curvature changes along the piece.
constexpr double kSampleMargin = 0.9;
constexpr int kMaxDepth = 30;

bool finite(Point2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

void checkCount(std::size_t count, const char* what) {
    if (count > kMaxPoints)
        throw Error(std::string(what) + " needs more than " +
                    integerText(static_cast<std::int64_t>(kMaxPoints)) +
                    " points at this tolerance");
}

// Counter-clockwise sweep in (0, 2π] from `start` to `end`; equal angles are a full turn.
double sweepBetween(double start, double end) {
    double sweep = std::fmod(end - start, kTwoPi);
    if (sweep < 0)
        sweep += kTwoPi;
    if (sweep < kFullTurnSlack || sweep > kTwoPi - kFullTurnSlack)
        return kTwoPi;
    return sweep;
}

// Equal steps along a circular arc whose sagitta r(1 − cos(θ/2)) stays within the tolerance.
std::size_t arcSegments(double radius, double sweep, double tolerance, const char* what) {
    // 4·asin(√(tol/2r)) is 2·acos(1 − tol/r) without the cancellation for small tol/r.
    const double step =
        tolerance < radius ? 4 * std::asin(std::sqrt(tolerance / (2 * radius))) : std::numbers::pi;
    const double wanted = std::ceil(sweep / step * (1 - 1e-12));
    if (wanted >= static_cast<double>(kMaxPoints))
        checkCount(kMaxPoints + 1, what);
    std::size_t n = std::max<std::size_t>(1, static_cast<std::size_t>(wanted));
    if (sweep >= kTwoPi)
        n = std::max<std::size_t>(n, 4);
    return n;
}

std::vector<Point2> flattenLine(const LineCurve& line) {
    if (!finite(line.from) || !finite(line.to))
        throw Error("LINE has a coordinate that is not a number");
    return {line.from, line.to};
}

std::vector<Point2> flattenArc(const ArcCurve& arc, double tolerance) {
    if (!finite(arc.centre) || !std::isfinite(arc.startAngle) || !std::isfinite(arc.endAngle) ||
        !std::isfinite(arc.radius))
        throw Error("ARC has a value that is not a number");
    if (arc.radius < 0)
        throw Error("ARC has radius " + numberText(arc.radius));
    const double sweep = sweepBetween(arc.startAngle, arc.endAngle);
    const std::size_t n = arcSegments(arc.radius, sweep, tolerance, "ARC");
    auto at = [&](double angle) {
        return Point2{arc.centre.x + arc.radius * std::cos(angle),
                      arc.centre.y + arc.radius * std::sin(angle)};
    };
    std::vector<Point2> points;
    points.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i)
        points.push_back(
            at(arc.startAngle + sweep * static_cast<double>(i) / static_cast<double>(n)));
    points.push_back(sweep >= kTwoPi ? points.front() : at(arc.endAngle));
    return points;
}

// Appends the points after `pa` up to `pb` of eval() over [a, b], splitting where samples at a
// quarter, half and three quarters lie farther than the tolerance from the chord.
template <class Eval>
void subdivide(const Eval& eval, double a, double b, Point2 pa, Point2 pb, double tolerance,
               int depth, std::vector<Point2>& out, const char* what) {
    double deviation = 0;
    for (double s : {0.25, 0.5, 0.75}) {
        const double d = distanceToSegment(eval(a + (b - a) * s), pa, pb);
        if (!std::isfinite(d))
            throw Error(std::string(what) + " has coordinates too large to flatten");
        deviation = std::max(deviation, d);
    }
    const double limit = kSampleMargin * tolerance;
    if (deviation <= limit || depth >= kMaxDepth) {
        out.push_back(pb);
        checkCount(out.size(), what);
        return;
    }
    // The deviation of a short piece grows with the square of its length: about this many parts
    // meet the tolerance, rather than halving again and again. A long piece's deviation grows
    // more slowly than that, hence the margin, lest nearly every part be split once more.
    const double wanted = std::ceil(1.15 * std::sqrt(deviation / limit));
    const int parts = wanted < 16 ? std::max(2, static_cast<int>(wanted)) : 16;
    Point2 from = pa;
    double u0 = a;
    for (int i = 1; i <= parts; ++i) {
        const double u1 = i == parts ? b : a + (b - a) * i / parts;
        const Point2 to = i == parts ? pb : eval(u1);
        subdivide(eval, u0, u1, from, to, tolerance, depth + 1, out, what);
        from = to;
        u0 = u1;
    }
}

std::vector<Point2> flattenEllipse(const EllipseCurve& e, double tolerance) {
    if (!finite(e.centre) || !finite(e.majorAxis) || !std::isfinite(e.ratio) ||
        !std::isfinite(e.startParameter) || !std::isfinite(e.endParameter))
        throw Error("ELLIPSE has a value that is not a number");
    if (e.ratio < 0)
        throw Error("ELLIPSE has axis ratio " + numberText(e.ratio));
    const Point2 minor{-e.majorAxis.y * e.ratio, e.majorAxis.x * e.ratio};
    auto at = [&](double t) {
        const double c = std::cos(t);
        const double s = std::sin(t);
        return Point2{e.centre.x + c * e.majorAxis.x + s * minor.x,
                      e.centre.y + c * e.majorAxis.y + s * minor.y};
    };
    const double sweep = sweepBetween(e.startParameter, e.endParameter);
    const bool full = sweep >= kTwoPi;
    // An ellipse is a circle under a linear map, which keeps tangents parallel: the farthest
    // point from a chord is at the middle parameter, so the samples see the true deviation.
    // Pieces of at most a quarter turn keep every piece convex and the full ellipse a polygon.
    const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 2))));
    std::vector<Point2> points{at(e.startParameter)};
    double u0 = e.startParameter;
    for (int i = 1; i <= pieces; ++i) {
        const double u1 =
            i == pieces ? e.startParameter + sweep : e.startParameter + sweep * i / pieces;
        const Point2 to = i < pieces ? at(u1) : full ? points.front() : at(e.endParameter);
        subdivide(at, u0, u1, points.back(), to, tolerance, 0, points, "ELLIPSE");
        u0 = u1;
    }
    return points;
}

// Appends the points after `a` up to `b` of the bulge arc from `a` to `b`.
void appendBulge(Point2 a, Point2 b, double bulge, double tolerance, std::vector<Point2>& out) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double chord = std::hypot(dx, dy);
    // Within the tolerance of its chord the arc is a straight edge; this also keeps the huge
    // radii of nearly flat bulges out of the arithmetic.
    if (chord == 0 || chord * std::abs(bulge) / 2 <= tolerance) {
        out.push_back(b);
        return;
    }
    const double angle = 4 * std::atan(bulge);
    const double radius = chord * (1 + bulge * bulge) / (4 * std::abs(bulge));
    const std::size_t n = arcSegments(radius, std::abs(angle), tolerance, "POLYLINE");
    // From the centre to `a`: half the chord back along it, and the centre's offset from the
    // chord's middle (to the left for a counter-clockwise arc) back across it.
    const double offset = (1 - bulge * bulge) / (4 * bulge); // times the chord
    const Point2 v{-dx / 2 + dy * offset, -dy / 2 - dx * offset};
    // Points as `a` turned about the centre, taken relative to `a`: exact near a flat arc,
    // whose centre lies far away.
    for (std::size_t i = 1; i < n; ++i) {
        const double phi = angle * static_cast<double>(i) / static_cast<double>(n);
        const double h = std::sin(phi / 2);
        const double c = -2 * h * h; // cos φ − 1
        const double s = std::sin(phi);
        out.push_back({a.x + c * v.x - s * v.y, a.y + c * v.y + s * v.x});
    }
    out.push_back(b);
    checkCount(out.size(), "POLYLINE");
}

std::vector<Point2> flattenPolyline(const BulgePolyline& poly, double tolerance) {
    const std::size_t count = poly.vertices.size();
    if (!poly.bulges.empty() && poly.bulges.size() != count)
        throw Error("POLYLINE has " + integerText(static_cast<std::int64_t>(count)) +
                    " vertices and " + integerText(static_cast<std::int64_t>(poly.bulges.size())) +
                    " bulges");
    for (std::size_t i = 0; i < count; ++i)
        if (!finite(poly.vertices[i]) || (!poly.bulges.empty() && !std::isfinite(poly.bulges[i])))
            throw Error("POLYLINE has a value that is not a number at vertex " +
                        integerText(static_cast<std::int64_t>(i + 1)));
    if (count < 2)
        return poly.vertices;
    std::vector<Point2> points{poly.vertices.front()};
    const std::size_t edges = poly.closed ? count : count - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        const double bulge = poly.bulges.empty() ? 0 : poly.bulges[i];
        appendBulge(poly.vertices[i], poly.vertices[(i + 1) % count], bulge, tolerance, points);
    }
    return points;
}

// The NURBS curve of a SPLINE, checked.
struct Nurbs {
    int degree;
    const std::vector<double>& knots;
    const std::vector<Point2>& control;
    std::vector<double> weights;
};

void checkSpline(const SplineCurve& s) {
    const std::size_t n = s.controlPoints.size();
    if (s.degree < 1)
        throw Error("SPLINE has degree " + integerText(s.degree));
    const std::size_t degree = static_cast<std::size_t>(s.degree);
    if (n < degree + 1)
        throw Error("SPLINE has " + integerText(static_cast<std::int64_t>(n)) +
                    " control points; degree " + integerText(s.degree) + " needs at least " +
                    integerText(static_cast<std::int64_t>(degree + 1)));
    if (s.knots.size() != n + degree + 1)
        throw Error("SPLINE has " + integerText(static_cast<std::int64_t>(s.knots.size())) +
                    " knots; " + integerText(static_cast<std::int64_t>(n)) +
                    " control points of degree " + integerText(s.degree) + " need " +
                    integerText(static_cast<std::int64_t>(n + degree + 1)));
    if (!s.weights.empty() && s.weights.size() != n)
        throw Error("SPLINE has " + integerText(static_cast<std::int64_t>(s.weights.size())) +
                    " weights for " + integerText(static_cast<std::int64_t>(n)) +
                    " control points");
    for (std::size_t i = 0; i < s.knots.size(); ++i) {
        if (!std::isfinite(s.knots[i]))
            throw Error("SPLINE has a knot that is not a number");
        if (i > 0 && s.knots[i] < s.knots[i - 1])
            throw Error("SPLINE has decreasing knots: " + numberText(s.knots[i - 1]) + " then " +
                        numberText(s.knots[i]));
    }
    if (!(s.knots[degree] < s.knots[n]))
        throw Error("SPLINE has no length: its knots " + integerText(s.degree + 1) + " to " +
                    integerText(static_cast<std::int64_t>(n + 1)) + " are equal");
    for (std::size_t i = 0; i < n; ++i) {
        if (!finite(s.controlPoints[i]))
            throw Error("SPLINE has a control point that is not a number");
        if (!s.weights.empty() && !(s.weights[i] > 0 && std::isfinite(s.weights[i])))
            throw Error("SPLINE has weight " + numberText(s.weights[i]) + " at control point " +
                        integerText(static_cast<std::int64_t>(i + 1)));
    }
}

// De Boor's algorithm in homogeneous coordinates, on the last non-empty span that starts at or
// before `u`.
Point2 evaluate(const Nurbs& s, double u) {
    const std::size_t p = static_cast<std::size_t>(s.degree);
    const std::size_t n = s.control.size();
    const auto first = s.knots.begin() + static_cast<std::ptrdiff_t>(p);
    const auto last = s.knots.begin() + static_cast<std::ptrdiff_t>(n);
    std::size_t k = static_cast<std::size_t>(std::upper_bound(first, last, u) - s.knots.begin());
    k = std::clamp<std::size_t>(k, p + 1, n) - 1;
    while (k > p && s.knots[k] == s.knots[k + 1])
        --k;
    struct H {
        double x, y, w;
    };
    std::vector<H> d(p + 1);
    for (std::size_t j = 0; j <= p; ++j) {
        const Point2 c = s.control[k - p + j];
        const double w = s.weights[k - p + j];
        d[j] = {c.x * w, c.y * w, w};
    }
    for (std::size_t r = 1; r <= p; ++r)
        for (std::size_t j = p; j >= r; --j) {
            const std::size_t i = j + k - p;
            const double alpha = (u - s.knots[i]) / (s.knots[i + 1 + p - r] - s.knots[i]);
            d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x,
                    (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                    (1 - alpha) * d[j - 1].w + alpha * d[j].w};
        }
    return {d[p].x / d[p].w, d[p].y / d[p].w};
}

std::vector<Point2> flattenNurbs(const SplineCurve& spline, double tolerance) {
    checkSpline(spline);
    Nurbs s{spline.degree, spline.knots, spline.controlPoints, spline.weights};
    if (s.weights.empty())
        s.weights.assign(s.control.size(), 1.0);
    auto at = [&](double u) { return evaluate(s, u); };
    const std::size_t p = static_cast<std::size_t>(s.degree);
    const std::size_t n = s.control.size();
    // Each knot span is one smooth piece; subdividing within spans keeps the samples away from
    // the kinks a repeated knot can make.
    std::vector<Point2> points{at(s.knots[p])};
    for (std::size_t k = p; k < n; ++k)
        if (s.knots[k] < s.knots[k + 1])
            subdivide(at, s.knots[k], s.knots[k + 1], points.back(), at(s.knots[k + 1]), tolerance,
                      0, points, "SPLINE");
    return points;
}

// The centripetal Catmull–Rom segment from p1 to p2 (Barry and Goldman's form). Centripetal
// rather than a global cubic interpolation: it stays local, so one odd fit point disturbs only its
// neighbours, and it never forms cusps or loops between fit points, which a foam outline must
// not have.
struct CatmullRom {
    Point2 p0, p1, p2, p3;
    double t0 = 0, t1, t2, t3;

    CatmullRom(Point2 a, Point2 b, Point2 c, Point2 d) : p0(a), p1(b), p2(c), p3(d) {
        auto step = [](Point2 u, Point2 v) { return std::sqrt(std::hypot(v.x - u.x, v.y - u.y)); };
        t1 = t0 + step(p0, p1);
        t2 = t1 + step(p1, p2);
        t3 = t2 + step(p2, p3);
    }
    Point2 operator()(double t) const {
        const Point2 a1 = lerp(p0, p1, (t - t0) / (t1 - t0));
        const Point2 a2 = lerp(p1, p2, (t - t1) / (t2 - t1));
        const Point2 a3 = lerp(p2, p3, (t - t2) / (t3 - t2));
        const Point2 b1 = lerp(a1, a2, (t - t0) / (t2 - t0));
        const Point2 b2 = lerp(a2, a3, (t - t1) / (t3 - t1));
        return lerp(b1, b2, (t - t1) / (t2 - t1));
    }
};

std::vector<Point2> flattenFitPoints(const SplineCurve& spline, double tolerance) {
    std::vector<Point2> fit;
    for (const Point2& p : spline.fitPoints) {
        if (!finite(p))
            throw Error("SPLINE has a fit point that is not a number");
        if (fit.empty() || !(p == fit.back()))
            fit.push_back(p);
    }
    if (spline.closed && fit.size() > 1 && fit.front() == fit.back())
        fit.pop_back();
    if (fit.size() < 2)
        throw Error("SPLINE has " + integerText(static_cast<std::int64_t>(fit.size())) +
                    " distinct fit points; it needs at least 2");
    const std::size_t m = fit.size();
    // An open curve's ends continue straight: a mirrored neighbour stands in for the missing one.
    auto point = [&](std::ptrdiff_t i) {
        const auto count = static_cast<std::ptrdiff_t>(m);
        if (spline.closed)
            return fit[static_cast<std::size_t>((i % count + count) % count)];
        if (i < 0)
            return lerp(fit[1], fit[0], 2);
        if (i >= count)
            return lerp(fit[m - 2], fit[m - 1], 2);
        return fit[static_cast<std::size_t>(i)];
    };
    std::vector<Point2> points{fit.front()};
    const std::size_t segments = spline.closed ? m : m - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const auto j = static_cast<std::ptrdiff_t>(i);
        const CatmullRom segment(point(j - 1), point(j), point(j + 1), point(j + 2));
        subdivide(segment, segment.t1, segment.t2, point(j), point(j + 1), tolerance, 0, points,
                  "SPLINE");
    }
    return points;
}

std::vector<Point2> flattenSpline(const SplineCurve& spline, double tolerance) {
    if (spline.controlPoints.empty() && spline.fitPoints.empty())
        throw Error("SPLINE has neither control points nor fit points");
    std::vector<Point2> points = spline.controlPoints.empty() ? flattenFitPoints(spline, tolerance)
                                                              : flattenNurbs(spline, tolerance);
    if (spline.closed && !(points.back() == points.front())) {
        // A periodic curve comes back to its start up to rounding; anything else gets the
        // closing edge.
        if (std::hypot(points.back().x - points.front().x, points.back().y - points.front().y) <=
            tolerance * 1e-6)
            points.back() = points.front();
        else
            points.push_back(points.front());
    }
    return points;
}

} // namespace

std::vector<Point2> flatten(const Curve& curve, double tolerance) {
    if (!(tolerance > 0) || !std::isfinite(tolerance))
        throw Error("The flattening tolerance must be above 0, not " + numberText(tolerance));
    struct Visit {
        double tolerance;
        std::vector<Point2> operator()(const LineCurve& c) const { return flattenLine(c); }
        std::vector<Point2> operator()(const ArcCurve& c) const { return flattenArc(c, tolerance); }
        std::vector<Point2> operator()(const EllipseCurve& c) const {
            return flattenEllipse(c, tolerance);
        }
        std::vector<Point2> operator()(const BulgePolyline& c) const {
            return flattenPolyline(c, tolerance);
        }
        std::vector<Point2> operator()(const SplineCurve& c) const {
            return flattenSpline(c, tolerance);
        }
    };
    return std::visit(Visit{tolerance}, curve);
}

} // namespace korvex
