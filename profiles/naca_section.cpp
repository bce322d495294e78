// NACA sections: the name read, then the thickness laid square to the mean line at cosine spacing.
#include "profiles/naca_section.h"

#include "model/error.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace korvex {

namespace {

// Shifts only 'A' to 'Z', by arithmetic rather than the locale, so a name reads the same on every
// system and other bytes pass unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Needs a string already known to hold digits and an index inside it; nacaSectionOf checks both
// before checkDigits gets here.
int digit(const NacaSection& s, std::size_t i) {
    return s.digits[i] - '0';
}

// The five-digit mean lines for a design lift coefficient of 0.3, by the position digit: where
// the cubic meets the straight line (m) and its factor (k1), as Abbott and von Doenhoff give them.
struct FiveDigitLine {
    double m;
    double k1;
};
constexpr FiveDigitLine kFiveDigitLines[] = {
    {0.0580, 361.4}, {0.1260, 51.640}, {0.2025, 15.957}, {0.2900, 6.643}, {0.3910, 3.230}};

// Expects four or five digits, since it indexes from the end of the string. What it refuses keeps
// meanLineAt within its table and its formulas.
void checkDigits(const NacaSection& s) {
    const bool five = s.digits.size() == 5;
    const int thickness = digit(s, s.digits.size() - 2) * 10 + digit(s, s.digits.size() - 1);
    if (five) {
        const std::string line = s.digits.substr(0, 3);
        const char* made = "the five-digit sections made are the mean lines 210, 220, 230, 240 "
                           "and 250 (design lift coefficient 0.3)";
        if (digit(s, 2) == 1)
            throw Error("the reflexed mean line " + line + " is not made: " + made);
        if (digit(s, 0) != 2 || digit(s, 1) < 1 || digit(s, 1) > 5 || digit(s, 2) != 0)
            throw Error(std::string(made) + ", not " + line);
    } else if (digit(s, 0) > 0 && digit(s, 1) == 0) {
        // With the position 0 no station would lie ahead of it, and the rear parabola would start
        // the mean line of 2012 at height 0.02 instead of 0. Without camber the position has no
        // effect, so 0012 passes.
        throw Error("a camber of " + s.digits.substr(0, 1) +
                    " % needs its place along the chord: the second digit must be 1 to 9, not 0");
    }
    if (thickness == 0)
        throw Error("a thickness of 00 makes no section: the last two digits, the thickness in % "
                    "of the chord, must be 01 to 99");
}

// Half the thickness at x, in chord units.
double thicknessAt(double x, double t, TrailingEdge edge) {
    // With -0.1036 the five coefficients sum to 0 at x = 1; with -0.1015 they leave 0.0021, which
    // at t = 0.12 is a half thickness of 0.00126.
    const double last = edge == TrailingEdge::Closed ? -0.1036 : -0.1015;
    return 5 * t *
           (0.2969 * std::sqrt(x) + x * (-0.1260 + x * (-0.3516 + x * (0.2843 + x * last))));
}

struct MeanLine {
    double y;
    double slope;
};

// Height and slope of the mean line at x, in chord units. Both families are two curves that meet
// with equal height and slope and come back to 0 at x = 1. For 2412 the parabolas meet at x = 0.4,
// height 0.02, slope 0.
MeanLine meanLineAt(const NacaSection& s, double x) {
    if (s.digits.size() == 4) {
        const double m = digit(s, 0) / 100.0;
        const double p = digit(s, 1) / 10.0;
        if (m == 0)
            return {0, 0};
        if (x < p)
            return {m / (p * p) * (2 * p * x - x * x), 2 * m / (p * p) * (p - x)};
        const double q = (1 - p) * (1 - p);
        return {m / q * (1 - 2 * p + 2 * p * x - x * x), 2 * m / q * (p - x)};
    }
    // Here m is where the cubic ends, not a camber. The second digit picks the row: 230 takes
    // index 2, m = 0.2025. checkDigits has kept that digit within 1 to 5.
    const auto [m, k1] = kFiveDigitLines[digit(s, 1) - 1];
    if (x < m)
        return {k1 / 6 * (x * x * x - 3 * m * x * x + m * m * (3 - m) * x),
                k1 / 6 * (3 * x * x - 6 * m * x + m * m * (3 - m))};
    return {k1 * m * m * m / 6 * (1 - x), -k1 * m * m * m / 6};
}

} // namespace

bool namesNacaSection(std::string_view file) {
    return file.size() >= kNacaPrefix.size() &&
           sameIgnoringCase(file.substr(0, kNacaPrefix.size()), kNacaPrefix);
}

NacaSection nacaSectionOf(std::string_view name) {
    assert(namesNacaSection(name) && "a section's name begins with its prefix");
    std::string_view rest = name.substr(kNacaPrefix.size());
    NacaSection section;
    // Everything from the first colon on must be the edge, so "2412:" and "2412:open:x" are both
    // refused.
    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view edge = rest.substr(colon);
        if (!sameIgnoringCase(edge, ":open"))
            throw Error("\"" + std::string(edge) + "\" is not a trailing edge: " + kNacaForms);
        section.trailingEdge = TrailingEdge::Open;
        rest = rest.substr(0, colon);
    }
    const bool digits =
        std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    // all_of is true of an empty text, so it is the length test that refuses a bare "naca:".
    if (!digits || (rest.size() != 4 && rest.size() != 5))
        throw Error("\"" + std::string(rest) + "\" is not four or five digits: " + kNacaForms);
    section.digits = std::string(rest);
    checkDigits(section);
    return section;
}

Airfoil nacaAirfoil(const NacaSection& section, double chord) {
    assert(chord > 0 && "a section is made at a chord above 0");
    const double t = (digit(section, section.digits.size() - 2) * 10 +
                      digit(section, section.digits.size() - 1)) /
                     100.0;
    const std::size_t n = kNacaStations;
    std::vector<Point2> upper(n), lower(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double beta = std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
        // Exact at both ends, where cos leaves 1 - 1e-16 and the root of x would not be 0.
        const double x = i == 0 ? 0 : i + 1 == n ? 1 : (1 - std::cos(beta)) / 2;
        const double half = thicknessAt(x, t, section.trailingEdge);
        const MeanLine mean = meanLineAt(section, x);
        const double angle = std::atan(mean.slope);
        // The offset is the mean line's unit normal times the half thickness: where the line
        // rises, the upper point moves forward and the lower one back. At x = 0 the half thickness
        // is 0, so both surfaces start at the same point.
        const double dx = half * std::sin(angle), dy = half * std::cos(angle);
        upper[i] = {chord * (x - dx), chord * (mean.y + dy)};
        lower[i] = {chord * (x + dx), chord * (mean.y - dy)};
    }
    // The closed edge's thickness is 0 at x = 1 only to rounding: both surfaces end on the mean
    // line's end, so that the path closes exactly.
    if (section.trailingEdge == TrailingEdge::Closed)
        upper.back() = lower.back() = {chord, 0};
    Airfoil foil;
    // The name leaves out the edge: 2412 and 2412:open are both "NACA 2412".
    foil.name = "NACA " + section.digits;
    auto& pts = foil.profile.path.points;
    pts.reserve(2 * n - 1);
    // Reversed, the upper surface runs from the trailing edge to the leading edge, which lands at
    // index n - 1 = 150.
    pts.assign(upper.rbegin(), upper.rend());
    // Skips the lower surface's first point, already there as the upper one's last; a repeat would
    // make an edge of no length. That gives 151 + 150 = 301 points.
    pts.insert(pts.end(), lower.begin() + 1, lower.end());
    foil.profile.path.closed = section.trailingEdge == TrailingEdge::Closed;
    foil.profile.trailingEdge = 0;
    foil.profile.leadingEdge = n - 1;
    return foil;
}

} // namespace korvex
