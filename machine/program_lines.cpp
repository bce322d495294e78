// A G-code program as a streamer sends it: comments and blanks dropped, lines held to the
// controller's length, each timed with the modal state LinuxCNC and grbl keep.
#include "machine/program_lines.h"

#include "files/line_reader.h"
#include "machine/feed_length.h"
#include "machine/gcode_words.h"
#include "model/error.h"
#include "model/failure.h"
#include "model/number_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace korvex {

namespace {

std::string lineText(std::size_t number) {
    return "Line " + integerText(static_cast<std::int64_t>(number));
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// One line without its comments and outer blanks, fed in the pieces the line reader gives. Only
// the first `kept` characters are held: a longer line is refused, and only its length counts,
// so a malformed file's endless line takes no more memory than a good one.
class StrippedLine {
  public:
    explicit StrippedLine(std::size_t kept) : kept_(kept) {}

    void feed(std::string_view piece) {
        for (const char c : piece) {
            if (semicolon_)
                return;
            if (paren_) {
                paren_ = c != ')';
            } else if (c == '(') {
                paren_ = true;
            } else if (c == ';') {
                semicolon_ = true;
            } else if (isBlank(c)) {
                // Blanks count only once something follows them: the line's end is trimmed.
                if (size_ == 0)
                    continue;
                ++blanks_;
                if (text_.size() + pendingBlanks_.size() < kept_)
                    pendingBlanks_ += c;
            } else {
                if (size_ == 0)
                    first_ = c;
                size_ += blanks_ + 1;
                blanks_ = 0;
                text_ += pendingBlanks_;
                pendingBlanks_.clear();
                if (text_.size() < kept_)
                    text_ += c;
            }
        }
    }

    std::size_t size() const { return size_; }
    char first() const { return first_; }
    // The whole text, when size() is within `kept`.
    std::string take() { return std::move(text_); }

  private:
    std::size_t kept_;
    std::string text_;
    std::string pendingBlanks_; // those of the blanks not yet counted that fit in `kept`
    std::size_t blanks_ = 0;    // blanks since the last character counted
    std::size_t size_ = 0;
    char first_ = 0;
    bool paren_ = false;
    bool semicolon_ = false;
};

// The words of one line that its time depends on.
struct Words {
    std::vector<int> g; // G codes in tenths
    std::array<std::optional<double>, 4> axis;
    std::optional<double> f, p, s;
};

class ProgramTimer {
  public:
    ProgramTimer(const MachineProfile& profile, Checksums checksums)
        : p_(profile), checksums_(checksums) {}

    // The seconds the machine takes over `text`; errors begin with `prefix`.
    double seconds(std::string_view text, const std::string& prefix) {
        if (checksums_ == Checksums::Framing)
            text = withoutChecksum(text);
        const Words w = words(text, prefix);
        const Codes codes = takeCodes(w.g);
        takeFeed(w, codes);
        double t = codes.dwell ? dwellSeconds(w) : 0;
        switch (codes.use) {
        case AxisWords::Move:
            if (std::any_of(w.axis.begin(), w.axis.end(),
                            [](const std::optional<double>& a) { return a.has_value(); }))
                t += move(w, prefix);
            break;
        case AxisWords::NamePosition:
            for (std::size_t k = 0; k < 4; ++k)
                if (w.axis[k])
                    at_[k] = *w.axis[k];
            break;
        case AxisWords::Home:
            // G28 and G30 go by the given point to a stored one: no time is known, and the
            // wire is taken to stand at the origin again, as at the start.
            at_ = {};
            break;
        case AxisWords::Store:
            break;
        }
        return t;
    }

  private:
    enum class Motion { Rapid, Feed, Other };
    // What a line's axis words are for: a move, the current point's new coordinates (G92),
    // offsets to store (G10), or the way home (G28, G30).
    enum class AxisWords { Move, NamePosition, Store, Home };

    // What a line's G codes ask of it beside the modes they set.
    struct Codes {
        bool g93 = false, g94 = false, dwell = false;
        AxisWords use = AxisWords::Move;
    };

    // Sets the motion and distance modes the G codes (in tenths) choose.
    Codes takeCodes(const std::vector<int>& g) {
        Codes c;
        for (const int code : g) {
            switch (code) {
            case 0:
                motion_ = Motion::Rapid;
                break;
            case 10:
                motion_ = Motion::Feed;
                break;
            case 20: // arcs, and G80 that leaves no motion mode: untimed
            case 30:
            case 800:
                motion_ = Motion::Other;
                break;
            case 40:
                c.dwell = true;
                break;
            case 100:
                c.use = AxisWords::Store;
                break;
            case 280:
            case 300:
                c.use = AxisWords::Home;
                break;
            case 900:
                incremental_ = false;
                break;
            case 910:
                incremental_ = true;
                break;
            case 920:
                c.use = AxisWords::NamePosition;
                break;
            case 930:
                c.g93 = true;
                break;
            case 940:
                c.g94 = true;
                break;
            default:
                // Probing and canned cycles: untimed moves.
                if ((code >= 380 && code < 390) || (code >= 730 && code <= 890))
                    motion_ = Motion::Other;
                break;
            }
        }
        return c;
    }

    void takeFeed(const Words& w, const Codes& c) {
        // As grbl: leaving inverse time forgets F, which was a duration, not a speed.
        if (c.g94 && inverseTime_ && !w.f)
            feed_ = 0;
        if (c.g93 || c.g94)
            inverseTime_ = c.g93;
        if (w.f && !inverseTime_)
            feed_ = *w.f;
    }

    double dwellSeconds(const Words& w) const {
        double d = 0;
        const bool ms = p_.dwellUnit == DwellUnit::Milliseconds;
        if (w.p)
            d = ms ? *w.p / 1000 : *w.p;
        else if (w.s && ms) // Marlin's G4 S is seconds, beside its P in milliseconds
            d = *w.s;
        return std::max(d, 0.0); // controllers refuse a negative dwell
    }

    double move(const Words& w, const std::string& prefix) {
        AxisDistances d{};
        for (std::size_t k = 0; k < 4; ++k) {
            if (!w.axis[k])
                continue;
            const double to = incremental_ ? at_[k] + *w.axis[k] : *w.axis[k];
            d[k] = to - at_[k];
            at_[k] = to;
        }
        switch (motion_) {
        case Motion::Rapid:
            // Controllers run rapids at their own rate; the travel feed the writer uses for
            // the approach and the park is the estimate at hand.
            return 60 * length(d) / p_.travelFeed;
        case Motion::Feed:
            break;
        case Motion::Other:
            return 0;
        }
        const double f = inverseTime_ ? w.f.value_or(0) : feed_;
        if (!(f > 0))
            throw Error(prefix + ": a move with no feed (F) cannot be timed");
        // In G93 F is the inverse of the move's minutes, whatever its length.
        return inverseTime_ ? 60 / f : 60 * length(d) / f;
    }

    double length(const AxisDistances& d) const { return feedLength(p_, d); }

    Words words(std::string_view text, const std::string& prefix) const {
        Words w;
        readGcodeWords(text, prefix, [&](char letter, double v) {
            switch (letter) {
            case 'G':
                w.g.push_back(gcodeCode(v));
                break;
            case 'F':
                w.f = v;
                break;
            case 'P':
                w.p = v;
                break;
            case 'S':
                w.s = v;
                break;
            default:
                for (std::size_t k = 0; k < 4; ++k)
                    if (letter == gcodeUpper(p_.axes[k]))
                        w.axis[k] = v;
                break;
            }
        });
        return w;
    }

    const MachineProfile& p_;
    Checksums checksums_;
    // Where the wire stands before the program is not known; the origin is taken.
    std::array<double, 4> at_{};
    bool incremental_ = false;      // G91
    bool inverseTime_ = false;      // G93
    double feed_ = 0;               // the modal F of G94; 0 while there is none
    Motion motion_ = Motion::Rapid; // grbl starts in G0
};

// The one loop of both entry points.
std::vector<ProgramLine> linesOf(LineReader& lines, const MachineProfile& profile,
                                 Checksums checksums) {
    const std::size_t limit = streamLineLimit(profile, profile.stream.rxBuffer);
    ProgramTimer timer(profile, checksums);
    std::vector<ProgramLine> out;
    for (std::size_t number = 1; !lines.atEnd(); ++number) {
        StrippedLine line(limit);
        line.feed(lines.readLine());
        while (lines.lineContinues())
            line.feed(lines.readMore());
        if (line.size() == 0 || line.first() == '%') // blank, a comment, or the tape marker
            continue;
        if (line.size() > limit)
            throw Error(lineText(number) + lineTooLongText(line.size(), limit));
        std::string text = line.take();
        const double seconds = timer.seconds(text, lineText(number));
        out.push_back({std::move(text), number, seconds});
    }
    return out;
}

} // namespace

std::vector<ProgramLine> programLines(std::string_view program, const MachineProfile& profile,
                                      Checksums checksums) {
    LineReader lines = LineReader::fromMemory(program);
    return linesOf(lines, profile, checksums);
}

std::vector<ProgramLine> readProgramLines(const std::string& path, const MachineProfile& profile,
                                          Checksums checksums) {
    const Place file{.file = path};
    try {
        return withPlace(file, [&] {
            LineReader lines(path);
            return linesOf(lines, profile, checksums);
        });
    } catch (const TextTooLargeError&) {
        // The line reader's limit is worded for the files it usually reads.
        throw Error(file, kProgramTooLarge);
    }
}

std::size_t streamLineLimit(const MachineProfile& profile, std::size_t rxBuffer) {
    std::size_t most = profile.maxLineLength;
    // The engine keeps what is in flight a byte below the buffer's size, the line end included.
    if (profile.stream.protocol == StreamProtocol::Grbl)
        most = std::min(most, rxBuffer > 2 ? rxBuffer - 2 : 0);
    return most;
}

} // namespace korvex
