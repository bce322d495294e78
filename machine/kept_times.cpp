// The timing a controller really keeps: LinuxCNC's parabolic blends and the grbl family's
// junction deviation, the moves' own lengths, and the ramps from and to rest.
#include "machine/kept_times.h"

#include "machine/feed_length.h"
#include "model/number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace korvex {

namespace {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// LinuxCNC leaves a blend uncapped by the tolerance once its corner is within this of straight
// (TP_MIN_ARC_ANGLE): the cap would divide by a cosine near 0.
constexpr double kMinArcAngle = 1e-6;

using Point = std::array<double, 4>;

// A parabolic blend hands the line over where the two moves' speeds cross: between moves of
// different speeds that is off the planned instant by a share of the blend, which on a move
// about as short as its speed's ramp is a share of the move's own time.
constexpr double kHandoverShare = 0.0025;
// A move whose speed ramps in less than this share of its length (v² / a L) is a long one.
constexpr double kLongMove = 0.05;

// One move between junctions: its direction and the speed it is planned at.
struct Move {
    std::size_t step = 0;
    AxisDistances d{};
    Point unit{}; // the direction the controller measures corners in
    double speed = 0;
    // A long move keeps its speed through a slow corner and slows only near it: the speeds it
    // comes down to at its start and end.
    double startCap = std::numeric_limits<double>::infinity();
    double endCap = std::numeric_limits<double>::infinity();
};

Point writtenPoint(const TVertex& v, const MachineProfile& p) {
    return {fixedValue(v.XG * p.scale, p.decimals), fixedValue(v.YG * p.scale, p.decimals),
            fixedValue(v.XD * p.scale, p.decimals), fixedValue(v.YD * p.scale, p.decimals)};
}

// The acceleration along the move that keeps every axis within its own: the axis that needs
// the longest at its acceleration decides, as both LinuxCNC and grbl limit it.
double pathAcceleration(const MachineProfile& p, const AxisDistances& d, double length) {
    double most = 0;
    for (std::size_t k = 0; k < 4; ++k)
        most = std::max(most, std::abs(d[k]) / p.acceleration[k]);
    return most > 0 ? length / most : 0;
}

// LinuxCNC measures corners on the XYZ direction when X or Y move; the grbl family over all.
Point directionOf(const MachineProfile& p, const AxisDistances& d) {
    Point u = d;
    if (p.lengthRule == LengthRule::XyzFirst) {
        const bool g = d[0] != 0 || d[1] != 0;
        u = g ? Point{d[0], d[1], 0, 0} : Point{0, 0, d[2], d[3]};
    }
    const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2] + u[3] * u[3]);
    for (double& c : u)
        c /= n;
    return u;
}

double dot(const Point& a, const Point& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// LinuxCNC's cap on a parabolic blend: decelerating at the ending move's acceleration, the wire
// must leave the corner no further than the tolerance, 2 sqrt(a T / cos θ) with θ half the
// angle between the reversed entry and the exit.
double blendCap(double accel, double tolerance, const Point& in, const Point& out) {
    if (tolerance <= 0)
        return kUnlimited;
    const double theta = std::acos(std::clamp(-dot(in, out), -1.0, 1.0)) / 2;
    const double c = std::cos(theta);
    if (c <= std::cos(M_PI / 2 - kMinArcAngle))
        return kUnlimited;
    return 2 * std::sqrt(accel * tolerance / c);
}

// A corner is left to LinuxCNC's own blend while that takes the tower it does not watch no more
// than a ninth past the tolerance (a tower leaves its corner as the square of the speed, so the
// plan's speed there squared against the blend's); beyond, both moves are slowed to the plan's.
constexpr double kOwnBlendKept = 0.9;

// One tower's direction and its travel per unit of the controller's feed length.
struct TowerMove {
    Point unit{};
    double perLength = 0;
};

TowerMove towerMove(const AxisDistances& d, std::size_t x, double length) {
    TowerMove t;
    const double n = std::hypot(d[x], d[x + 1]);
    if (n == 0 || length <= 0)
        return t;
    t.unit = {d[x] / n, d[x + 1] / n, 0, 0};
    t.perLength = n / length;
    return t;
}

// LinuxCNC holds its XYZ tower to the path tolerance and leaves the other free: the plan holds
// every tower to it, and so every face between them.
// The blend speed that keeps each tower's corner within the tolerance: a tower that
// travels r per unit of feed length decelerates at r a and leaves its corner r times as far.
double towersBlendCap(double accel, double tolerance, const AxisDistances& in,
                      const AxisDistances& out, double inLength, double outLength) {
    double cap = kUnlimited;
    for (const std::size_t x : {std::size_t{0}, std::size_t{2}}) {
        const TowerMove a = towerMove(in, x, inLength), b = towerMove(out, x, outLength);
        const double r = std::max(a.perLength, b.perLength);
        if (a.perLength > 0 && b.perLength > 0)
            cap = std::min(cap, blendCap(accel / r, tolerance, a.unit, b.unit));
    }
    return cap;
}

// grbl's junction speed: the circle that deviates `deviation` from the corner, taken at the
// acceleration each axis allows along the change of direction.
double junctionCap(const MachineProfile& p, const Point& in, const Point& out) {
    const double sinHalf = std::sqrt(std::max(0.0, (1 + dot(in, out)) / 2));
    if (sinHalf >= 1 - 1e-12)
        return kUnlimited;
    Point change{};
    double n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        change[k] = out[k] - in[k];
        n += change[k] * change[k];
    }
    n = std::sqrt(n);
    double accel = kUnlimited;
    for (std::size_t k = 0; k < 4; ++k)
        if (change[k] != 0)
            accel = std::min(accel, p.acceleration[k] * n / std::abs(change[k]));
    return std::sqrt(accel * p.junctionDeviation * sinHalf / (1 - sinHalf));
}

bool isWord(std::string_view line, std::size_t at, std::string_view word) {
    if (at + word.size() > line.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[at + i])) != word[i])
            return false;
    const std::size_t end = at + word.size();
    return end == line.size() ||
           !(std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '.');
}

// The number after the letter at `at`, spaces allowed between, or none.
std::optional<double> wordValue(std::string_view line, std::size_t at) {
    std::size_t from = at + 1, to = from;
    while (from < line.size() && line[from] == ' ')
        to = ++from;
    while (to < line.size() && (std::isdigit(static_cast<unsigned char>(line[to])) ||
                                line[to] == '.' || line[to] == '-' || line[to] == '+'))
        ++to;
    return decimalNumber(line.substr(from, to - from));
}

} // namespace

double pathTolerance(const MachineProfile& profile) {
    double tolerance = -1;
    for (std::string_view line : profile.startBlock) {
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (isWord(line, at, "G61") || isWord(line, at, "G61.1"))
                tolerance = 0;
            if (!isWord(line, at, "G64"))
                continue;
            tolerance = -1;
            for (std::size_t p = at + 3; p < line.size() && line[p] != 'G' && line[p] != 'g'; ++p)
                if (line[p] == 'P' || line[p] == 'p')
                    if (const std::optional<double> v = wordValue(line, p); v && *v >= 0)
                        tolerance = *v;
        }
    }
    return tolerance;
}

std::vector<StepMotion> stepMotions(const TVertexArray& toolpath, const MachineProfile& p) {
    std::vector<StepMotion> out(toolpath.size());
    if (toolpath.empty())
        return out;
    // Exact stop brings every move to rest; a parabolic blend runs both its moves at half
    // their acceleration, and LinuxCNC blends every move that way.
    const bool xyzOnly = p.blending == Blending::XyzOnly;
    const bool stops = xyzOnly && pathTolerance(p) == 0;
    const double share = xyzOnly ? 0.5 : 1;
    Point at = writtenPoint(toolpath[0], p);
    bool rest = true;
    std::size_t last = 0;
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        const Point to = writtenPoint(toolpath[i], p);
        AxisDistances d;
        bool moving = false;
        for (std::size_t k = 0; k < 4; ++k) {
            d[k] = fixedValue(to[k] - at[k], p.decimals);
            moving |= d[k] != 0;
        }
        at = to;
        if (!moving) {
            if (toolpath[i].T > 0 && last > 0) {
                out[last].toRest = true;
                rest = true;
            }
            continue;
        }
        StepMotion& m = out[i];
        m.length = feedLength(p, d);
        m.accel = pathAcceleration(p, d, m.length) * share;
        m.fromRest = rest || stops;
        m.toRest = stops;
        rest = false;
        last = i;
    }
    if (last > 0)
        out[last].toRest = true;
    return out;
}

double keptMoveTime(const StepMotion& m, double speed) {
    const int ramps = int(m.fromRest) + int(m.toRest);
    return m.length / speed + ramps * speed / (2 * m.accel);
}

namespace {

// The moves of one run between rests, in order.
using Run = std::vector<Move>;

bool isLong(const Move& move, const StepMotion& m) {
    return move.speed * move.speed < kLongMove * m.accel * m.length;
}

// A move that can come down to a corner's speed within a share of its length, and would take
// many times as long slowed whole, keeps its speed and slows near the corner only, as the
// controller does; any other is slowed whole, so that the blend hands over on time.
constexpr double kSlowingShare = 0.25;
constexpr double kSlowedWhole = 2;

void capEnd(Move& move, const StepMotion& m, double cap, bool start) {
    const bool slowsNear = isLong(move, m) || (move.speed > kSlowedWhole * cap &&
                                               move.speed * move.speed - cap * cap <=
                                                   2 * m.accel * m.length * kSlowingShare);
    if (!slowsNear)
        move.speed = std::min(move.speed, cap);
    else
        (start ? move.startCap : move.endCap) = cap;
}

void capJunctions(Run& run, const std::vector<StepMotion>& motions, const MachineProfile& p) {
    const bool parabolic = p.blending == Blending::XyzOnly;
    const double tolerance = pathTolerance(p);
    for (std::size_t i = 0; i < run.size(); ++i) {
        const StepMotion& m = motions[run[i].step];
        // Too short to reach its speed between two blends (LinuxCNC's triangle speed), or
        // between its ramps from and to rest.
        const int ramps = int(m.fromRest) + int(m.toRest);
        if (parabolic)
            run[i].speed = std::min(run[i].speed, std::sqrt(m.accel * m.length));
        if (ramps > 0)
            run[i].speed = std::min(run[i].speed, std::sqrt(2 * m.accel * m.length / ramps));
        if (i + 1 == run.size())
            break;
        const double cap = parabolic ? towersBlendCap(m.accel, tolerance, run[i].d, run[i + 1].d,
                                                      m.length, motions[run[i + 1].step].length)
                                     : junctionCap(p, run[i].unit, run[i + 1].unit);
        // A corner LinuxCNC's own blend cannot be left to: both moves come down to its speed
        // rather than slow near it.
        if (parabolic) {
            const double own = blendCap(m.accel, tolerance, run[i].unit, run[i + 1].unit);
            if (cap * cap < kOwnBlendKept * own * own) {
                run[i].speed = std::min(run[i].speed, cap);
                run[i + 1].speed = std::min(run[i + 1].speed, cap);
                continue;
            }
        }
        capEnd(run[i], motions[run[i].step], cap, false);
        capEnd(run[i + 1], motions[run[i + 1].step], cap, true);
    }
    if (!parabolic)
        return;
    // A blend lasts no longer than either move at its speed, so a move's blend speed into a
    // shorter one is held to what the shorter one's length gives: the faster of the two comes
    // down to it.
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        const StepMotion& a = motions[run[i].step];
        const StepMotion& b = motions[run[i + 1].step];
        const double limit = std::min(a.accel * b.length, b.accel * a.length);
        double& fast = run[i].speed > run[i + 1].speed ? run[i].speed : run[i + 1].speed;
        const double slow = std::min(run[i].speed, run[i + 1].speed);
        if (fast * slow > limit)
            fast = limit / slow;
    }
}

// Neighbours' speeds follow each other within the acceleration over the move that changes and,
// where the blends hand over, closely enough that the hand-over stays on time.
void followNeighbours(Run& run, const std::vector<StepMotion>& motions, bool parabolic) {
    if (run.empty())
        return;
    const auto follow = [&](Move& to, const Move& from) {
        const StepMotion& m = motions[to.step];
        const double v = from.speed;
        to.speed = std::min(to.speed, std::sqrt(v * v + m.accel * m.length));
        if (!parabolic || to.speed <= v)
            return;
        // The hand-over is off by (v / a) (q - 1) / 2 (q + 1) of the ending move's blend, q the
        // ratio of the speeds: held to kHandoverShare of the shorter move's time. A move that
        // outlasts its blend many times over slows at its end by itself, so keeps its speed.
        const StepMotion& n = motions[from.step];
        if (isLong(to, m))
            return;
        const double blend = std::max(to.speed / m.accel, v / n.accel);
        const double k = 2 * kHandoverShare * std::min(m.length / to.speed, n.length / v) / blend;
        if (k < 1)
            to.speed = std::min(to.speed, v * (1 + k) / (1 - k));
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 1; i < run.size(); ++i)
            follow(run[i], run[i - 1]);
        for (std::size_t i = run.size() - 1; i-- > 0;)
            follow(run[i], run[i + 1]);
    }
}

// The seconds a long move loses slowing from `speed` to `cap` near one end and back.
double cornerCost(const StepMotion& m, double speed, double cap) {
    return cap < speed ? (speed - cap) * (speed - cap) / (2 * m.accel * speed) : 0;
}

void retime(TVertexArray& toolpath, const Run& run, const std::vector<StepMotion>& motions,
            SlowDowns& out) {
    for (const Move& move : run) {
        const StepMotion& m = motions[move.step];
        TVertex& v = toolpath[move.step];
        const double planned = m.length / v.T;
        const double speed = std::min(move.speed, planned);
        const double corners =
            cornerCost(m, speed, move.startCap) + cornerCost(m, speed, move.endCap);
        const bool ramps = m.fromRest || m.toRest;
        if (speed >= planned && !ramps && corners == 0)
            continue;
        const double kept = (speed >= planned ? v.T + keptMoveTime(m, planned) - m.length / planned
                                              : keptMoveTime(m, speed)) +
                            corners;
        if (!(kept > v.T))
            continue;
        ++out.slowed;
        out.added += kept - v.T;
        if (kept / v.T > out.worstFactor) {
            out.worstFactor = kept / v.T;
            out.worstStep = move.step;
        }
        v.T = kept;
    }
}

} // namespace

SlowDowns keepTimes(TVertexArray& toolpath, const MachineProfile& profile) {
    const std::vector<StepMotion> motions = stepMotions(toolpath, profile);
    const Point origin{};
    Point at = toolpath.empty() ? origin : writtenPoint(toolpath[0], profile);
    SlowDowns out;
    Run run;
    const auto finish = [&] {
        capJunctions(run, motions, profile);
        followNeighbours(run, motions, profile.blending == Blending::XyzOnly);
        retime(toolpath, run, motions, out);
        run.clear();
    };
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        const Point to = writtenPoint(toolpath[i], profile);
        const StepMotion& m = motions[i];
        AxisDistances d;
        for (std::size_t k = 0; k < 4; ++k)
            d[k] = fixedValue(to[k] - at[k], profile.decimals);
        at = to;
        if (m.length <= 0)
            continue;
        // An untimed move is the writer's to time at the top speed: nothing to blend with.
        const double t = toolpath[i].T;
        if (m.fromRest || !(t > 0) || !std::isfinite(t))
            finish();
        if (!(t > 0) || !std::isfinite(t))
            continue;
        run.push_back({.step = i, .d = d, .unit = directionOf(profile, d), .speed = m.length / t});
    }
    finish();
    return out;
}

} // namespace korvex
