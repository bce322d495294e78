// Reads a G-code program into a toolpath with the modal state LinuxCNC, grbl and Marlin keep.
#include "machine/program_reader.h"

#include "machine/feed_length.h"
#include "machine/gcode_modes.h"
#include "machine/gcode_words.h"
#include "machine/gcode_writer.h"
#include "machine/program_lines.h"
#include "machine/program_path.h"
#include "model/error.h"
#include "model/failure.h"
#include "model/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace korvex {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// A full circle of 10 m radius within kArcTolerance takes some 2,200 chords.
constexpr double kMostArcChords = 1e6;

using Point = std::array<double, 4>; // machine units, Axis order

using Words = LineWords;

// Marlin's "*71" is the XOR of every byte before the star; a line whose sum is wrong was
// garbled on the way, and Marlin asks for it again rather than run it.
std::optional<std::string> checksumFault(std::string_view text) {
    const std::size_t star = text.find('*');
    if (star == std::string_view::npos)
        return std::nullopt;
    unsigned sum = 0;
    for (std::size_t c = 0; c < star; ++c)
        sum ^= static_cast<unsigned char>(text[c]);
    std::string_view given = text.substr(star + 1);
    while (!given.empty() && (given.back() == ' ' || given.back() == '\t'))
        given.remove_suffix(1);
    const std::optional<double> v = gcodeNumber(given);
    if (!v || *v != std::floor(*v) || given.find('.') != std::string_view::npos)
        return "its checksum \"" + std::string(given) + "\" is not a number";
    if (*v != sum)
        return "its checksum is " + std::string(given) + ", the line's is " +
               integerText(static_cast<std::int64_t>(sum));
    return std::nullopt;
}

// Why a G code cannot be read, for one the reader does not run.
std::string refusedG(int g) {
    if (g >= 380 && g < 390)
        return "a probe move cannot be read";
    if (g >= 730 && g <= 890)
        return "a canned cycle (" + gcodeCodeText('G', g) + ") cannot be read";
    if (g == 280 || g == 300)
        return "a move to a stored position (" + gcodeCodeText('G', g) + ") cannot be read";
    if (g == 530)
        return "a move in machine coordinates (G53) cannot be read";
    if (g >= 550 && g < 600)
        return "another work coordinate system (" + gcodeCodeText('G', g) + ") cannot be read";
    if (g == 410 || g == 420 || g == 430)
        return "cutter compensation (" + gcodeCodeText('G', g) + ") cannot be read";
    return "the code " + gcodeCodeText('G', g) + " cannot be read";
}

class Reader {
  public:
    Reader(const MachineProfile& p, ReadProgram& out)
        : p_(p), out_(out), heatOnCode_(firstMCode(heatOnLine(p))),
          heatOffCode_(firstMCode(p.heatOff)) {
        modes_.units = p.units;
        out_.toolpath.push_back({});
        out_.lineOf.push_back(0);
        out_.heatOn.push_back(false);
        out_.rapid.push_back(false);
        out_.startKnown.push_back(false);
    }

    void read(const ProgramLine& line) {
        prefix_ = namedLine(line);
        if (!line.text.empty() && line.text.front() == '$')
            refuse("a system command cannot be read");
        if (const auto fault = checksumFault(line.text))
            refuse(*fault);
        const Words w = words(line.text);
        line_ = &line;
        bool dwell = false;
        enum class Use { Move, SetPosition, Offsets } use = Use::Move;
        for (const int g : w.g) {
            if (modes_.takeG(g, w.f.has_value()))
                continue;
            switch (g) {
            case 0:
            case 10:
            case 20:
            case 30:
                motion_ = g;
                break;
            case 40:
                dwell = true;
                break;
            case 100:
                use = Use::Offsets;
                break;
            case 170:
            case 180:
            case 190:
            case 171: // the UVW planes: LinuxCNC selects them but cuts no arc there
            case 181:
            case 191:
                plane_ = g;
                break;
            case 400:
            case 490:
            case 540:
            case 610:
            case 611:
            case 640:
            case 800:
                break;
            case 901:
            case 911:
                absoluteCentres_ = g == 901;
                break;
            case 920:
                use = Use::SetPosition;
                break;
            case 921:
            case 922:
                g92_ = {}; // the work coordinate system's own offsets stay
                break;
            default:
                refuse(refusedG(g));
            }
        }
        if (w.f)
            modes_.takeF(*w.f);
        heat(w, dwell);
        if (w.tool)
            pass("a tool change (T)");
        if (dwell) {
            dwellStep(w);
            return;
        }
        switch (use) {
        case Use::SetPosition:
            setPosition(w);
            return;
        case Use::Offsets:
            offsets(w);
            return;
        case Use::Move:
            break;
        }
        if (std::none_of(w.axis.begin(), w.axis.end(), [](const auto& a) { return a.has_value(); }))
            return;
        const Point to = target(w);
        startKnown_ = true;
        for (std::size_t k = 0; k < 4; ++k)
            startKnown_ = startKnown_ && (given_[k] || to[k] == at_[k]);
        for (std::size_t k = 0; k < 4; ++k)
            given_[k] = given_[k] || (w.axis[k] && !modes_.incremental);
        if (motion_ == 20 || motion_ == 30)
            arc(w, to);
        else
            straight(to, w);
    }

  private:
    [[noreturn]] void refuse(const std::string& why) const { throw Error(prefix_ + ": " + why); }

    void pass(std::string why) {
        out_.passedBy.push_back({line_->number, line_->text, std::move(why)});
    }

    double unitScale() const { return scaleOf(modes_.units); }

    // Machine units per unit of `units`.
    double scaleOf(Units units) const {
        if (units == p_.units)
            return 1;
        return units == Units::Inches ? kMillimetresPerInch : 1 / kMillimetresPerInch;
    }

    Words words(std::string_view text) const {
        Words w = lineWords(text, p_.axes, prefix_);
        if (w.unknown)
            refuse("the word " + std::string(1, *w.unknown) + " cannot be read");
        return w;
    }

    // The heat is on from M3 or M4 (or the profile's own code) to M5, at the power S sets: S0
    // leaves it off, as a laser-style program turns it down without M5.
    void heat(const Words& w, bool dwell) {
        if (w.s && !dwell) // Marlin's G4 S is a dwell's seconds
            power_ = *w.s;
        for (const int m : w.m) {
            if (m == heatOnCode_ || m == 30 || m == 40)
                switchedOn_ = true;
            else if (m == heatOffCode_ || m == 50)
                switchedOn_ = false;
            else if (const auto why = stillMCode(m)) {
                pass(*why);
                if (m == 20 || m == 300)
                    ended();
            } else
                refuse("the code " + gcodeCodeText('M', m) + " cannot be read");
        }
    }

    bool heatOn() const { return switchedOn_ && (!power_ || *power_ > 0); }

    // As grbl and LinuxCNC end a program: heat off, absolute, per minute.
    void ended() {
        switchedOn_ = false;
        modes_.ended();
    }

    void dwellStep(const Words& w) {
        double seconds = 0;
        const bool ms = p_.dwellUnit == DwellUnit::Milliseconds;
        if (w.p)
            seconds = ms ? *w.p / 1000 : *w.p;
        else if (w.s && ms) // Marlin's G4 S is seconds beside its P in milliseconds
            seconds = *w.s;
        if (seconds < 0)
            refuse("a dwell cannot be negative");
        addStep(at_, seconds, false);
    }

    // Work coordinates are machine coordinates less G54's origin and less G92's offset.
    double origin(std::size_t k) const { return g54_[k] + g92_[k]; }

    void setPosition(const Words& w) {
        for (std::size_t k = 0; k < 4; ++k)
            if (w.axis[k])
                g92_[k] = at_[k] - g54_[k] - *w.axis[k] * unitScale();
    }

    // G10 L2 sets G54's origin outright, L20 so that the wire stands at the given point; only
    // G54 is read, so P is 0 (the one in use) or 1.
    void offsets(const Words& w) {
        const int l = w.l ? gcodeCode(*w.l) : -1;
        if (l != 20 && l != 200)
            refuse("only G10 L2 and G10 L20 can be read");
        if (w.p && *w.p != 0 && *w.p != 1)
            refuse("offsets of a work coordinate system other than G54 cannot be read");
        for (std::size_t k = 0; k < 4; ++k)
            if (w.axis[k])
                g54_[k] = l == 20 ? *w.axis[k] * unitScale()
                                  : at_[k] - g92_[k] - *w.axis[k] * unitScale();
    }

    Point target(const Words& w) const {
        Point to = at_;
        for (std::size_t k = 0; k < 4; ++k)
            if (w.axis[k]) {
                const double v = *w.axis[k] * unitScale();
                to[k] = modes_.incremental ? at_[k] + v : v + origin(k);
            }
        return to;
    }

    static AxisDistances distances(const Point& from, const Point& to) {
        return {to[0] - from[0], to[1] - from[1], to[2] - from[2], to[3] - from[3]};
    }

    // The seconds of a feed move along `length` (the profile's rule's), or of a G93 block.
    double feedSeconds(double length, const Words& w, double xyzLength) const {
        if (modes_.inverseTime) {
            if (!w.f || !(*w.f > 0))
                refuse("a move with no feed (F) cannot be timed");
            double t = 60 / *w.f;
            // LinuxCNC runs a G93 move no slower than its floor along the XYZ length.
            if (p_.inverseTimeFloor > 0 && xyzLength > 0)
                t = std::min(t, 60 * xyzLength / p_.inverseTimeFloor);
            return t;
        }
        const double feed = modes_.feed * scaleOf(modes_.feedUnits); // machine units a minute
        if (!(feed > 0))
            refuse("a move with no feed (F) cannot be timed");
        return 60 * length / feed;
    }

    void straight(const Point& to, const Words& w) {
        const AxisDistances d = distances(at_, to);
        const double length = feedLength(p_, d);
        const double t = motion_ == 0 ? 60 * length / p_.travelFeed
                                      : feedSeconds(length, w, xyzFirstLength(p_, d));
        addStep(to, t, motion_ == 0);
    }

    // An arc in the plane of one tower's two axes (G17 on X and Y, G18 on Z and X, G19 on Y and
    // Z), the other axes moving along in proportion, flattened to chords within kArcTolerance.
    void arc(const Words& w, const Point& to) {
        const auto [a, b, ci, cj] = planeAxes(w);
        const double scale = unitScale();
        const double x0 = at_[a], y0 = at_[b], x1 = to[a], y1 = to[b];
        const bool clockwise = motion_ == 20;
        double cx, cy;
        if (w.r) {
            centreFromRadius(*w.r * scale, x0, y0, x1, y1, clockwise, cx, cy);
        } else {
            if (!ci && !cj)
                refuse("an arc needs its centre (I, J, K) or its radius (R)");
            // G90.1 gives the centre in work coordinates, G91.1 (the default) from the start.
            cx =
                absoluteCentres_ ? ci.value_or(0) * scale + origin(a) : x0 + ci.value_or(0) * scale;
            cy =
                absoluteCentres_ ? cj.value_or(0) * scale + origin(b) : y0 + cj.value_or(0) * scale;
        }
        const double r0 = std::hypot(x0 - cx, y0 - cy), r1 = std::hypot(x1 - cx, y1 - cy);
        // LinuxCNC's own limit on how far the end may miss the circle the start sets.
        if (!(r0 > 0) || std::abs(r1 - r0) > std::max(0.002 * scale, 0.001 * r0))
            refuse("the arc's end is not on its circle");
        double sweep = std::atan2(y1 - cy, x1 - cx) - std::atan2(y0 - cy, x0 - cx);
        const double full = 2 * std::numbers::pi;
        if (clockwise) {
            while (sweep >= 0)
                sweep -= full;
        } else {
            while (sweep <= 0)
                sweep += full;
        }
        if (w.p && *w.p > 1)
            sweep += (clockwise ? -full : full) * std::floor(*w.p - 1);
        const double tol = std::min(kArcTolerance, r0);
        const double chordAngle = 2 * std::acos(1 - tol / r0);
        const double needed = std::max(1.0, std::ceil(std::abs(sweep) / chordAngle));
        // A radius far past any machine's travel would take more chords than memory holds (and
        // one near the double's limits an angle that rounds to none).
        if (!(needed <= kMostArcChords))
            refuse("an arc of this size cannot be flattened");
        const auto chords = static_cast<std::size_t>(needed);
        // The arc's own length under the feed rule: its tower's travel along the circle.
        AxisDistances along = distances(at_, to);
        along[a] = r0 * std::abs(sweep);
        along[b] = 0;
        const double total = feedSeconds(feedLength(p_, along), w, xyzFirstLength(p_, along));
        const Point from = at_;
        const double start = std::atan2(y0 - cy, x0 - cx);
        for (std::size_t n = 1; n <= chords; ++n) {
            const double f = static_cast<double>(n) / static_cast<double>(chords);
            Point q;
            for (std::size_t k = 0; k < 4; ++k)
                q[k] = from[k] + (to[k] - from[k]) * f;
            if (n == chords) {
                q = to;
            } else {
                const double angle = start + sweep * f;
                const double r = r0 + (r1 - r0) * f;
                q[a] = cx + r * std::cos(angle);
                q[b] = cy + r * std::sin(angle);
            }
            addStep(q, total / static_cast<double>(chords), false);
        }
    }

    struct Plane {
        std::size_t a, b;
        std::optional<double> ci, cj;
    };

    Plane planeAxes(const Words& w) const {
        char first = 'X', second = 'Y';
        std::optional<double> ci = w.i, cj = w.j;
        if (plane_ % 10 != 0)
            refuse("an arc in the " +
                   std::string(plane_ == 171   ? "UV"
                               : plane_ == 181 ? "WU"
                                               : "VW") +
                   " plane (" + gcodeCodeText('G', plane_) +
                   ") cannot be read: as in LinuxCNC, arcs are cut only in G17, G18 and G19");
        if (plane_ == 180) {
            first = 'Z', second = 'X', ci = w.k, cj = w.i;
        } else if (plane_ == 190) {
            first = 'Y', second = 'Z', ci = w.j, cj = w.k;
        }
        const auto index = [&](char c) {
            for (std::size_t k = 0; k < 4; ++k)
                if (gcodeUpper(p_.axes[k]) == c)
                    return k;
            return std::size_t{4};
        };
        const std::size_t a = index(first), b = index(second);
        // Both axes of one tower: G's pair or D's.
        if (a > 3 || b > 3 || a / 2 != b / 2)
            refuse("an arc in the " + std::string{first, second} +
                   " plane is not on one tower of this machine");
        return {a, b, ci, cj};
    }

    void centreFromRadius(double r, double x0, double y0, double x1, double y1, bool clockwise,
                          double& cx, double& cy) const {
        const double dx = x1 - x0, dy = y1 - y0, chord = std::hypot(dx, dy);
        if (!(chord > 0) || std::abs(r) * 2 < chord * (1 - 1e-9))
            refuse("the arc's radius does not reach its end");
        const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
        // A negative R takes the longer way round; clockwise puts the centre on the right.
        const double side = (clockwise ? -1 : 1) * (r < 0 ? -1 : 1);
        cx = x0 + dx / 2 - side * h * dy / chord;
        cy = y0 + dy / 2 + side * h * dx / chord;
    }

    void addStep(const Point& to, double seconds, bool rapid) {
        if (!std::isfinite(seconds))
            refuse("the move's time is past any number");
        at_ = to;
        const double s = p_.scale;
        out_.toolpath.push_back({seconds, to[0] / s, to[1] / s, to[2] / s, to[3] / s});
        out_.lineOf.push_back(line_->number);
        out_.heatOn.push_back(heatOn());
        out_.rapid.push_back(rapid);
        out_.startKnown.push_back(startKnown_);
    }

    const MachineProfile& p_;
    ReadProgram& out_;
    int heatOnCode_, heatOffCode_;
    std::string prefix_;
    const ProgramLine* line_ = nullptr;
    GcodeModes modes_;
    Point at_{};     // machine coordinates, machine units
    Point g54_{};    // the origin of G54, the one work coordinate system read
    Point g92_{};    // G92's offset on top of it
    int motion_ = 0; // grbl and Marlin start in G0
    int plane_ = 170;
    bool absoluteCentres_ = false; // G90.1
    std::array<bool, 4> given_{};  // each axis has been given absolutely
    bool startKnown_ = false;      // of the line's move
    bool switchedOn_ = false;
    std::optional<double> power_; // the modal S
};

ReadProgram readLines(const std::vector<ProgramLine>& lines, std::string_view source,
                      const MachineProfile& profile) {
    ReadProgram out;
    out.source = std::string(source);
    Reader reader(profile, out);
    withPlace(Place{.file = out.source}, [&] {
        for (const ProgramLine& line : lines)
            reader.read(line);
    });
    return out;
}

} // namespace

ReadProgram readProgram(std::string_view text, std::string_view source,
                        const MachineProfile& profile) {
    const Place file{.file = std::string(source)};
    const std::vector<ProgramLine> lines =
        withPlace(file, [&] { return programLines(text, profile, Checksums::Framing); });
    return readLines(lines, source, profile);
}

ReadProgram readProgramFile(const std::string& path, const MachineProfile& profile) {
    return readLines(readProgramLines(path, profile, Checksums::Framing), path, profile);
}

} // namespace korvex
