// Pairing two profiles: split both at their key points, resample each pair of pieces to one
// number of points by arc length, and time the result into a toolpath.
#include "geometry/pairing.h"

#include "geometry/segment.h"

#include "model/arith.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace korvex {

namespace {

constexpr double kPi = 3.14159265358979323846;
// As many points as flattening gives one curve at most: a tolerance that asks for more would
// take the memory and the time of a machine, not make a better cut.
constexpr std::size_t kMaxPairedPoints = 1'000'000;

// A profile ready to split: no repeated neighbours, pins inserted, key points known.
struct Side {
    std::vector<Point2> pts;
    std::vector<double> arc;       // arc length from the start to each point
    std::vector<std::size_t> keys; // sorted, first 0 and last pts.size() - 1
    bool closed = false;
};

// Where a point lies on a path: on segment `seg` (from pts[seg]) at fraction t in [0, 1).
struct Place {
    std::size_t seg = 0;
    double t = 0;
    Point2 at;
};

Place nearestPlace(const std::vector<Point2>& pts, Point2 p) {
    Place best;
    double bestDist = INFINITY;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const double t = fractionNearest(pts[i], pts[i + 1], p);
        const Point2 at = lerp(pts[i], pts[i + 1], t);
        const double d = distance(at, p);
        if (d < bestDist) {
            bestDist = d;
            // A pin at a segment's end is that point itself, not a new one beside it.
            best = t >= 1 ? Place{i + 1, 0, pts[i + 1]} : Place{i, t, t == 0 ? pts[i] : at};
        }
    }
    return best;
}

// The profile's points without repeated neighbours (they have no direction); its trailing and
// leading edge become indices into them.
std::vector<Point2> withoutRepeats(const Profile& profile, std::vector<std::size_t>& features) {
    const auto& in = profile.path.points;
    std::vector<Point2> out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (out.empty() || !(in[i] == out.back()))
            out.push_back(in[i]);
        for (const auto& f : {profile.trailingEdge, profile.leadingEdge})
            if (f == i)
                features.push_back(out.size() - 1);
    }
    return out;
}

// Inserts the pins into `pts` in their order along it, each unless it falls on a point, and adds
// their indices to `keys` (whose indices into `pts` are kept up to date).
void insertPins(std::vector<Point2>& pts, const std::vector<Point2>& pins,
                std::vector<std::size_t>& keys) {
    if (pins.empty())
        return;
    std::vector<Place> places;
    for (Point2 pin : pins)
        places.push_back(nearestPlace(pts, pin));
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.seg != b.seg ? a.seg < b.seg : a.t < b.t;
    });
    std::vector<Point2> out;
    out.reserve(pts.size() + places.size());
    std::vector<std::size_t> newIndex(pts.size());
    std::vector<std::size_t> pinKeys;
    auto place = places.begin();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        newIndex[i] = out.size();
        out.push_back(pts[i]);
        for (; place != places.end() && place->seg == i; ++place) {
            if (place->t > 0 && !(place->at == out.back()))
                out.push_back(place->at);
            pinKeys.push_back(out.size() - 1);
        }
    }
    for (std::size_t& k : keys)
        k = newIndex[k];
    keys.insert(keys.end(), pinKeys.begin(), pinKeys.end());
    pts = std::move(out);
}

Side sideOf(const Profile& profile, const std::vector<Point2>& pins, double cornerCosine) {
    Side side;
    side.closed = profile.path.closed;
    std::vector<std::size_t> keys;
    side.pts = withoutRepeats(profile, keys);
    if (side.pts.size() < 2)
        throw Error("a profile needs at least two distinct points");
    insertPins(side.pts, pins, keys);

    const auto& p = side.pts;
    const std::size_t n = p.size();
    keys.push_back(0);
    keys.push_back(n - 1);
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (turnCosine(p[i - 1], p[i], p[i + 1]) < cornerCosine)
            keys.push_back(i);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    side.keys = std::move(keys);

    side.arc.resize(n);
    for (std::size_t i = 1; i < n; ++i)
        side.arc[i] = side.arc[i - 1] + distance(p[i - 1], p[i]);
    return side;
}

// "x y; x y; ..." of the key points (a closed path's end is its start, listed once).
std::string keyList(const Side& side) {
    std::string out;
    const std::size_t count = side.keys.size() - (side.closed ? 1 : 0);
    for (std::size_t k = 0; k < count; ++k) {
        const Point2 p = side.pts[side.keys[k]];
        out += (k ? "; " : "") + numberText(p.x) + " " + numberText(p.y);
    }
    return out;
}

std::string keyCount(const Side& side) {
    return integerText(static_cast<std::int64_t>(side.keys.size() - (side.closed ? 1 : 0)));
}

// Points a..b of a side as one piece.
struct Piece {
    const Side& side;
    std::size_t a;
    std::size_t b;
    double length() const { return side.arc[b] - side.arc[a]; }
};

// Points enough for the most demanding bend. Along a smooth stretch a chord of length h over a
// curvature k strays k h^2 / 8 from the curve; at a point of the original that turns by a, the
// chord between resampled points h apart around it passes up to h sin(a / 2) / 2 from it.
// Never more than length / tolerance, which always fits (see fits()).
std::size_t estimate(const Piece& piece, double tolerance) {
    const auto& p = piece.side.pts;
    const auto& s = piece.side.arc;
    double perLength = 0; // points needed per unit of length
    for (std::size_t i = piece.a + 1; i < piece.b; ++i) {
        // sin(turn / 2) from the cosine; twice it stands for the turn itself, near enough.
        const double sinHalf =
            std::sqrt(std::max(0.0, (1 - turnCosine(p[i - 1], p[i], p[i + 1])) / 2));
        const double curvature = sinHalf * 4 / (s[i + 1] - s[i - 1]);
        perLength = std::max(
            {perLength, std::sqrt(curvature / (8 * tolerance)), sinHalf / (2 * tolerance)});
    }
    const double most = std::max(std::ceil(piece.length() / tolerance), 1.0);
    // A margin: the polyline's bends only approximate the curve's.
    const double n = std::ceil(1.25 * piece.length() * perLength);
    return static_cast<std::size_t>(std::clamp(n, 1.0, most));
}

// The piece's n + 1 points at equal fractions of its arc length, its ends exactly.
void resample(const Piece& piece, std::size_t n, std::vector<Point2>& out) {
    const auto& p = piece.side.pts;
    const auto& s = piece.side.arc;
    out.clear();
    out.reserve(n + 1);
    out.push_back(p[piece.a]);
    std::size_t seg = piece.a;
    for (std::size_t k = 1; k < n; ++k) {
        const double at =
            s[piece.a] + piece.length() * static_cast<double>(k) / static_cast<double>(n);
        while (seg + 1 < piece.b && s[seg + 1] <= at)
            ++seg;
        const double len = s[seg + 1] - s[seg];
        out.push_back(lerp(p[seg], p[seg + 1], len > 0 ? std::min((at - s[seg]) / len, 1.0) : 0));
    }
    out.push_back(p[piece.b]);
}

// Whether every original point of the piece lies within the tolerance of the resampled one. An
// original point lies between the two resampled points around its arc length; its distance to
// the chord between them bounds its distance to the polyline, and is below the spacing.
bool fits(const Piece& piece, const std::vector<Point2>& q, double tolerance) {
    const auto& p = piece.side.pts;
    const auto& s = piece.side.arc;
    const std::size_t n = q.size() - 1;
    const double perPoint = static_cast<double>(n) / piece.length();
    for (std::size_t i = piece.a + 1; i < piece.b; ++i) {
        const auto k = std::min(static_cast<std::size_t>((s[i] - s[piece.a]) * perPoint), n - 1);
        if (distanceToSegment(p[i], q[k], q[k + 1]) > tolerance)
            return false;
    }
    return true;
}

} // namespace

PairedProfiles pairProfiles(const Profile& g, const Profile& d, const PairingOptions& options) {
    if (!(options.tolerance > 0))
        throw Error("the tolerance must be above 0");
    const double corner = std::cos(options.cornerDegrees * kPi / 180);
    std::vector<Point2> pinsG, pinsD;
    for (const auto& [pg, pd] : options.pins) {
        pinsG.push_back(pg);
        pinsD.push_back(pd);
    }
    const Side sg = sideOf(g, pinsG, corner);
    const Side sd = sideOf(d, pinsD, corner);
    if (sg.keys.size() != sd.keys.size())
        throw Error("G has " + keyCount(sg) + " key points (" + keyList(sg) + "), D has " +
                    keyCount(sd) + " (" + keyList(sd) +
                    "): give both the same corners (change the corner angle) or pin points "
                    "that match");

    PairedProfiles out;
    out.pieces = sg.keys.size() - 1;
    std::vector<Point2> qg, qd;
    for (std::size_t k = 0; k < out.pieces; ++k) {
        out.keys.push_back(out.g.empty() ? 0 : out.g.size() - 1);
        const Piece pg{sg, sg.keys[k], sg.keys[k + 1]};
        const Piece pd{sd, sd.keys[k], sd.keys[k + 1]};
        std::size_t n = std::max(estimate(pg, options.tolerance), estimate(pd, options.tolerance));
        for (int tries = 0;; ++tries) {
            if (n > kMaxPairedPoints - out.g.size())
                throw Error("pairing needs more than " +
                            integerText(static_cast<std::int64_t>(kMaxPairedPoints)) +
                            " points at this tolerance");
            resample(pg, n, qg);
            resample(pd, n, qd);
            if (fits(pg, qg, options.tolerance) && fits(pd, qd, options.tolerance))
                break;
            // After a few doublings go straight to a spacing below the tolerance, which fits.
            const double sure = std::ceil(std::max(pg.length(), pd.length()) / options.tolerance);
            n = tries < 3 ? 2 * n : std::max(n + 1, static_cast<std::size_t>(sure));
        }
        out.g.insert(out.g.end(), qg.begin() + (k ? 1 : 0), qg.end());
        out.d.insert(out.d.end(), qd.begin() + (k ? 1 : 0), qd.end());
    }
    out.keys.push_back(out.g.size() - 1);
    return out;
}

TVertexArray timedToolpath(const PairedProfiles& paired, double speed, StepTiming timing) {
    assert(paired.g.size() == paired.d.size() && "paired profiles have as many G as D points");
    TVertexArray toolpath(paired.g.size());
    for (std::size_t i = 0; i < toolpath.size(); ++i) {
        const Point2 g = paired.g[i];
        const Point2 d = paired.d[i];
        TVertex& step = toolpath[i];
        step.XG = g.x;
        step.YG = g.y;
        step.XD = d.x;
        step.YD = d.y;
        if (i == 0)
            continue; // the first point has no move before it
        const Point2 pg = paired.g[i - 1];
        const Point2 pd = paired.d[i - 1];
        auto over = [speed](Point2 a, Point2 b) { return distanceOver(a.x, a.y, b.x, b.y, speed); };
        switch (timing) {
        case StepTiming::G:
            step.T = over(pg, g);
            break;
        case StepTiming::D:
            step.T = over(pd, d);
            break;
        case StepTiming::Faster:
            step.T = std::max(over(pg, g), over(pd, d));
            break;
        }
    }
    return toolpath;
}

} // namespace korvex
