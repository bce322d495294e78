// Flattening curves: points on the true curve, chords within the tolerance, exact ends, few
// points, and the messages for bad curve data.
#include "geometry/flatten.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace korvex {
namespace {

using test::errorOf;
constexpr double kPi = std::numbers::pi;

double distance(Point2 a, Point2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Projects p on the line through a and b and clamps the foot to the segment, so a point past an
// end is measured to that end. With p (5, 1), a (0, 0) and b (4, 0), s is 20 / 16 = 1.25, clamped
// to 1, and the distance is hypot(1, 1).
double distanceToSegment(Point2 p, Point2 a, Point2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Two equal ends would divide 0 by 0, so s stays 0 and the result is the distance to a. The
    // fit-point test produces such segments, since its outlines can hold the same point twice in a
    // row.
    const double s =
        length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - s * dx, p.y - a.y - s * dy);
}

// Needs at least one point, because front() seeds the minimum; that seed also makes a one-point
// polyline work.
double distanceToPolyline(Point2 p, const std::vector<Point2>& points) {
    double best = distance(p, points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        best = std::min(best, distanceToSegment(p, points[i - 1], points[i]));
    return best;
}

// A piece of the true curve, written here independently of the code under test.
struct Piece {
    // Maps a parameter between t0 and t1 to a point. The closures below capture by copy, so a
    // piece may outlive the values it was built from.
    std::function<Point2(double)> at;
    // The range runs upward. An arc across angle zero is therefore unrolled, 350 to 370 degrees
    // rather than 350 to 10.
    double t0, t1;
};

// Nearest point by a dense search, then golden-section refinement on the squared distance.
double distanceToPiece(Point2 p, const Piece& piece) {
    // The samples only have to find the right valley. Golden section needs a single minimum in its
    // bracket, and a curve that bends back towards p can have several over the whole range.
    constexpr int kSamples = 2000;
    auto d2 = [&](double t) {
        const Point2 q = piece.at(t);
        return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
    };
    const double step = (piece.t1 - piece.t0) / kSamples;
    int best = 0;
    for (int i = 1; i <= kSamples; ++i)
        if (d2(piece.t0 + i * step) < d2(piece.t0 + best * step))
            best = i;
    // The bracket is one step either side of the best sample, cut off at the piece's own ends, so
    // the answer can't come from beyond them.
    double lo = piece.t0 + std::max(0, best - 1) * step;
    double hi = piece.t0 + std::min(kSamples, best + 1) * step;
    // Each round keeps about 0.618 of the bracket, so 200 rounds shrink it by far more than a
    // double can resolve.
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 200; ++i) {
        // The smaller of the two inner values tells which outer part can't hold the minimum: if a
        // is nearer, hi moves to b, otherwise lo moves to a.
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        (d2(a) < d2(b) ? hi : lo) = d2(a) < d2(b) ? b : a;
    }
    // The best sample stays in the comparison, so the refinement can't return anything worse than
    // the dense search found.
    return std::sqrt(std::min({d2(lo), d2(hi), d2(piece.t0 + best * step)}));
}

// Angles are in radians and counter-clockwise; values beyond a full turn or below zero are fine as
// long as to is above from.
Piece circle(Point2 c, double r, double from, double to) {
    return {[=](double t) {
                return Point2{c.x + r * std::cos(t), c.y + r * std::sin(t)};
            },
            from, to};
}

Piece segment(Point2 a, Point2 b) {
    return {[=](double t) { return Point2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }, 0, 1};
}

// The minor axis is the major one turned a quarter turn counter-clockwise and scaled: (10, 5) at
// ratio 0.3 gives (-1.5, 3). The parameter is the ellipse's own, not the angle seen from the
// centre, unless the ratio is 1.
Piece ellipse(Point2 c, Point2 major, double ratio, double from, double to) {
    const Point2 minor{-major.y * ratio, major.x * ratio};
    return {[=](double t) {
                return Point2{c.x + std::cos(t) * major.x + std::sin(t) * minor.x,
                              c.y + std::cos(t) * major.y + std::sin(t) * minor.y};
            },
            from, to};
}

// The Bernstein form, evaluated directly. At t = 0 and t = 1 a single weight is 1 and the others
// are 0, so the piece starts at p0 and ends at p3.
Piece bezier(Point2 p0, Point2 p1, Point2 p2, Point2 p3) {
    return {[=](double t) {
                const double s = 1 - t;
                const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
                return Point2{b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                              b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
            },
            0, 1};
}

// The uniform cubic B-spline span from control point i, by its textbook basis polynomials.
Piece uniformCubicSpan(std::vector<Point2> p, std::size_t i) {
    // Reads control points i to i + 3, so i + 3 must be a valid index. At u = 0 the weights are
    // 1/6, 4/6, 1/6 and 0, which is why an unclamped spline doesn't start at its first control
    // point.
    return {[=](double u) {
                const double b0 = (1 - u) * (1 - u) * (1 - u) / 6;
                const double b1 = (3 * u * u * u - 6 * u * u + 4) / 6;
                const double b2 = (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6;
                const double b3 = u * u * u / 6;
                return Point2{b0 * p[i].x + b1 * p[i + 1].x + b2 * p[i + 2].x + b3 * p[i + 3].x,
                              b0 * p[i].y + b1 * p[i + 1].y + b2 * p[i + 2].y + b3 * p[i + 3].y};
            },
            0, 1};
}

// The fewest equal chords of a circular arc within the tolerance.
std::size_t arcMinimum(double r, double sweep, double tol) {
    // A chord over angle a strays r * (1 - cos(a / 2)) from its arc; setting that to tol gives the
    // widest chord allowed. Radius 10, a quarter turn and 0.01 give 1.5708 / 0.0894 = 17.6, so 18
    // chords. The tolerance may not exceed 2 * r, or acos has no value; the case with a tolerance
    // above its radius states its limit as a plain number instead.
    return static_cast<std::size_t>(std::ceil(sweep / (2 * std::acos(1 - tol / r))));
}

// The cases compare ends without slack, so this has to round exactly as flatten does; rewriting
// the formula in an equivalent form could change the last bit and fail them.
Point2 onCircle(Point2 c, double r, double angle) {
    return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
}

// One curve with what its flattening must satisfy. The expectations come from formulas in this
// file or from hand-worked points, not from flatten itself.
struct Case {
    const char* name;
    Curve curve;
    double tolerance;
    // Together the pieces must cover the whole curve and nothing more: a missing piece makes good
    // points look off the curve, and an extra one counts as deviation.
    std::vector<Piece> truth;
    // The expected ends in the direction of travel; for a closed curve both are the same point.
    Point2 first, last;
    // For arcs the limit is mostly 2 * arcMinimum + 1: up to twice the fewest chords, plus the
    // point that ends the last one. Straight edges add one point each.
    std::size_t maxPoints; // 0: not bounded by this case
    // An unclamped spline's ends are where its evaluation lands, which the reference formula
    // here meets up to rounding only.
    double endSlack = 0;
};

// Arc and ellipse angles run counter-clockwise from start to end. An end below the start passes
// through zero, and equal angles mean a full turn, which is why those truths have 2 * kPi added.
std::vector<Case> cases() {
    // The cosine of 45 degrees, the weight a quadratic NURBS needs at the corner control points to
    // trace exact quarter circles.
    const double w = std::sqrt(0.5);
    // At parameter 0 the ellipse is at its centre plus the major axis, (13, 9), the end expected
    // of the full ellipse.
    const Point2 e0{3, 4}, major{10, 5};
    // Five control points of degree 3 with knots 0 to 8 are defined from knot 3 to knot 5 only,
    // which makes two spans and so two truth pieces.
    const std::vector<Point2> uniform{{0, 0}, {2, 5}, {6, 6}, {9, 1}, {12, 4}};
    // Centre height of the circle through (0, 0), (200, 0) and (100, -0.02).
    const double flatCentreY = (100.0 * 100.0 - 0.02 * 0.02) / (2 * 0.02);
    // Half the chord over the radius, about 100 / 250000, so the arc spans only 0.0008 radians
    // around its lowest point.
    const double flatHalfAngle = std::asin(100 / (flatCentreY + 0.02));
    return {
        {"line", LineCurve{{1, 2}, {4, 6}}, 0.01, {segment({1, 2}, {4, 6})}, {1, 2}, {4, 6}, 2},
        {"quarter_arc",
         ArcCurve{{1, -2}, 10, 0, kPi / 2},
         0.01,
         {circle({1, -2}, 10, 0, kPi / 2)},
         onCircle({1, -2}, 10, 0),
         onCircle({1, -2}, 10, kPi / 2),
         2 * arcMinimum(10, kPi / 2, 0.01) + 1},
        {"arc_across_zero",
         ArcCurve{{0, 0}, 50, 350 * kPi / 180, 10 * kPi / 180},
         0.001,
         {circle({0, 0}, 50, 350 * kPi / 180, 370 * kPi / 180)},
         onCircle({0, 0}, 50, 350 * kPi / 180),
         onCircle({0, 0}, 50, 10 * kPi / 180),
         2 * arcMinimum(50, kPi / 9, 0.001) + 1},
        {"full_circle_from_equal_angles",
         ArcCurve{{2, 3}, 5, 1, 1},
         0.01,
         {circle({2, 3}, 5, 1, 1 + 2 * kPi)},
         onCircle({2, 3}, 5, 1),
         onCircle({2, 3}, 5, 1),
         2 * arcMinimum(5, 2 * kPi, 0.01) + 1},
        {"tolerance_above_radius",
         ArcCurve{{0, 0}, 0.001, 0, 2 * kPi},
         0.01,
         {circle({0, 0}, 0.001, 0, 2 * kPi)},
         {0.001, 0},
         {0.001, 0},
         5},
        {"huge_radius",
         ArcCurve{{0, -1e5}, 1e5, kPi / 2 - 0.005, kPi / 2 + 0.005},
         0.01,
         {circle({0, -1e5}, 1e5, kPi / 2 - 0.005, kPi / 2 + 0.005)},
         onCircle({0, -1e5}, 1e5, kPi / 2 - 0.005),
         onCircle({0, -1e5}, 1e5, kPi / 2 + 0.005),
         2 * arcMinimum(1e5, 0.01, 0.01) + 1},
        {"full_ellipse",
         EllipseCurve{e0, major, 0.3, 0, 0},
         0.01,
         {ellipse(e0, major, 0.3, 0, 2 * kPi)},
         {13, 9},
         {13, 9},
         0},
        {"ellipse_across_zero",
         EllipseCurve{e0, major, 0.5, 5.5, 1},
         0.005,
         {ellipse(e0, major, 0.5, 5.5, 1 + 2 * kPi)},
         ellipse(e0, major, 0.5, 0, 1).at(5.5),
         ellipse(e0, major, 0.5, 0, 1).at(1),
         0},
        {"round_ellipse_as_few_points_as_a_circle",
         EllipseCurve{{0, 0}, {3, 4}, 1, 0, 2 * kPi},
         0.01,
         {circle({0, 0}, 5, 0, 2 * kPi)},
         {3, 4},
         {3, 4},
         2 * arcMinimum(5, 2 * kPi, 0.01) + 1},
        // Positive bulge: counter-clockwise, so the arc lies to the right of the chord.
        {"bulge_semicircle_then_straight",
         BulgePolyline{{{0, 0}, {2, 0}, {2, 2}}, {1, 0, 0}, false},
         0.01,
         {circle({1, 0}, 1, kPi, 2 * kPi), segment({2, 0}, {2, 2})},
         {0, 0},
         {2, 2},
         2 * arcMinimum(1, kPi, 0.01) + 2},
        {"negative_bulge_turns_clockwise",
         BulgePolyline{{{0, 0}, {2, 0}}, {-1, 0}, false},
         0.01,
         {circle({1, 0}, 1, 0, kPi)},
         {0, 0},
         {2, 0},
         2 * arcMinimum(1, kPi, 0.01) + 1},
        // Radius 250000, a sagitta of 0.02: nearly straight, yet still an arc. The truth is the
        // circle through both ends and the sagitta's foot, (100, −0.02).
        {"nearly_flat_bulge",
         BulgePolyline{{{0, 0}, {200, 0}}, {2e-4, 0}, false},
         0.01,
         {circle({100, flatCentreY}, flatCentreY + 0.02, -kPi / 2 - flatHalfAngle,
                 -kPi / 2 + flatHalfAngle)},
         {0, 0},
         {200, 0},
         5},
        {"closed_polyline_bulges_its_closing_edge",
         BulgePolyline{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {0, 0, 0, 1}, true},
         0.01,
         {segment({0, 0}, {2, 0}), segment({2, 0}, {2, 2}), segment({2, 2}, {0, 2}),
          circle({0, 1}, 1, kPi / 2, 3 * kPi / 2)},
         {0, 0},
         {0, 0},
         2 * arcMinimum(1, kPi, 0.01) + 4},
        {"nurbs_circle",
         SplineCurve{2,
                     {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
                     {{2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}, {0, -2}, {2, -2}, {2, 0}},
                     {1, w, 1, w, 1, w, 1, w, 1},
                     {},
                     false},
         0.01,
         {circle({0, 0}, 2, 0, 2 * kPi)},
         {2, 0},
         {2, 0},
         2 * arcMinimum(2, 2 * kPi, 0.01) + 1},
        {"cubic_bezier",
         SplineCurve{3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {1, 3}, {4, -2}, {5, 1}}, {}, {}, false},
         0.001,
         {bezier({0, 0}, {1, 3}, {4, -2}, {5, 1})},
         {0, 0},
         {5, 1},
         0},
        {"degree_one_spline_keeps_its_corners",
         SplineCurve{1, {0, 0, 1, 2, 2}, {{0, 0}, {3, 0}, {3, 4}}, {}, {}, false},
         0.01,
         {segment({0, 0}, {3, 0}), segment({3, 0}, {3, 4})},
         {0, 0},
         {3, 4},
         3},
        {"unclamped_uniform_cubic",
         SplineCurve{3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, uniform, {}, {}, false},
         0.002,
         {uniformCubicSpan(uniform, 0), uniformCubicSpan(uniform, 1)},
         uniformCubicSpan(uniform, 0).at(0),
         uniformCubicSpan(uniform, 1).at(1),
         0,
         1e-12},
    };
}

// Checks both directions, as neither is enough alone. Two bare end points would pass the
// on-the-curve check, while a dense polyline running slightly beside the curve would pass the
// tolerance check.
TEST(Flatten, points_on_the_curve_and_chords_within_tolerance) {
    const auto table = cases();
    // An empty table would let the loop pass without testing anything.
    ASSERT_FALSE(table.empty());
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const std::vector<Point2> points = flatten(c.curve, c.tolerance);
        // Stops the test here, because the checks below call front() and back(), which are
        // undefined on an empty vector.
        ASSERT_GE(points.size(), 2u);
        if (c.endSlack == 0) {
            EXPECT_EQ(points.front(), c.first);
            EXPECT_EQ(points.back(), c.last);
        }
        // With a slack of 0 this too allows no difference; for the unclamped spline it is the only
        // check of the ends.
        EXPECT_LE(distance(points.front(), c.first), c.endSlack);
        EXPECT_LE(distance(points.back(), c.last), c.endSlack);
        if (c.maxPoints) {
            EXPECT_LE(points.size(), c.maxPoints);
        }
        for (const Point2& p : points) {
            double nearest = INFINITY;
            for (const Piece& piece : c.truth)
                nearest = std::min(nearest, distanceToPiece(p, piece));
            // The margin covers rounding in the evaluation and in the search. It is far below the
            // smallest tolerance in the table, 0.001, so a point merely within tolerance still
            // fails.
            EXPECT_LE(nearest, 1e-9) << p.x << " " << p.y;
        }
        // Samples each piece at 20001 parameters, both ends included, and keeps the largest
        // distance to the polyline.
        double deviation = 0;
        for (const Piece& piece : c.truth)
            for (int i = 0; i <= 20000; ++i)
                deviation = std::max(
                    deviation, distanceToPolyline(
                                   piece.at(piece.t0 + (piece.t1 - piece.t0) * i / 20000), points));
        EXPECT_LE(deviation, c.tolerance);
    }
}

// At 0.5 three chords would already be within tolerance, and the larger values exceed the
// diameter, so the tolerance alone would let the circle collapse. Four chords are expected
// regardless: five points, the last repeating the first.
TEST(Flatten, full_circle_of_a_large_tolerance_is_a_polygon) {
    for (double tolerance : {0.5, 10.0, 1e6}) {
        const auto points = flatten(ArcCurve{{0, 0}, 1, 0, 0}, tolerance);
        EXPECT_EQ(points.size(), 5u);
        EXPECT_EQ(points.back(), points.front());
    }
}

// A bulge's arc leaves the chord on the side its sign says: the semicircle's middle point.
TEST(Flatten, bulge_sign_picks_the_side) {
    // A bulge is the tangent of a quarter of the arc's angle, so 1 and -1 are semicircles. Over a
    // chord of length 2 the radius is 1 and the middle lies one unit off (1, 0).
    const struct {
        const char* name;
        double bulge;
        Point2 middle;
    } table[] = {{"positive_right_of_travel", 1, {1, -1}}, {"negative_left", -1, {1, 1}}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const auto points = flatten(BulgePolyline{{{0, 0}, {2, 0}}, {c.bulge, 0}, false}, 0.01);
        double nearest = INFINITY;
        for (const Point2& p : points)
            nearest = std::min(nearest, distance(p, c.middle));
        // At radius 1 and tolerance 0.01 a chord spans at most 0.283 radians, so some point lies
        // within about 0.142 of the middle. An arc on the wrong side comes no nearer than its
        // ends, about 1.41 away.
        EXPECT_LT(nearest, 0.2);
        EXPECT_LE(distanceToPolyline(c.middle, points), 0.01);
    }
}

TEST(Flatten, fit_point_splines_pass_through_every_fit_point) {
    const struct {
        const char* name;
        std::vector<Point2> fit;
        bool closed;
        // Set when the fit points lie on one line, where no point may be added between them.
        bool straight;
    } table[] = {
        {"open", {{0, 0}, {1, 2}, {3, 3}, {6, 1}, {7, -2}}, false, false},
        {"open_with_a_repeated_point", {{0, 0}, {1, 2}, {1, 2}, {3, 3}}, false, false},
        {"two_points", {{0, 0}, {5, 5}}, false, true},
        {"closed", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true, false},
        {"closed_repeating_its_start", {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, true, false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // Only the fit points and the closed flag are filled in, so flatten has no control points
        // to use and must build the curve itself.
        SplineCurve spline;
        spline.fitPoints = c.fit;
        spline.closed = c.closed;
        const auto points = flatten(spline, 0.01);
        EXPECT_EQ(points.front(), c.fit.front());
        // A closed spline ends on its first fit point whether or not the input repeats it; the two
        // closed cases cover both forms.
        EXPECT_EQ(points.back(), c.closed ? c.fit.front() : c.fit.back());
        // Every fit point, in order.
        auto from = points.begin();
        for (const Point2& f : c.fit) {
            // Searches on from the last match rather than from the beginning, which is what
            // enforces the order. The match itself is included, so a fit point given twice may be
            // met by one output point.
            const auto found = std::find(from, points.end(), f);
            // The fit points must appear exactly, not just nearby.
            ASSERT_NE(found, points.end()) << f.x << " " << f.y;
            from = found;
        }
        // A smooth curve through them: never far from the fit points' own outline.
        std::vector<Point2> outline = c.fit;
        // Adds the closing edge, without which points on the curve's last stretch would seem far
        // from the outline.
        if (c.closed)
            outline.push_back(c.fit.front());
        for (const Point2& p : points)
            EXPECT_LT(distanceToPolyline(p, outline), 1.0);
        // Curved between its fit points, except where they lie on one line.
        if (c.straight) {
            // Two points must stay two points.
            EXPECT_EQ(points.size(), c.fit.size());
        } else {
            // More than three extra points shows that the stretches between were really curved;
            // joining the fit points by straight lines would fail here.
            EXPECT_GT(points.size(), c.fit.size() + 3);
        }
    }
}

// Seven control points of degree 3 take 11 knots and run from knot 3 to knot 7. The same three
// control points govern both ends, so each is (P0 + 4 * P1 + P2) / 6, about (3.33, 0.67).
TEST(Flatten, closed_spline_ends_at_its_start) {
    // A periodic uniform cubic: the first three control points repeated at the end.
    SplineCurve spline{3,
                       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                       {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}},
                       {},
                       {},
                       true};
    const auto points = flatten(spline, 0.01);
    // Exact equality, although the two ends are evaluated at different knots and could differ by
    // rounding.
    EXPECT_EQ(points.back(), points.front());
    // The point before the last must already be near the start, so the curve arrives there by
    // itself and isn't shut by one long chord.
    EXPECT_LT(distance(points[points.size() - 2], points.front()), 1.0);
}

// Pins the full wording of each message. Positions in them count from 1: the zero weight at index
// 1 is reported at control point 2. The absurd radius would need about 22 million chords, well
// over the limit of 1000000 points.
TEST(Flatten, bad_curve_data) {
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots. Rows that use these two valid
    // lists spoil one other thing, so the message can be traced to that fault.
    const std::vector<Point2> four{{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    const std::vector<double> knots8{0, 0, 0, 0, 1, 1, 1, 1};
    // Comparisons with NaN are false, so a plain "weight <= 0" test would let it through; the NaN
    // rows make sure it is caught in each kind of curve data they cover.
    const double nan = std::nan("");
    const struct {
        const char* name;
        Curve curve;
        double tolerance;
        const char* message;
    } table[] = {
        {"short_knots", SplineCurve{3, {0, 0, 0, 0, 1, 1, 1}, four, {}, {}, false}, 0.01,
         "SPLINE has 7 knots; 4 control points of degree 3 need 8"},
        {"weights_count", SplineCurve{3, knots8, four, {1, 1, 1}, {}, false}, 0.01,
         "SPLINE has 3 weights for 4 control points"},
        {"zero_weight", SplineCurve{3, knots8, four, {1, 0, 1, 1}, {}, false}, 0.01,
         "SPLINE has weight 0 at control point 2"},
        {"negative_weight", SplineCurve{3, knots8, four, {1, 1, -1, 1}, {}, false}, 0.01,
         "SPLINE has weight -1 at control point 3"},
        {"nan_weight", SplineCurve{3, knots8, four, {1, 1, 1, nan}, {}, false}, 0.01,
         "SPLINE has weight Nan at control point 4"},
        {"nan_control_point",
         SplineCurve{3, knots8, {{0, 0}, {1, nan}, {2, 0}, {3, 1}}, {}, {}, false}, 0.01,
         "SPLINE has a control point that is not a number"},
        {"nan_knot", SplineCurve{3, {0, 0, 0, 0, nan, 1, 1, 1}, four, {}, {}, false}, 0.01,
         "SPLINE has a knot that is not a number"},
        {"decreasing_knots", SplineCurve{3, {0, 0, 0, 0, 1, 1, 0.5, 1}, four, {}, {}, false}, 0.01,
         "SPLINE has decreasing knots: 1 then 0.5"},
        {"no_length", SplineCurve{3, {0, 0, 0, 0, 0, 0, 0, 0}, four, {}, {}, false}, 0.01,
         "SPLINE has no length: its knots 4 to 5 are equal"},
        {"too_few_control_points",
         SplineCurve{3, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}}, {}, {}, false}, 0.01,
         "SPLINE has 2 control points; degree 3 needs at least 4"},
        {"degree_zero", SplineCurve{0, {0, 1, 2}, {{0, 0}, {1, 1}}, {}, {}, false}, 0.01,
         "SPLINE has degree 0"},
        {"nothing", SplineCurve{}, 0.01, "SPLINE has neither control points nor fit points"},
        {"one_fit_point", SplineCurve{3, {}, {}, {}, {{1, 1}, {1, 1}}, false}, 0.01,
         "SPLINE has 1 distinct fit points; it needs at least 2"},
        {"nan_fit_point", SplineCurve{3, {}, {}, {}, {{1, 1}, {nan, 1}}, false}, 0.01,
         "SPLINE has a fit point that is not a number"},
        {"overflowing_spline",
         SplineCurve{1, {0, 0, 1, 1}, {{-1e308, 0}, {1e308, 1e308}}, {}, {}, false}, 0.01,
         "SPLINE has coordinates too large to flatten"},
        {"overflowing_fit_points",
         SplineCurve{3, {}, {}, {}, {{0, 0}, {1e300, 1e300}, {-1e300, 5}}, false}, 0.01,
         "SPLINE has coordinates too large to flatten"},
        {"negative_radius", ArcCurve{{0, 0}, -1, 0, 1}, 0.01, "ARC has radius -1"},
        {"nan_angle", ArcCurve{{0, 0}, 1, nan, 1}, 0.01, "ARC has a value that is not a number"},
        {"absurd_radius", ArcCurve{{0, 0}, 1e12, 0, 0}, 0.01,
         "ARC needs more than 1000000 points at this tolerance"},
        {"negative_ratio", EllipseCurve{{0, 0}, {1, 0}, -0.5, 0, 1}, 0.01,
         "ELLIPSE has axis ratio -0.5"},
        {"nan_line", LineCurve{{0, nan}, {1, 1}}, 0.01,
         "LINE has a coordinate that is not a number"},
        {"bulge_count", BulgePolyline{{{0, 0}, {1, 0}, {1, 1}}, {0, 1}, false}, 0.01,
         "POLYLINE has 3 vertices and 2 bulges"},
        {"nan_bulge", BulgePolyline{{{0, 0}, {1, 0}}, {nan, 0}, false}, 0.01,
         "POLYLINE has a value that is not a number at vertex 1"},
        {"zero_tolerance", LineCurve{{0, 0}, {1, 1}}, 0,
         "The flattening tolerance must be above 0, not 0"},
        {"nan_tolerance", LineCurve{{0, 0}, {1, 1}}, nan,
         "The flattening tolerance must be above 0, not Nan"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // The flattened points are dropped; only the text that errorOf hands back counts, and it
        // must match in full.
        EXPECT_EQ(errorOf([&] { flatten(c.curve, c.tolerance); }), c.message);
    }
}

} // namespace
} // namespace korvex
