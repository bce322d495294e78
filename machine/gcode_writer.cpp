// G-code for a machine profile: a first pass times and checks every step, a second writes.
#include "machine/gcode_writer.h"

#include "files/safe_file_writer.h"
#include "machine/feed_length.h"
#include "machine/kept_times.h"
#include "model/arith.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace korvex {

int feedDecimals(double f) {
    constexpr double kTen[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
    int d = 11;
    for (double p : kTen) {
        if (f < p)
            break;
        --d;
    }
    for (double scaled = f; d < kFixedDecimalsMax && scaled < 1 && scaled > 0; scaled *= 10)
        ++d;
    return std::max(d, 0);
}

std::string dwellText(const MachineProfile& p, double seconds) {
    const bool ms = p.dwellUnit == DwellUnit::Milliseconds;
    const double value = ms ? seconds * 1000 : seconds;
    return fixedText(value, ms ? 0 : feedDecimals(value));
}

namespace {

using Point = std::array<double, 4>; // positions as written, machine units, in Axis order

// What a step becomes in the program.
enum class Kind {
    LeftOut,     // no time and no movement: nothing to do
    Dwell,       // time without movement: G4
    InverseTime, // G1 in G93, F = 60 / time
    PerMinute,   // G1 in G94, F along the controller's length
};

struct StepPlan {
    Kind kind = Kind::LeftOut;
    double time = 0; // seconds, after retiming and slowing
    Point travel{};  // each axis's, as written: machine units, never negative
    double feed = 0;
    int feedDecimals = 0;
    bool retimed = false;
    double slowedBy = 1;
};

[[noreturn]] void throwBadTime(std::size_t step, double t) {
    throw Error(stepPrefix(step) + "a time of " + numberText(t) + " s cannot be cut");
}

std::string_view unitsText(const MachineProfile& p) {
    return p.units == Units::Inches ? "in" : "mm";
}

// Marlin's dialect: feed per minute along the longer tower's length, ';' comments, no G93/G94.
bool isMarlinDialect(const MachineProfile& p) {
    return p.feedMode == FeedMode::PerMinute && p.lengthRule == LengthRule::LongerPlane;
}

class Planner {
  public:
    Planner(const MachineProfile& profile, bool strict) : p_(profile), strict_(strict) {}

    Point point(const TVertex& v, std::size_t step) const {
        const Point scaled{v.XG * p_.scale, v.YG * p_.scale, v.XD * p_.scale, v.YD * p_.scale};
        return checkedPoint(scaled, stepPrefix(step));
    }

    // The park position is in machine units already.
    Point checkedPoint(const Point& scaled, const std::string& prefix) const {
        Point w;
        for (std::size_t k = 0; k < 4; ++k) {
            const double s = scaled[k];
            w[k] = std::isfinite(s) ? fixedValue(s, p_.decimals) : s;
            const AxisRange& r = p_.travel[k];
            if (!(w[k] >= r.min && w[k] <= r.max))
                throw Error(prefix + std::string(1, p_.axes[k]) + " at " + numberText(w[k]) +
                            " is outside the travel " + numberText(r.min) + " to " +
                            numberText(r.max));
        }
        return w;
    }

    bool inverseTime() const { return p_.feedMode == FeedMode::InverseTime; }

    StepPlan plan(const Point& from, const Point& to, double t, std::size_t step) const {
        if (!std::isfinite(t) || t < 0)
            throwBadTime(step, t);
        Point d;
        bool moving = false;
        for (std::size_t k = 0; k < 4; ++k) {
            // The difference of the two texts, exactly as a decimal: two written positions
            // differ from their decimals by a little each.
            d[k] = fixedValue(to[k] - from[k], p_.decimals);
            moving |= d[k] != 0;
        }
        StepPlan s;
        s.time = t;
        for (std::size_t k = 0; k < 4; ++k)
            s.travel[k] = std::abs(d[k]);
        if (!moving) {
            s.kind = t == 0 ? Kind::LeftOut : Kind::Dwell;
            return s;
        }
        const double lg = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        const double ld = std::sqrt(d[2] * d[2] + d[3] * d[3]);
        const double fastest = 60 * std::max(lg / p_.maxSpeedG, ld / p_.maxSpeedD);
        if (t == 0) {
            s.time = fastest;
            s.retimed = true;
        } else if (fastest > t * (1 + 1e-9)) {
            if (strict_)
                throwTooFast(step, t, lg, ld);
            s.time = fastest;
            s.slowedBy = fastest / t;
        }
        if (p_.feedMode == FeedMode::InverseTime) {
            const double l = p_.inverseTimeFloor > 0 ? xyzFirstLength(p_, d) : 0;
            if (l * 60 < p_.inverseTimeFloor * s.time) {
                s.kind = Kind::PerMinute;
                s.feed = 60 * l / s.time;
            } else {
                s.kind = Kind::InverseTime;
                s.feed = 60 / s.time;
            }
        } else {
            s.kind = Kind::PerMinute;
            s.feed = 60 * feedLength(p_, d) / s.time;
        }
        s.feedDecimals = feedDecimals(s.feed);
        if (!std::isfinite(s.feed) || fixedValue(s.feed, s.feedDecimals) == 0)
            throwBadTime(step, t);
        return s;
    }

  private:
    [[noreturn]] void throwTooFast(std::size_t step, double t, double lg, double ld) const {
        const bool g = lg / p_.maxSpeedG >= ld / p_.maxSpeedD;
        const std::string units = std::string(unitsText(p_)) + "/min";
        throw Error(stepPrefix(step) + "the " + (g ? "G" : "D") + " tower would move at " +
                    fixedText(60 * (g ? lg : ld) / t, 1) + " " + units +
                    ", faster than its top speed of " +
                    numberText(g ? p_.maxSpeedG : p_.maxSpeedD) + " " + units);
    }

    const MachineProfile& p_;
    bool strict_;
};

// Holds each step that starts from rest or stops at its end to the profile's acceleration, and
// times the program as the controller will run it. Which steps those are is the controller's
// timing's own rule (stepMotions); fed every step of the first pass in order.
class AccelerationChecker {
  public:
    AccelerationChecker(const MachineProfile& profile, bool strict, AccelerationCheck& out,
                        std::vector<StepMotion> motions)
        : p_(profile), strict_(strict), out_(out), motions_(std::move(motions)) {
        out_.units = p_.units;
    }

    // G4 waits for the moves before it to end, in every dialect.
    void dwell(double time) { out_.controllerTime = fadd(out_.controllerTime, time); }

    void move(const StepPlan& s, std::size_t step) {
        const StepMotion& m = motions_[step];
        const double time = m.fromRest || m.toRest ? checked(s, step) : s.time;
        out_.controllerTime = fadd(out_.controllerTime, time);
    }

  private:
    // The time the controller takes over the step.
    double checked(const StepPlan& s, std::size_t step) {
        ++out_.checked;
        double most = 0; // the largest share of an axis's acceleration the step needs
        std::size_t axis = 0;
        double slowest = s.time;
        for (std::size_t k = 0; k < 4; ++k) {
            const double need = 2 * s.travel[k] / (s.time * s.time);
            out_.needed[k] = std::max(out_.needed[k], need);
            if (need / p_.acceleration[k] > most) {
                most = need / p_.acceleration[k];
                axis = k;
            }
            slowest = std::max(slowest, std::sqrt(2 * s.travel[k] / p_.acceleration[k]));
        }
        const double need = most * p_.acceleration[axis];
        if (most > worstShare_) {
            worstShare_ = most;
            out_.worstStep = step;
            out_.worstAxis = p_.axes[axis];
            out_.worstNeed = need;
            out_.worstLimit = p_.acceleration[axis];
        }
        // As the top speeds: what rounding leaves of a step exactly at the limit passes.
        if (most <= 1 + 1e-9)
            return s.time;
        if (strict_)
            throw Error(stepPrefix(step) + "the " + std::string(1, p_.axes[axis]) + " axis needs " +
                        accelerationText(need) + " " + accelerationUnit(p_.units) +
                        " to keep the step's time, more than its " +
                        numberText(p_.acceleration[axis]) + " " + accelerationUnit(p_.units));
        ++out_.tooShort;
        return slowest;
    }

    const MachineProfile& p_;
    bool strict_;
    AccelerationCheck& out_;
    std::vector<StepMotion> motions_;
    double worstShare_ = -1;
};

struct Prepared {
    GcodeSummary summary;
    bool parks = false;
    Point park{};
};

// Every step planned once, before anything is written: its errors stop the export here.
Prepared firstPass(const TVertexArray& toolpath, const MachineProfile& profile,
                   const Planner& planner, bool strictAcceleration, const std::vector<bool>& heat) {
    if (toolpath.empty())
        throw Error("The toolpath has no steps to write");
    if (!heat.empty() && heat.size() != toolpath.size())
        throw Error(
            "The program's heat covers " + integerText(static_cast<std::int64_t>(heat.size())) +
            " steps, its toolpath has " + integerText(static_cast<std::int64_t>(toolpath.size())));
    Prepared prep;
    GcodeSummary& sum = prep.summary;
    sum.steps = toolpath.size();
    AccelerationChecker acceleration(profile, strictAcceleration, sum.acceleration,
                                     stepMotions(toolpath, profile));
    BlockBacklog blocks(profile.blocksPerSecond);
    if (!std::isfinite(toolpath[0].T) || toolpath[0].T < 0)
        throwBadTime(0, toolpath[0].T);
    Point at = planner.point(toolpath[0], 0);
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        const Point to = planner.point(toolpath[i], i);
        const StepPlan s = planner.plan(at, to, toolpath[i].T, i);
        at = to;
        if (s.kind == Kind::LeftOut) {
            ++sum.leftOut;
            continue;
        }
        if (s.kind == Kind::Dwell)
            acceleration.dwell(s.time);
        else
            acceleration.move(s, i);
        blocks.add(i, s.time);
        ++sum.moves;
        sum.totalTime = fadd(sum.totalTime, s.time);
        sum.retimed += s.retimed;
        if (s.slowedBy > 1) {
            ++sum.slowed;
            if (s.slowedBy > sum.worstFactor) {
                sum.worstFactor = s.slowedBy;
                sum.worstStep = i;
            }
        }
        sum.feedPerMinute += s.kind == Kind::PerMinute && planner.inverseTime();
    }
    sum.blocks = {profile.blocksPerSecond, blocks.worst(), blocks.starves()};
    if (!profile.park.empty()) {
        if (profile.park.size() != 4)
            throw Error("The park position needs 4 values, not " +
                        integerText(static_cast<std::int64_t>(profile.park.size())));
        prep.parks = true;
        prep.park = planner.checkedPoint(
            {profile.park[0], profile.park[1], profile.park[2], profile.park[3]}, "Park: ");
    }
    return prep;
}

// Source names come from outside: nothing in them may close the comment, open another or
// start a new line, so no file name can smuggle a G-code word in.
std::string commentSafe(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || c == '(' || c == ')' || c == ';')
            c = '_';
    }
    return out;
}

// The whole line's length with the longest texts a move line holds.
constexpr std::size_t kMoveLineMax = 2 + 5 * (2 + kFixedTextMax) + 1;

class StringSink {
  public:
    char* reserve(std::size_t n) {
        if (text_.size() - used_ < n)
            text_.resize(std::max(2 * text_.size(), used_ + n));
        return text_.data() + used_;
    }
    void advance(std::size_t n) { used_ += n; }
    std::string take() {
        text_.resize(used_);
        return std::move(text_);
    }

  private:
    std::string text_;
    std::size_t used_ = 0;
};

template <class Sink> class Emitter {
  public:
    Emitter(Sink& out, const MachineProfile& profile)
        : out_(out), p_(profile), semicolons_(isMarlinDialect(profile)) {}

    // `step` names the step in a too-long line's message; kNoStep for the program's own lines.
    static constexpr std::size_t kNoStep = static_cast<std::size_t>(-1);

    void line(std::string_view text, std::size_t step = kNoStep) {
        if (text.size() > p_.maxLineLength)
            throwTooLong(text, step);
        char* o = out_.reserve(text.size() + 1);
        std::memcpy(o, text.data(), text.size());
        o[text.size()] = '\n';
        out_.advance(text.size() + 1);
    }

    // A comment too long for a line goes on as many as it needs, broken between words where
    // it can be; a frame that leaves no room for a word is shortened as comment() shortens.
    void wrappedComment(std::string_view text) {
        const std::size_t frame = 2;
        if (p_.maxLineLength < frame + kShortestWrap)
            return comment(text);
        const std::size_t width = p_.maxLineLength - frame;
        while (text.size() > width) {
            std::size_t cut = text.rfind(' ', width);
            if (cut == std::string_view::npos || cut == 0)
                cut = width;
            comment(text.substr(0, cut));
            text.remove_prefix(cut);
            while (!text.empty() && text.front() == ' ')
                text.remove_prefix(1);
        }
        if (!text.empty())
            comment(text);
    }

    // Comments only inform, so one too long for a line is shortened rather than refused.
    void comment(std::string_view text) {
        std::string c(semicolons_ ? "; " : "(");
        const std::size_t frame = 2; // "; ", or "(" and ")"
        if (frame + text.size() > p_.maxLineLength && p_.maxLineLength >= frame + 3) {
            c += text.substr(0, p_.maxLineLength - frame - 3);
            c += "...";
        } else {
            c += text;
        }
        if (!semicolons_)
            c += ')';
        line(c);
    }

    void move(const Point& w, double feed, int feedDecimals, std::size_t step = kNoStep) {
        char* begin = out_.reserve(kMoveLineMax);
        char* o = begin;
        *o++ = 'G';
        *o++ = '1';
        for (std::size_t k = 0; k < 4; ++k) {
            *o++ = ' ';
            *o++ = p_.axes[k];
            o = writeFixedText(o, w[k], p_.decimals);
        }
        *o++ = ' ';
        *o++ = 'F';
        o = writeFixedText(o, feed, feedDecimals);
        const auto n = static_cast<std::size_t>(o - begin);
        if (n > p_.maxLineLength) [[unlikely]]
            throwTooLong(std::string_view(begin, n), step);
        *o = '\n';
        out_.advance(n + 1);
    }

    void dwell(double seconds, std::size_t step = kNoStep) {
        line("G4 P" + dwellText(p_, seconds), step);
    }

  private:
    // Below this many characters a line holds too little of a word to be worth breaking into.
    static constexpr std::size_t kShortestWrap = 8;

    [[noreturn]] void throwTooLong(std::string_view text, std::size_t step) const {
        const std::string tooLong = lineTooLongText(text.size(), p_.maxLineLength);
        if (step != kNoStep)
            throw Error(stepPrefix(step) + "its line" + tooLong);
        throw Error("The line " + lineExcerpt(text) + tooLong);
    }

    Sink& out_;
    const MachineProfile& p_;
    bool semicolons_;
};

std::string countText(std::size_t n) {
    return integerText(static_cast<std::int64_t>(n));
}

std::string tooShortText(const AccelerationCheck& a) {
    return "Too short for the acceleration: " + countText(a.tooShort) + " (most: step " +
           countText(a.worstStep) + ", " + std::string(1, a.worstAxis) + " needs " +
           accelerationText(a.worstNeed) + " " + accelerationUnit(a.units) + ", has " +
           numberText(a.worstLimit) + ")";
}

// What the program is for, before its first code: what it was made from and for which machine,
// then each thing the operator checks before cutting.
template <class Sink>
void writeHeader(Emitter<Sink>& e, const MachineProfile& p, const GcodeOptions& options,
                 const GcodeSummary& sum) {
    // The program reader knows a program of ours by this first line.
    e.comment("Korvex G-code from " +
              (options.source.empty() ? "a toolpath" : commentSafe(options.source)));
    e.wrappedComment("Machine: " + commentSafe(p.name));
    const auto optional = [&e](std::string_view label, const std::string& text) {
        if (!text.empty())
            e.wrappedComment(std::string(label) + commentSafe(text));
    };
    optional("Side: ", options.side);
    optional("Speed: ", options.speed);
    optional("Material: ", options.material);
    e.wrappedComment("Total time: " + fixedText(sum.totalTime, 1) + " s, " + countText(sum.steps) +
                     " steps, " + countText(sum.moves) + " moves");
    optional("Date: ", options.date);
    e.wrappedComment("Heat: " + commentSafe(heatLinesText(p)));
}

template <class Sink>
void writeProgram(Sink& out, const TVertexArray& toolpath, const MachineProfile& p,
                  const GcodeOptions& options, const Planner& planner, const Prepared& prep) {
    Emitter<Sink> e(out, p);
    const bool marlin = isMarlinDialect(p);
    const GcodeSummary& sum = prep.summary;
    if (p.percent)
        e.line("%");
    writeHeader(e, p, options, sum);
    if (p.displayComments && !marlin) {
        e.line("(AXIS,XY_Z_POS," + fixedText(p.xyZ, p.decimals) + ")");
        e.line("(AXIS,UV_Z_POS," + fixedText(p.uvZ, p.decimals) + ")");
    }
    e.line(p.units == Units::Inches ? "G20" : "G21");
    e.line("G90");
    for (const std::string& s : p.startBlock)
        e.line(s);
    // Never G0 into foam: the approach is a feed move at the travel feed.
    if (!marlin)
        e.line("G94");
    const int travelDecimals = feedDecimals(p.travelFeed);
    Point at = planner.point(toolpath[0], 0);
    e.move(at, p.travelFeed, travelDecimals, 0);
    const bool ownHeat = !options.heat.empty();
    bool hot = !ownHeat;
    if (hot && !p.heatOn.empty())
        e.line(heatOnLine(p));
    // A preheat shorter than the dwell's last digit is none: "G4 P0" would only stop the wire.
    if (hot && p.preheat > 0 && dwellText(p, p.preheat) != "0")
        e.dwell(p.preheat);

    Kind mode = Kind::PerMinute;
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        const Point to = planner.point(toolpath[i], i);
        const StepPlan s = planner.plan(at, to, toolpath[i].T, i);
        at = to;
        if (s.kind == Kind::LeftOut)
            continue;
        if (ownHeat && options.heat[i] != hot) {
            hot = options.heat[i];
            const std::string& code = hot ? heatOnLine(p) : p.heatOff;
            if (!code.empty())
                e.line(code);
        }
        if (s.kind == Kind::Dwell) {
            e.dwell(s.time, i);
            continue;
        }
        if (s.kind != mode) {
            e.line(s.kind == Kind::InverseTime ? "G93" : "G94");
            mode = s.kind;
        }
        e.move(to, s.feed, s.feedDecimals, i);
    }

    if (hot && !p.heatOff.empty())
        e.line(p.heatOff);
    if (mode == Kind::InverseTime)
        e.line("G94");
    if (prep.parks)
        e.move(prep.park, p.travelFeed, travelDecimals);
    for (const std::string& s : p.endBlock)
        e.line(s);
    if (!p.endCode.empty()) // Marlin has no program end code
        e.line(p.endCode);
    if (p.percent)
        e.line("%");
}

} // namespace

std::string heatOnLine(const MachineProfile& p) {
    static constexpr std::string_view kPower = "{power}";
    std::string text = p.heatOn;
    const std::string power = fixedText(p.heatPower, p.decimals);
    for (std::size_t at = text.find(kPower); at != std::string::npos;
         at = text.find(kPower, at + power.size()))
        text.replace(at, kPower.size(), power);
    return text;
}

std::string heatLinesText(const MachineProfile& p) {
    const std::string on = heatOnLine(p);
    if (on.empty() && p.heatOff.empty())
        return "none, the wire's heat is switched by hand";
    if (p.heatOff.empty())
        return on + " turns the wire's heat on";
    if (on.empty())
        return p.heatOff + " turns the wire's heat off";
    return on + " turns the wire's heat on, " + p.heatOff + " off";
}

std::string stepPrefix(std::size_t step) {
    return "Step " + integerText(static_cast<std::int64_t>(step)) + ": ";
}

std::string gcodeSummaryText(const GcodeSummary& s) {
    std::string t = "Moves: " + countText(s.moves) +
                    "  Total time: " + numberText(std::round(s.totalTime * 10) / 10) + " s";
    if (s.slowed > 0)
        t += "  Slowed to top speed: " + countText(s.slowed) + " (most: step " +
             countText(s.worstStep) + ", " + numberText(std::round(s.worstFactor * 100) / 100) +
             " times as long)";
    if (s.retimed > 0)
        t += "  Untimed, cut at top speed: " + countText(s.retimed);
    if (s.leftOut > 0)
        t += "  Left out (no time, no movement): " + countText(s.leftOut);
    if (s.feedPerMinute > 0)
        t += "  Too slow for inverse time, fed per minute: " + countText(s.feedPerMinute);
    const AccelerationCheck& a = s.acceleration;
    if (a.tooShort > 0)
        t += "  " + tooShortText(a) + "  Acceleration needed: " +
             accelerationText(*std::max_element(a.needed.begin(), a.needed.end())) + " " +
             accelerationUnit(a.units) +
             "  Controller time: " + numberText(std::round(a.controllerTime * 10) / 10) + " s";
    if (s.blocks.over)
        t += "  Faster than the controller reads: " + blockStretchText(s.blocks);
    return t;
}

std::string accelerationLines(const GcodeSummary& summary, const MachineProfile& profile) {
    const AccelerationCheck& a = summary.acceleration;
    std::string needed, has;
    for (std::size_t k = 0; k < 4; ++k) {
        needed += (k == 0 ? "" : ", ") + std::string(1, profile.axes[k]) + " " +
                  accelerationText(a.needed[k]);
        has += (k == 0 ? "" : ", ") + numberText(profile.acceleration[k]);
    }
    std::string t = "Acceleration needed: " + needed + " " + accelerationUnit(a.units) +
                    " (the machine's: " + has + ")";
    if (a.tooShort == 0)
        return t;
    // Steps slowed by less than the digits shown leave the two times reading alike.
    const std::string controller = fixedText(a.controllerTime, 1);
    const std::string designed = fixedText(summary.totalTime, 1);
    t += "\n" + tooShortText(a) + "; the controller takes " + controller + " s";
    return controller == designed ? t : t + ", not " + designed + " s";
}

std::string accelerationText(double value) {
    // Enough digits to tell a need from the limit it passes, in millimetres or inches.
    return fixedText(value, value < 10 ? 3 : value < 100 ? 2 : 1);
}

std::string accelerationUnit(Units units) {
    return units == Units::Inches ? "in/s²" : "mm/s²";
}

GcodeProgram gcodeProgram(const TVertexArray& toolpath, const MachineProfile& profile,
                          const GcodeOptions& options) {
    const Planner planner(profile, options.strict);
    const Prepared prep =
        firstPass(toolpath, profile, planner, options.strictAcceleration, options.heat);
    StringSink out;
    writeProgram(out, toolpath, profile, options, planner, prep);
    return {out.take(), prep.summary};
}

GcodeSummary checkGcode(const TVertexArray& toolpath, const MachineProfile& profile,
                        const GcodeOptions& options) {
    return firstPass(toolpath, profile, Planner(profile, options.strict),
                     options.strictAcceleration, options.heat)
        .summary;
}

GcodeSummary writeGcode(const std::string& path, const TVertexArray& toolpath,
                        const MachineProfile& profile, const GcodeOptions& options) {
    const Planner planner(profile, options.strict);
    const Prepared prep =
        firstPass(toolpath, profile, planner, options.strictAcceleration, options.heat);
    SafeFileWriter file(path);
    writeProgram(file, toolpath, profile, options, planner, prep);
    file.commit();
    return prep.summary;
}

GcodeSummary writeGcode(SafeFileWriter& file, const TVertexArray& toolpath,
                        const MachineProfile& profile, const GcodeOptions& options) {
    const Planner planner(profile, options.strict);
    const Prepared prep =
        firstPass(toolpath, profile, planner, options.strictAcceleration, options.heat);
    writeProgram(file, toolpath, profile, options, planner, prep);
    return prep.summary;
}

} // namespace korvex
