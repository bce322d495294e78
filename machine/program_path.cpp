// The modal state and the wire's position line by line, as grbl and Marlin keep them.
#include "machine/program_path.h"

#include "machine/gcode_words.h"
#include "machine/gcode_writer.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace korvex {

namespace {

constexpr double kMillimetresPerInch = 25.4;

std::string lineName(std::size_t number) {
    return "Line " + integerText(static_cast<std::int64_t>(number));
}

// A line's text without its line number and checksum, which the streamer adds afresh.
std::string bareText(std::string_view text) {
    text = withoutChecksum(text);
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    if (!text.empty() && gcodeUpper(text.front()) == 'N') {
        std::size_t i = 1;
        while (i < text.size() && (blank(text[i]) || (text[i] >= '0' && text[i] <= '9')))
            ++i;
        text.remove_prefix(i);
    }
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// What the path reads of a line's words: beside them, whether it has any other word, and
// whether it sets a power (Marlin's M3 takes O as well as S).
struct Words : LineWords {
    bool others = false;
    bool power = false;
};

Words wordsOf(std::string_view text, const MachineProfile& p, const std::string& prefix) {
    Words w{lineWords(text, p.axes, prefix)};
    w.others = w.p || w.r || w.l || w.i || w.j || w.k || w.tool || w.unknown;
    w.power = w.s || w.o;
    return w;
}

// The first M code of a profile's heat text (the M3, M4 and M5 of every controller still count).
int profileHeatCode(const std::string& text, const MachineProfile&) {
    return firstMCode(text);
}

// A text as the controller reads it: upper case, no blanks, no line number, no checksum.
std::string normalised(std::string_view text) {
    text = withoutChecksum(text);
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            out += gcodeUpper(c);
    if (!out.empty() && out.front() == 'N') {
        std::size_t i = 1;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9')
            ++i;
        out.erase(0, i);
    }
    return out;
}

// Why a resume cannot follow a G code (in tenths), or nothing for one it can.
std::optional<std::string> unfollowableG(int g) {
    switch (g) {
    case 0:
    case 10:
    case 40:
    case 170:
    case 180:
    case 190:
    case 200:
    case 210:
    case 400:
    case 490:
    case 540:
    case 610:
    case 611:
    case 640:
    case 800:
    case 900:
    case 901:
    case 910:
    case 911:
    case 930:
    case 940:
        return std::nullopt;
    case 20:
    case 30:
        return "an arc";
    case 100:
        return "sets offsets (G10)";
    case 280:
    case 300:
        return "goes to a stored position (" + gcodeCodeText('G', g) + ")";
    case 530:
        return "moves in machine coordinates (G53)";
    default:
        break;
    }
    if (g >= 550 && g < 600)
        return "changes the work coordinates (" + gcodeCodeText('G', g) + ")";
    if (g >= 920 && g < 930)
        return "sets the position (" + gcodeCodeText('G', g) + ")";
    if (g >= 380 && g < 390)
        return "probes (" + gcodeCodeText('G', g) + ")";
    if (g >= 730 && g <= 890)
        return "a canned cycle (" + gcodeCodeText('G', g) + ")";
    return "an unknown G code (" + gcodeCodeText('G', g) + ")";
}

// M codes the path follows past: the heat, and every code that moves nothing, but a tool
// change, which may take the machine to its tool-change position.
bool harmlessM(int m) {
    return m == 30 || m == 40 || m == 50 || (m != 60 && stillMCode(m).has_value());
}

class PathReader {
  public:
    explicit PathReader(const MachineProfile& p)
        : p_(p), heatOnCode_(profileHeatCode(heatOnLine(p), p)),
          heatOffCode_(profileHeatCode(p.heatOff, p)), heatOnText_(normalised(heatOnLine(p))),
          heatOffText_(normalised(p.heatOff)) {
        state_.units = p.units;
    }

    PathLine read(const ProgramLine& line) {
        PathLine out;
        out.before = state_;
        const std::string prefix = lineName(line.number);
        if (!line.text.empty() && line.text.front() == '$') {
            out.unfollowable = "a system command";
            lose();
            return out;
        }
        const Words w = wordsOf(line.text, p_, prefix);
        bool dwell = false, axisUse = false, end = false;
        for (const int g : w.g) {
            takeG(g, w, out);
            dwell |= g == 40;
            axisUse |= g == 100 || g == 280 || g == 300 || g == 530 || (g >= 920 && g < 930);
        }
        out.feedWord = w.f.has_value();
        if (w.f)
            state_.takeF(*w.f);
        heat(w, line, out);
        for (const int m : w.m) {
            end |= m == 20 || m == 300;
            if (!harmlessM(m) && m != heatOnCode_ && m != heatOffCode_ && out.unfollowable.empty())
                out.unfollowable =
                    "an unknown M code (" + gcodeCodeText('M', m) + ") that may move";
        }
        if (dwell) {
            if (collecting_) {
                state_.preheatText = line.text;
                state_.preheatSeconds = line.seconds;
            }
        } else if (!axisUse && out.unfollowable.empty()) {
            move(w, out);
        }
        if (end)
            ended();
        if (!out.unfollowable.empty())
            lose();
        return out;
    }

  private:
    void takeG(int g, const Words& w, PathLine& out) {
        if (const auto why = unfollowableG(g)) {
            if (out.unfollowable.empty())
                out.unfollowable = *why;
            state_.motion = Motion::Other;
            return;
        }
        if (state_.takeG(g, w.f.has_value())) {
            out.feedModeWord |= g == 930 || g == 940;
            return;
        }
        switch (g) {
        case 0:
            state_.motion = Motion::Rapid;
            break;
        case 10:
            state_.motion = Motion::Feed;
            break;
        case 800:
            state_.motion = Motion::Other;
            break;
        default:
            break;
        }
    }

    void heat(const Words& w, const ProgramLine& line, PathLine& out) {
        std::optional<int> on, off;
        for (const int m : w.m) {
            if (m == 30 || m == 40 || m == heatOnCode_)
                on = m;
            else if (m == 50 || m == heatOffCode_)
                off = m;
        }
        if (w.s)
            power_ = *w.s;
        const std::string text = normalised(line.text);
        if (on) {
            out.heat = HeatWord::On;
            out.heatOnly = text == heatOnText_ || onlyHeatWords(w);
            state_.heatOn = true;
            state_.heatOnText = resentHeatOn(line, w, *on, out.heatOnly);
            state_.preheatText.clear();
            state_.preheatSeconds = 0;
            collecting_ = true;
        } else if (off) {
            out.heat = HeatWord::Off;
            out.heatOnly = text == heatOffText_ || (onlyHeatWords(w) && !w.power);
            heatOff();
        }
    }

    static bool onlyHeatWords(const Words& w) {
        return w.g.empty() && w.m.size() == 1 && !w.others && !w.f &&
               std::none_of(w.axis.begin(), w.axis.end(),
                            [](const std::optional<double>& a) { return a.has_value(); });
    }

    // The heat-on line a resume sends: the program's own, or its heat word with the power in
    // effect when the line has other words or leaves the power to an earlier S.
    std::string resentHeatOn(const ProgramLine& line, const Words& w, int code, bool only) const {
        if (only && (w.power || !power_))
            return bareText(line.text);
        std::string t = gcodeCodeText('M', code);
        if (power_)
            t += " S" + fixedText(*power_, p_.decimals);
        return t;
    }

    void heatOff() {
        state_.heatOn = false;
        state_.heatOnText.clear();
        state_.preheatText.clear();
        state_.preheatSeconds = 0;
        collecting_ = false;
    }

    // M2 and M30 end the program as grbl does: heat off, absolute, per minute, G1.
    void ended() {
        heatOff();
        state_.GcodeModes::ended();
        state_.motion = Motion::Feed;
    }

    void move(const Words& w, PathLine& out) {
        const bool any = std::any_of(w.axis.begin(), w.axis.end(),
                                     [](const std::optional<double>& a) { return a.has_value(); });
        if (!any || state_.motion == Motion::Other)
            return;
        out.moves = true;
        const double scale =
            state_.units == p_.units
                ? 1
                : (state_.units == Units::Inches ? kMillimetresPerInch : 1 / kMillimetresPerInch);
        for (std::size_t k = 0; k < 4; ++k) {
            if (!w.axis[k])
                continue;
            const double v = *w.axis[k] * scale;
            if (state_.incremental) {
                state_.at[k] += v;
            } else {
                state_.at[k] = v;
                state_.given[k] = true;
            }
        }
        out.to = state_.at;
        collecting_ = false;
    }

    // After a line it cannot follow, the wire may stand anywhere.
    void lose() {
        state_.given = {};
        state_.motion = Motion::Other;
    }

    const MachineProfile& p_;
    int heatOnCode_, heatOffCode_;
    std::string heatOnText_, heatOffText_;
    PathState state_;
    std::optional<double> power_; // the modal S
    bool collecting_ = false;     // dwells count as the preheat: the heat is on, no move since
};

} // namespace

std::vector<PathLine> programPath(const std::vector<ProgramLine>& program,
                                  const MachineProfile& profile) {
    PathReader reader(profile);
    std::vector<PathLine> out;
    out.reserve(program.size());
    for (const ProgramLine& line : program)
        out.push_back(reader.read(line));
    return out;
}

std::string namedLine(const ProgramLine& line) {
    std::string excerpt = line.text.substr(0, 40);
    if (line.text.size() > 40)
        excerpt += "...";
    return lineName(line.number) + " (" + excerpt + ")";
}

std::string unfollowableText(const ProgramLine& line, const PathLine& path) {
    return namedLine(line) + ": " + path.unfollowable + "; a resume cannot follow it";
}

} // namespace korvex
