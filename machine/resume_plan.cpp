// Resuming a stopped cut along the program's own path, and the dry run without its heat lines.
#include "machine/resume_plan.h"

#include "machine/feed_length.h"
#include "machine/gcode_words.h"
#include "machine/gcode_writer.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvex {

namespace {

// Where the path passes this near the nearest stretch more than once, the wire is taken to stand
// on the earliest pass: 0.05 mm, or its like in inches.
double samePassWindow(const MachineProfile& p) {
    return p.units == Units::Inches ? 0.002 : 0.05;
}

std::string lineName(std::size_t number) {
    return "Line " + integerText(static_cast<std::int64_t>(number));
}

// The same inside a sentence.
std::string lineRef(std::size_t number) {
    return "line " + integerText(static_cast<std::int64_t>(number));
}

std::string secondsText(double seconds) {
    return fixedText(seconds, 1) + " s";
}

std::string unitName(const MachineProfile& p) {
    return p.units == Units::Inches ? "in" : "mm";
}

// `x` is the index of a tower's first axis, 0 or 2; its second axis follows directly.
double towerDistance(const AxisPosition& a, const AxisPosition& b, std::size_t x) {
    return std::hypot(a[x] - b[x], a[x + 1] - b[x + 1]);
}

// All four axes take the same share of their own travel, as in one coordinated move: 0 gives
// `from`, 1 gives `to`.
AxisPosition pointAt(const AxisPosition& from, const AxisPosition& to, double share) {
    AxisPosition q;
    for (std::size_t k = 0; k < 4; ++k)
        q[k] = from[k] + share * (to[k] - from[k]);
    return q;
}

struct Standing {
    std::size_t index = 0; // into the program
    NearestOnMove nearest;
};

// The move the wire stands on, or none when no move with a known start lies within `tolerance`.
std::optional<Standing> findStanding(const std::vector<PathLine>& path, const AxisPosition& at,
                                     double tolerance, double window, double* nearestDistance) {
    // Every candidate is kept, because how far off a pass may lie depends on the least distance,
    // known only once all moves are measured.
    std::vector<Standing> moves;
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Without a known start a move has no segment to measure against.
        if (!path[i].moves || !path[i].before.known())
            continue;
        const NearestOnMove n = nearestOnMove(path[i].before.at, path[i].to, at);
        moves.push_back({i, n});
        least = std::min(least, n.distance);
    }
    // Handed back before the refusal below, so that the caller can say how far off the wire
    // stands. It is infinite when no move could be measured.
    if (nearestDistance)
        *nearestDistance = least;
    if (!(least <= tolerance))
        return std::nullopt;
    // With a least distance of 0.02, a window of 0.05 and a tolerance of 1, passes up to 0.07
    // count as the same place. An earlier move at 0.06 is then chosen over a later one at 0.02.
    // The cap keeps the window from letting in a move beyond the tolerance.
    const double within = std::min(least + window, tolerance);
    for (const Standing& s : moves)
        if (s.nearest.distance <= within)
            return s;
    return std::nullopt; // not reached: the nearest itself is within
}

double toleranceOf(const MachineProfile& p, std::optional<double> tolerance) {
    return tolerance ? *tolerance : defaultResumeTolerance(p);
}

// One move of the way back: to `to`, over `seconds`.
struct BackMove {
    AxisPosition to;
    double seconds;
};

// Appends to a plan it does not own: both the profile and the plan are held by reference and must
// outlive the writer.
class PlanWriter {
  public:
    PlanWriter(const MachineProfile& p, ResumePlan& plan) : p_(p), plan_(plan) {}

    void add(std::string text, double seconds = 0) {
        plan_.lines.push_back({std::move(text), 0, seconds});
    }

    // A G1 from `from` to `to` taking `seconds`, in the way back's feed mode; none for a stretch
    // with no time or no length, which the controller would not keep.
    bool move(const AxisPosition& from, const AxisPosition& to, double seconds) {
        AxisDistances d;
        // The target is rounded as it will be printed, so the feed is worked out for the distance
        // the line really commands.
        for (std::size_t k = 0; k < 4; ++k)
            d[k] = fixedValue(to[k], p_.decimals) - from[k];
        const double length = feedLength(p_, d);
        // Returning false tells the caller that nothing was written and the wire has not moved.
        // Both values are divisors in one feed mode or the other, or give a feed of 0.
        if (!(seconds > 0) || !(length > 0))
            return false;
        // A move of feed length 5 in 30 s gets F 60 / 30 = 2 in inverse time, or 60 * 5 / 30 = 10
        // per minute. Each line carries its own F, which inverse time demands of every feed move.
        const double feed =
            p_.feedMode == FeedMode::InverseTime ? 60 / seconds : 60 * length / seconds;
        std::string t = "G1";
        for (std::size_t k = 0; k < 4; ++k) {
            t += ' ';
            t += p_.axes[k];
            t += fixedText(to[k], p_.decimals);
        }
        t += " F" + fixedText(feed, feedDecimals(feed));
        add(std::move(t), seconds);
        return true;
    }

  private:
    const MachineProfile& p_;
    ResumePlan& plan_;
};

std::string joined(const std::vector<std::string>& words) {
    std::string t;
    for (const std::string& w : words)
        t += (t.empty() ? "" : ", ") + w;
    return t;
}

// What the refusals worked out, kept for writing the plan. `path` runs parallel to the program, so
// one index serves both.
struct Checked {
    std::vector<PathLine> path;
    std::size_t from = 0; // index of line N
    Standing standing;
};

std::size_t indexOfLine(const std::vector<ProgramLine>& program, std::size_t fromLine) {
    const auto it = std::find_if(program.begin(), program.end(),
                                 [&](const ProgramLine& l) { return l.number >= fromLine; });
    if (it == program.end()) {
        if (program.empty())
            throw Error("The program has no lines to send");
        throw Error(lineName(fromLine) + " is past the program's end: its last line is " +
                    integerText(static_cast<std::int64_t>(program.back().number)));
    }
    if (it->number != fromLine)
        throw Error(lineName(fromLine) +
                    " is a comment or a blank line, not one the program sends: the next is " +
                    lineRef(it->number));
    return static_cast<std::size_t>(it - program.begin());
}

// Every refusal of a resume from line N, in the order a person would want to hear them.
Checked check(const std::vector<ProgramLine>& program, const MachineProfile& p,
              std::size_t fromLine, const std::optional<AxisPosition>& wireAt, double tolerance) {
    Checked c;
    // Goes first because the refusals below look up line N by its index.
    c.from = indexOfLine(program, fromLine);
    c.path = programPath(program, p);
    const std::vector<PathLine>& path = c.path;
    // The state before line N is built up from the lines before it, so one that cannot be followed
    // would leave that state in doubt. Line N and those after it are not refused here.
    for (std::size_t i = 0; i < c.from; ++i)
        if (!path[i].unfollowable.empty())
            throw Error(unfollowableText(program[i], path[i]));
    const auto firstCut = std::find_if(
        path.begin(), path.end(), [](const PathLine& l) { return l.moves && l.before.heatOn; });
    if (firstCut == path.end())
        throw Error("The program never moves with the heat on: there is no cut to go on with");
    const auto cutIndex = static_cast<std::size_t>(firstCut - path.begin());
    if (c.from < cutIndex)
        throw Error(lineName(fromLine) +
                    " is in the approach, before the cut's first move with the heat on (" +
                    lineRef(program[cutIndex].number) +
                    "): send the program from its start instead");
    // The state as line N finds it; what N itself changes is not in it yet.
    const PathState& state = path[c.from].before;
    if (!state.heatOn) {
        // The cut's first move had the heat on, so a line between it and N turned it off.
        std::size_t off = c.from;
        // Stops at the line whose own state before it had the heat on, so `off - 1` is the line
        // that turned it off. From index 10 with the heat turned off by index 8, `off` goes to 9
        // and stops. It cannot run past the start, because the first cut move lies before N and
        // had the heat on.
        while (!path[off - 1].before.heatOn)
            --off;
        throw Error(lineName(fromLine) + " comes after the heat is turned off (" +
                    lineRef(program[off - 1].number) + "): there is no cut left to go on with");
    }
    if (!state.known())
        throw Error(lineName(fromLine) +
                    ": where the program stands before it is not known (not every axis has "
                    "been given absolutely)");
    if (!wireAt)
        throw Error("Where the wire stands is not known: a resume needs its position");
    double least = 0;
    const std::optional<Standing> s =
        findStanding(path, *wireAt, tolerance, samePassWindow(p), &least);
    if (!s)
        throw Error("The wire stands " + fixedText(least, 3) + " " + unitName(p) +
                    " off the program's path, more than " + numberText(tolerance) + " " +
                    unitName(p) + ": a resume cannot tell where it stopped");
    c.standing = *s;
    const std::size_t on = s->index;
    // Line N may come after the move the wire stands on only when that move is finished and no
    // move lies between: the wire then already stands where N begins. Dwells and mode lines in
    // between do no harm to that.
    if (c.from > on) {
        const PathLine& move = path[on];
        const AxisPosition q = pointAt(move.before.at, move.to, s->nearest.share);
        // Measured from the nearest point on the path, not from the wire itself, which may be off
        // the path by up to the tolerance.
        const bool atEnd = wireDistance(q, move.to) <= samePassWindow(p);
        const bool noMoveBetween = std::none_of(path.begin() + static_cast<std::ptrdiff_t>(on) + 1,
                                                path.begin() + static_cast<std::ptrdiff_t>(c.from),
                                                [](const PathLine& l) { return l.moves; });
        if (!atEnd || !noMoveBetween)
            throw Error(lineName(fromLine) + " lies ahead of the wire, which stands on " +
                        lineRef(program[on].number) +
                        ": it would cut forward through uncut foam to reach it; continue from " +
                        lineRef(program[on].number) + " or an earlier line");
    }
    return c;
}

// The way back, from the wire along the program's moves in reverse to the start of line N.
std::vector<BackMove> wayBack(const std::vector<ProgramLine>& program, const Checked& c) {
    const std::size_t on = c.standing.index;
    const PathLine& stood = c.path[on];
    const double share = c.standing.nearest.share;
    std::vector<BackMove> back;
    // check let this through only with the wire at the end of its move, so what is left is a tiny
    // forward stretch, given its share of the move's time.
    if (c.from > on) {
        back.push_back({stood.to, (1 - share) * program[on].seconds});
        return back;
    }
    // The time shrinks with the distance, which keeps the program's own speed: a quarter of the
    // way into a 20 s move, the way back to its start takes 5 s.
    back.push_back({stood.before.at, share * program[on].seconds});
    // Runs from the move before the one stood on down to line N itself. Standing on index 7 with N
    // at 5, it goes back over 6 and then 5, each to its start and in its own time; with N at 7 it
    // adds nothing. Lines that do not move, dwells among them, are left out.
    for (std::size_t i = on; i-- > c.from;)
        if (c.path[i].moves)
            back.push_back({c.path[i].before.at, program[i].seconds});
    return back;
}

// Whether the program's first move from line N on takes the F in effect before N.
bool reliesOnModalFeed(const Checked& c) {
    // The words are looked at before the motion on each line, so a move with its own F does not
    // count as relying on the old one. With no move left the answer is false, as no feed is
    // needed.
    for (std::size_t i = c.from; i < c.path.size(); ++i) {
        if (c.path[i].feedWord || c.path[i].feedModeWord)
            return false;
        if (c.path[i].moves)
            return true;
    }
    return false;
}

// A text that is no number counts as 0 seconds. With a dwell unit of milliseconds, "500" is 0.5 s.
double dwellSeconds(const MachineProfile& p, const std::string& text) {
    const double v = gcodeNumber(text).value_or(0);
    return p.dwellUnit == DwellUnit::Milliseconds ? v / 1000 : v;
}

std::string unitsWord(Units u) {
    return u == Units::Inches ? "G20" : "G21";
}

} // namespace

// In the profile's own units, like the positions it is compared with.
double defaultResumeTolerance(const MachineProfile& profile) {
    return profile.units == Units::Inches ? 0.04 : 1.0;
}

// The wire is as far off as its worse tower: 0.3 at G and 0.8 at D make 0.8, so a tolerance holds
// for both towers.
double wireDistance(const AxisPosition& a, const AxisPosition& b) {
    return std::max(towerDistance(a, b, 0), towerDistance(a, b, 2));
}

NearestOnMove nearestOnMove(const AxisPosition& from, const AxisPosition& to,
                            const AxisPosition& at) {
    // Each tower's squared distance is a quadratic in the share, a t² + b t + c, and the larger
    // of two convex functions is convex: its least is at an end, at either's own least, or
    // where the two cross.
    struct Quadratic {
        double a, b, c;
        double operator()(double t) const { return (a * t + b) * t + c; }
    };
    // For a tower from (0, 0) to (10, 0) with the wire at (4, 3), a = 100, b = -80 and c = 25. The
    // least lies at 80 / 200 = 0.4, where the squared distance is 16 - 32 + 25 = 9, so the wire is
    // 3 away.
    auto tower = [&](std::size_t x) {
        const double dx = to[x] - from[x], dy = to[x + 1] - from[x + 1];
        const double ex = from[x] - at[x], ey = from[x + 1] - at[x + 1];
        return Quadratic{dx * dx + dy * dy, 2 * (dx * ex + dy * ey), ex * ex + ey * ey};
    };
    const Quadratic g = tower(0), d = tower(2);
    std::vector<double> shares{0, 1};
    // A tower that does not move has a constant distance and no least of its own, and dividing by
    // its a would be a division by zero.
    for (const Quadratic& q : {g, d})
        if (q.a > 0)
            shares.push_back(-q.b / (2 * q.a));
    // The crossings are the roots of the difference of the two curves. With a equal to 0 it is a
    // straight line with at most one root, and with b also 0 the curves never cross or are the
    // same, so no share is added.
    const double a = g.a - d.a, b = g.b - d.b, c = g.c - d.c;
    if (a != 0) {
        const double disc = b * b - 4 * a * c;
        // Below 0 the curves never meet: one tower is the farther throughout, and its own least or
        // an end is already among the shares.
        if (disc >= 0) {
            const double r = std::sqrt(disc);
            shares.push_back((-b + r) / (2 * a));
            shares.push_back((-b - r) / (2 * a));
        }
    } else if (b != 0) {
        shares.push_back(-c / b);
    }
    NearestOnMove best{0, std::numeric_limits<double>::infinity()};
    for (double t : shares) {
        // Roots and leasts may fall on the line beyond the move's ends, where the wire never goes.
        if (!(t >= 0 && t <= 1))
            continue;
        // The 0.0 keeps a squared distance that rounding has pushed just below zero from becoming
        // a NaN root.
        const double dist = std::sqrt(std::max({g(t), d(t), 0.0}));
        // Only a smaller distance replaces the best, so on a tie the first share tried stays. For
        // a move of no length that is 0.
        if (dist < best.distance)
            best = {t, dist};
    }
    return best;
}

// The lines are laid out in the order the controller needs them: modes, heat, the way back, the
// modes line N expects, then the program from N on. check throws before anything is written, and
// has already refused a missing wire position, so `wireAt` can be read further down.
ResumePlan resumePlan(const std::vector<ProgramLine>& program, const MachineProfile& profile,
                      std::size_t fromLine, std::optional<AxisPosition> wireAt,
                      std::optional<double> tolerance) {
    const Checked c = check(program, profile, fromLine, wireAt, toleranceOf(profile, tolerance));
    const PathState& state = c.path[c.from].before;
    const bool inverse = profile.feedMode == FeedMode::InverseTime;
    // Marlin has no G93 or G94: a per-minute feed mode is written only for a program that
    // writes them itself.
    const bool modeWords = inverse || std::any_of(c.path.begin(), c.path.end(),
                                                  [](const PathLine& l) { return l.feedModeWord; });
    ResumePlan plan;
    PlanWriter out(profile, plan);
    plan.stoodOn = program[c.standing.index].number;

    // Units and absolute positions come first, because the way back is written in the profile's
    // units and as absolute coordinates.
    std::vector<std::string> modes{unitsWord(profile.units), "G90"};
    if (modeWords)
        modes.push_back(inverse ? "G93" : "G94");
    for (const std::string& m : modes)
        out.add(m);
    plan.steps.push_back(
        "Sets " + std::string(profile.units == Units::Inches ? "inches" : "millimetres") +
        ", absolute positions" + (inverse ? ", inverse-time feed" : ", feed per minute") + ": " +
        joined(modes));

    // The heat goes on, and the wait is over, before the first move back. The program's own text
    // is sent.
    out.add(state.heatOnText);
    std::string heat = "Turns the heat on as the program does: " + state.heatOnText;
    std::string dwell = state.preheatText;
    double dwellTime = state.preheatSeconds;
    // The program's own preheat dwell goes before the profile's. A profile preheat so short that
    // it would print as 0 is left out.
    if (dwell.empty() && profile.preheat > 0 && dwellText(profile, profile.preheat) != "0") {
        const std::string p = dwellText(profile, profile.preheat);
        dwell = "G4 P" + p;
        // Read back from the printed text, so the time in the plan is the one the controller is
        // told to wait, rounding included.
        dwellTime = dwellSeconds(profile, p);
    }
    if (!dwell.empty()) {
        out.add(dwell, dwellTime);
        heat += ", and waits " + secondsText(dwellTime) + " for the wire to heat: " + dwell;
    }
    plan.steps.push_back(heat);

    AxisPosition from = *wireAt;
    std::size_t moves = 0;
    double backTime = 0;
    // `from` advances only when a move was written. After a skipped stretch the next move is
    // therefore measured from where the wire really stands. The first move starts at the wire's
    // own position, which also brings it back onto the path.
    for (const BackMove& m : wayBack(program, c))
        if (out.move(from, m.to, m.seconds)) {
            from = m.to;
            ++moves;
            backTime += m.seconds;
        }
    if (moves == 0)
        plan.steps.push_back("The wire stands at the start of " + lineRef(fromLine) +
                             ": no move back");
    else
        plan.steps.push_back("Takes the wire along the program's path at the cutting speed, from "
                             "where it stands on " +
                             lineRef(plan.stoodOn) + " to the start of " + lineRef(fromLine) +
                             ": " + integerText(static_cast<std::int64_t>(moves)) +
                             (moves == 1 ? " move, " : " moves, ") + secondsText(backTime));

    // Line N was written for the state the earlier lines had set up, which the lines above have
    // replaced; only what differs is put back. The units and the feed mode come before any F,
    // since a controller reads an F in the modes then in effect.
    std::vector<std::string> expected;
    if (state.units != profile.units)
        expected.push_back(unitsWord(state.units));
    if (state.incremental)
        expected.push_back("G91");
    // Compared only when the plan wrote a feed mode itself; otherwise the plan has changed none.
    const bool modeChanged = modeWords && state.inverseTime != inverse;
    if (modeChanged)
        expected.push_back(state.inverseTime ? "G93" : "G94");
    // The way back's own F replaced the program's modal one, and grbl forgets F leaving G93.
    const bool feedLost = !state.inverseTime && state.feed > 0 && reliesOnModalFeed(c) &&
                          ((moves > 0 && !inverse) || (modeChanged && inverse));
    // The way back leaves G1 in effect, so a line N that relies on an earlier G0 would otherwise
    // run as a feed move. With no axis words the line sets the motion mode, and the F if one is
    // given, without moving the wire.
    const std::string motion = state.motion == Motion::Rapid ? "G0" : "G1";
    if (feedLost)
        expected.push_back(motion + " F" + fixedText(state.feed, feedDecimals(state.feed)));
    else if (moves > 0 && state.motion == Motion::Rapid)
        expected.push_back(motion);
    for (const std::string& e : expected)
        out.add(e);
    if (!expected.empty())
        plan.steps.push_back("Sets the modes " + lineRef(fromLine) +
                             " expects: " + joined(expected));

    // Lines before this index were made for the resume; from it on they are the program's own,
    // copied unchanged with their numbers.
    plan.restFrom = plan.lines.size();
    double rest = 0;
    for (std::size_t i = c.from; i < program.size(); ++i) {
        plan.lines.push_back(program[i]);
        rest += program[i].seconds;
    }
    const std::size_t count = program.size() - c.from;
    plan.steps.push_back("Sends the program from " + lineRef(fromLine) +
                         " to its end: " + integerText(static_cast<std::int64_t>(count)) +
                         (count == 1 ? " line, " : " lines, ") + secondsText(rest));
    return plan;
}

std::optional<std::size_t> standingLine(const std::vector<ProgramLine>& program,
                                        const MachineProfile& profile,
                                        std::optional<AxisPosition> wireAt,
                                        std::optional<double> tolerance) {
    if (!wireAt)
        return std::nullopt;
    // The lookup works in indexes into the program; the caller gets the line's number in the file,
    // which differs wherever comments or blank lines were skipped.
    const auto index = standingIndex(programPath(program, profile), profile, *wireAt, tolerance);
    if (!index)
        return std::nullopt;
    return program[*index].number;
}

// Takes a path already worked out, so a caller that asks repeatedly need not follow the whole
// program each time. It uses the same search as a resume, so both name the same line for the same
// position and tolerance.
std::optional<std::size_t> standingIndex(const std::vector<PathLine>& path,
                                         const MachineProfile& profile, const AxisPosition& wireAt,
                                         std::optional<double> tolerance) {
    const std::optional<Standing> s = findStanding(path, wireAt, toleranceOf(profile, tolerance),
                                                   samePassWindow(profile), nullptr);
    if (!s)
        return std::nullopt;
    return s->index;
}

std::vector<ProgramLine> dryRunLines(const std::vector<ProgramLine>& program,
                                     const MachineProfile& profile) {
    const std::vector<PathLine> path = programPath(program, profile);
    std::vector<ProgramLine> out;
    out.reserve(program.size());
    for (std::size_t i = 0; i < program.size(); ++i) {
        const PathLine& l = path[i];
        // Only turning the heat on beside other words is refused. A heat-off that shares its line
        // with other words goes through as it stands, since it heats nothing.
        if (l.heat == HeatWord::On && !l.heatOnly)
            throw Error(namedLine(program[i]) +
                        ": turns the heat on beside other words; a dry run cannot leave it out "
                        "without changing the rest of the line");
        if (l.heat != HeatWord::None && l.heatOnly)
            continue;
        out.push_back(program[i]);
    }
    return out;
}

} // namespace korvex
