// Pairing two profiles: split both at their key points, pair each pair of pieces vertex by vertex
// at equal fractions of their arc lengths, and time the result into a toolpath.
#include "geometry/pairing.h"

#include "geometry/arc_length.h"
#include "geometry/box_index.h"
#include "geometry/segment.h"

#include "model/arith.h"
#include "model/error.h"
#include "model/large_allocator.h"
#include "model/number_text.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace korvex {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A side's points and lengths: on huge pages once they are large, since faulting in fresh 4 KiB
// pages took as long as pairing a million points.
using Points = std::vector<Point2, LargeAllocator<Point2>>;
using Lengths = std::vector<double, LargeAllocator<double>>;

// A profile ready to split: no repeated neighbours, pins inserted, key points known.
struct Side {
    Points pts;
    Lengths arc;                   // arc length from the start to each point
    std::vector<std::size_t> keys; // sorted, first 0 and last pts.size() - 1
    bool closed = false;
};

// Where a point lies on a path: on segment `seg` (from pts[seg]) at fraction t in [0, 1).
struct Place {
    std::size_t seg = 0;
    double t = 0;
    Point2 at;
};

// The place on segment i nearest p, and how far it is.
std::pair<Place, double> placeOn(const Points& pts, std::size_t i, Point2 p) {
    const double t = fractionNearest(pts[i], pts[i + 1], p);
    const Point2 at = lerp(pts[i], pts[i + 1], t);
    // A pin at a segment's end is that point itself, not a new one beside it.
    const Place place = t >= 1 ? Place{i + 1, 0, pts[i + 1]} : Place{i, t, t == 0 ? pts[i] : at};
    return {place, distance(at, p)};
}

// The places on a path nearest given points, each found among the segments near it: a drawing
// of a million points with thousands of corners pins every one of them. The index holds runs of
// consecutive segments, which lie together along the path, so that building it sorts a few
// boxes rather than every segment.
class NearestPlaces {
  public:
    explicit NearestPlaces(const Points& pts) : pts_(pts), index_(runBoxes(pts)) {
        for (const Point2& q : pts)
            size_ = std::max({size_, std::abs(q.x), std::abs(q.y)});
    }

    // The nearest place, the first segment's of several as near.
    Place of(Point2 p) const {
        // A segment within r of p meets the square of half-side r about it, and so does its
        // run: once the nearest segment found is within r, no other is nearer.
        for (double r = 1e-9 * std::max(size_, 1.0);; r *= 16) {
            std::size_t best = kNone;
            double bestDist = INFINITY;
            index_.forEachMeeting({{p.x - r, p.y - r}, {p.x + r, p.y + r}}, [&](std::size_t run) {
                const std::size_t end = std::min((run + 1) * kRun, pts_.size() - 1);
                for (std::size_t i = run * kRun; i < end; ++i) {
                    const double d = placeOn(pts_, i, p).second;
                    if (d < bestDist || (d == bestDist && i < best)) {
                        bestDist = d;
                        best = i;
                    }
                }
            });
            if (best != kNone && (bestDist <= r || !std::isfinite(r)))
                return placeOn(pts_, best, p).first;
            if (best != kNone)
                r = bestDist / 16; // the next square holds every segment as near as this one
            if (!std::isfinite(r))
                return Place{};
        }
    }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kRun = 32; // segments a box of the index holds

    static std::vector<Extent> runBoxes(const Points& pts) {
        std::vector<Extent> boxes;
        for (std::size_t first = 0; first + 1 < pts.size(); first += kRun) {
            Extent e{pts[first], pts[first]};
            for (std::size_t i = first + 1; i <= std::min(first + kRun, pts.size() - 1); ++i) {
                e.min = {std::min(e.min.x, pts[i].x), std::min(e.min.y, pts[i].y)};
                e.max = {std::max(e.max.x, pts[i].x), std::max(e.max.y, pts[i].y)};
            }
            boxes.push_back(e);
        }
        return boxes;
    }

    const Points& pts_;
    BoxIndex index_;
    double size_ = 0;
};

// The profile's points without repeated neighbours (they have no direction); its trailing and
// leading edge become indices into them.
Points withoutRepeats(const Profile& profile, std::vector<std::size_t>& features) {
    const auto& in = profile.path.points;
    Points out;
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
void insertPins(Points& pts, const std::vector<Point2>& pins, std::vector<std::size_t>& keys) {
    if (pins.empty())
        return;
    const NearestPlaces nearest(pts);
    std::vector<Place> places;
    for (Point2 pin : pins)
        places.push_back(nearest.of(pin));
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.seg != b.seg ? a.seg < b.seg : a.t < b.t;
    });
    Points out;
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

// turnCosine(a, b, c) < cosine, without its square root and division: this runs for every
// point of a profile.
bool sharperThan(Point2 a, Point2 b, Point2 c, double cosine) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const double dot = ux * vx + uy * vy;
    const double lengths2 = (ux * ux + uy * uy) * (vx * vx + vy * vy);
    if (cosine >= 0)
        return dot < 0 || dot * dot < cosine * cosine * lengths2;
    return dot < 0 && dot * dot > cosine * cosine * lengths2;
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
        if (sharperThan(p[i - 1], p[i], p[i + 1], cornerCosine))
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
    ArcWalker walker() const { return ArcWalker(side.pts.data(), side.arc.data(), a, b); }
};

// How far a merged step may change the pace of one face against the other: within a piece both
// faces move in proportion, and a merged step moves one face up to this many times more than
// that around it. More would make one end of the wire race or stall for a step, changing its
// speed (and its kerf) far more than the short step it saves.
constexpr double kMergePace = 1.25;

// Whether pairing G's vertex at fraction g with D's at d keeps the steps on either side of it in
// pace, the step before starting from fractions (lastG, lastD) and the one after ending at `next`.
bool keepsPace(double lastG, double lastD, double g, double d, double next) {
    const auto within = [](double a, double b) {
        return a > 0 && b > 0 && a <= kMergePace * b && b <= kMergePace * a;
    };
    return within(g - lastG, d - lastD) && within(next - g, next - d);
}

// One step of a piece pair: where each face arrives, at which fractions of their pieces, and
// whether that point is one of the side's own vertices.
struct Step {
    Point2 g, d;
    double toG, toD;
    bool vertexG, vertexD;
};

// Adds `step` after the last, unless it moves neither face by kShortestMove: that is rounding
// noise between two vertices that nearly meet, and the last step takes its vertices instead
// (the piece's first point, the key point before it, stays as it is).
void addStep(const Step& step, std::size_t first, std::vector<Point2>& outG,
             std::vector<Point2>& outD, double& lastG, double& lastD) {
    if (distance(step.g, outG.back()) < kShortestMove &&
        distance(step.d, outD.back()) < kShortestMove) {
        if (outG.size() > first) {
            if (step.vertexG) {
                outG.back() = step.g;
                lastG = step.toG;
            }
            if (step.vertexD) {
                outD.back() = step.d;
                lastD = step.toD;
            }
        }
        return;
    }
    lastG = step.toG;
    lastD = step.toD;
    outG.push_back(step.g);
    outD.push_back(step.d);
}

// The steps of one piece pair, its first point left out (the previous piece ends there) and its
// last point, the key point, included. Every interior vertex of either side becomes a step at its
// fraction of its piece's arc length, with the other side's point at the same fraction of its own
// piece; so both drawn polylines come out exactly, and between two steps the wire sweeps the
// ruled surface of two straight segments. A vertex of one side whose step to the next vertex of
// the other would be shorter than minStep at both faces is paired with that vertex instead,
// where that keeps the faces in pace: no near-duplicate steps, each side still exact, only which
// points meet shifts a little.
void pairPiece(const Piece& pg, const Piece& pd, double minStep, std::vector<Point2>& outG,
               std::vector<Point2>& outD) {
    ArcWalker wg = pg.walker(), wd = pd.walker();
    // The other side is read at two fractions per step (the step and its possible merge), both
    // rising: a second walker each keeps every read in linear time.
    ArcWalker aheadG = pg.walker(), aheadD = pd.walker();
    const auto& gp = pg.side.pts;
    const auto& dp = pd.side.pts;
    std::size_t i = pg.a + 1, j = pd.a + 1;
    const auto fg = [&](std::size_t k) { return k < pg.b ? wg.fractionOf(k) : 2.0; };
    const auto fd = [&](std::size_t k) { return k < pd.b ? wd.fractionOf(k) : 2.0; };
    double lastG = 0, lastD = 0;           // the fractions the last step reached
    const std::size_t first = outG.size(); // the steps this piece adds start here
    while (i < pg.b || j < pd.b) {
        const double fi = fg(i), fj = fd(j);
        const double next = std::min({fg(i + 1), fd(j + 1), 1.0});
        Step step;
        // Which side steps is decided by the indices first: fractions that repeat or are not
        // numbers must never take a side past its piece's last point.
        if (i < pg.b && (j >= pd.b || fi <= fj)) {
            step = {gp[i], wd.at(fi), fi, fi, true, false};
            // The next step would be D's vertex j, unless G's next vertex comes first.
            if (j < pd.b && fj <= fg(i + 1) &&
                (fj == fi ||
                 (std::max(distance(aheadG.at(fj), step.g), distance(dp[j], step.d)) < minStep &&
                  keepsPace(lastG, lastD, fi, fj, next)))) {
                step.d = dp[j];
                step.toD = fj;
                step.vertexD = true;
                ++j;
            }
            ++i;
        } else {
            step = {wg.at(fj), dp[j], fj, fj, false, true};
            if (i < pg.b && fi <= fd(j + 1) &&
                std::max(distance(aheadD.at(fi), step.d), distance(gp[i], step.g)) < minStep &&
                keepsPace(lastG, lastD, fi, fj, next)) {
                step.g = gp[i];
                step.toG = fi;
                step.vertexG = true;
                ++i;
            }
            ++j;
        }
        addStep(step, first, outG, outD, lastG, lastD);
    }
    // The key point is kept as drawn: a last step that short before it gives way to it.
    if (outG.size() > first && distance(gp[pg.b], outG.back()) < kShortestMove &&
        distance(dp[pd.b], outD.back()) < kShortestMove) {
        outG.pop_back();
        outD.pop_back();
    }
    outG.push_back(gp[pg.b]);
    outD.push_back(dp[pd.b]);
}

// Drops key points that follow the last one kept by less than kShortestMove along both sides,
// from both alike: a piece that short is one point drawn twice (a corner the kerf offset split,
// or a pin beside a corner), and it could only make a step that moves neither face. The end of
// a side stays its end; the key before it goes instead.
void withoutShortPieces(Side& g, Side& d) {
    const auto shortPiece = [](const Side& s, std::size_t from, std::size_t to) {
        return s.arc[to] - s.arc[from] < kShortestMove;
    };
    std::vector<std::size_t> gKeys{g.keys.front()}, dKeys{d.keys.front()};
    for (std::size_t k = 1; k < g.keys.size(); ++k) {
        if (!shortPiece(g, gKeys.back(), g.keys[k]) || !shortPiece(d, dKeys.back(), d.keys[k])) {
            gKeys.push_back(g.keys[k]);
            dKeys.push_back(d.keys[k]);
        } else if (k + 1 == g.keys.size() && gKeys.size() > 1) {
            gKeys.back() = g.keys[k];
            dKeys.back() = d.keys[k];
        }
    }
    if (gKeys.size() == 1) { // a side no longer than that: its end is still a key
        gKeys.push_back(g.keys.back());
        dKeys.push_back(d.keys.back());
    }
    g.keys = std::move(gKeys);
    d.keys = std::move(dKeys);
}

} // namespace

PairedProfiles pairProfiles(const Profile& g, const Profile& d, const PairingOptions& options) {
    if (!(options.minStep >= 0) || !std::isfinite(options.minStep))
        throw Error("the minimum step must be 0 or more, not " + numberText(options.minStep));
    const double corner = std::cos(options.cornerDegrees * kPi / 180);
    std::vector<Point2> pinsG, pinsD;
    for (const auto& [pg, pd] : options.pins) {
        pinsG.push_back(pg);
        pinsD.push_back(pd);
    }
    Side sg = sideOf(g, pinsG, corner);
    Side sd = sideOf(d, pinsD, corner);
    if (sg.keys.size() != sd.keys.size())
        throw Error("G has " + keyCount(sg) + " key points (" + keyList(sg) + "), D has " +
                    keyCount(sd) + " (" + keyList(sd) +
                    "): give both the same corners (change the corner angle) or pin points "
                    "that match");
    withoutShortPieces(sg, sd);

    PairedProfiles out;
    out.pieces = sg.keys.size() - 1;
    out.g.reserve(sg.pts.size() + sd.pts.size());
    out.d.reserve(sg.pts.size() + sd.pts.size());
    out.g.push_back(sg.pts.front());
    out.d.push_back(sd.pts.front());
    for (std::size_t k = 0; k < out.pieces; ++k) {
        out.keys.push_back(out.g.size() - 1);
        pairPiece({sg, sg.keys[k], sg.keys[k + 1]}, {sd, sd.keys[k], sd.keys[k + 1]},
                  options.minStep, out.g, out.d);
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
