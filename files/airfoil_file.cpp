// Airfoil coordinate files (.dat): Selig and Lednicer tables read into one Selig-order profile.
#include "files/airfoil_file.h"

#include "model/error.h"
#include "model/number_text.h"
#include "model/size_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvex {

namespace {

// Longest line kept for a message; a longer line is no pair of coordinates anyway.
constexpr std::size_t kLineKept = 200;
// Real tables have a few hundred points. Every line is kept until the format is known, so a
// stream of coordinates that never ends would take tens of gigabytes before the line reader's
// size limit: this ends it at some tens of megabytes.
constexpr std::size_t kMostRows = 1'000'000;

struct Line {
    std::size_t number = 0;
    std::string text;
    bool cut = false; // longer than kLineKept
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// The next line, whole up to kLineKept characters; the rest of a longer one is skipped.
Line nextLine(LineReader& lines, std::size_t number) {
    Line line{number, std::string(lines.readLine()), false};
    while (lines.lineContinues()) {
        const std::string_view more = lines.readMore();
        if (line.text.size() < kLineKept)
            line.text.append(more.substr(0, kLineKept - line.text.size()));
    }
    if (line.text.size() >= kLineKept) {
        line.text.resize(kLineKept);
        line.cut = true;
    }
    return line;
}

[[noreturn]] void notAPair(const Line& line) {
    throw Error("line " + integerText(static_cast<std::int64_t>(line.number)) + ": \"" + line.text +
                (line.cut ? "..." : "") + "\" is not a pair of coordinates");
}

// Two finite numbers separated by blanks or tabs, read with the number rules.
Point2 pairOf(const Line& line) {
    if (line.cut)
        notAPair(line);
    std::string_view rest = trimmed(line.text);
    double values[2];
    for (double& v : values) {
        if (rest.empty())
            notAPair(line);
        std::size_t end = 0;
        while (end < rest.size() && !isBlank(rest[end]))
            ++end;
        try {
            v = readNumber(rest.substr(0, end));
        } catch (const Error&) {
            notAPair(line);
        }
        if (!std::isfinite(v))
            notAPair(line);
        if (!withinLargestLength(v))
            throw Error("line " + integerText(static_cast<std::int64_t>(line.number)) + ": " +
                        beyondLargestLengthText(v));
        rest.remove_prefix(end);
        while (!rest.empty() && isBlank(rest.front()))
            rest.remove_prefix(1);
    }
    if (!rest.empty())
        notAPair(line);
    return {values[0], values[1]};
}

// Lednicer's counts are whole numbers above 1 written as reals; no coordinate in chord units is.
bool isCount(double v) {
    return v > 1 && v == std::floor(v) && v < 1e9;
}

Profile seligProfile(std::vector<Point2> points) {
    Profile p;
    p.path.points = std::move(points);
    p.path.closed = p.path.points.size() > 1 && p.path.points.front() == p.path.points.back();
    p.trailingEdge = 0;
    return p;
}

// Upper side reversed to run from the trailing edge to the leading edge, then the lower side
// from the leading edge, its first point dropped when both sides start at the same one.
std::vector<Point2> lednicerToSelig(const std::vector<Point2>& data, std::size_t upper) {
    std::vector<Point2> out(data.rbegin() + static_cast<std::ptrdiff_t>(data.size() - upper),
                            data.rend());
    auto lower = data.begin() + static_cast<std::ptrdiff_t>(upper);
    if (lower != data.end() && upper > 0 && *lower == data.front())
        ++lower;
    out.insert(out.end(), lower, data.end());
    return out;
}

} // namespace

Airfoil readAirfoil(LineReader& lines) {
    Airfoil foil;
    std::size_t number = 0;
    std::vector<Line> rows; // the non-empty lines after the name
    bool named = false;
    while (!lines.atEnd()) {
        Line line = nextLine(lines, ++number);
        if (trimmed(line.text).empty())
            continue;
        if (!named) {
            foil.name = std::string(trimmed(line.text));
            named = true;
        } else {
            if (rows.size() == kMostRows)
                throw Error("line " + integerText(static_cast<std::int64_t>(number)) +
                            ": more than " + integerText(static_cast<std::int64_t>(kMostRows)) +
                            " lines of coordinates, too many for an airfoil table");
            rows.push_back(std::move(line));
        }
    }
    if (rows.empty())
        throw Error("no coordinates after the name line");

    const Point2 first = pairOf(rows.front());
    std::vector<Point2> data;
    data.reserve(rows.size());
    if (isCount(first.x) && isCount(first.y)) {
        foil.format = AirfoilFormat::Lednicer;
        for (std::size_t i = 1; i < rows.size(); ++i)
            data.push_back(pairOf(rows[i]));
        const auto upper = static_cast<std::size_t>(first.x);
        const auto lower = static_cast<std::size_t>(first.y);
        if (upper + lower != data.size())
            throw Error("line " + integerText(static_cast<std::int64_t>(rows.front().number)) +
                        ": \"" + rows.front().text + "\" counts " +
                        integerText(static_cast<std::int64_t>(upper + lower)) +
                        " points, the file gives " +
                        integerText(static_cast<std::int64_t>(data.size())));
        data = lednicerToSelig(data, upper);
    } else {
        foil.format = AirfoilFormat::Selig;
        data.push_back(first);
        for (std::size_t i = 1; i < rows.size(); ++i)
            data.push_back(pairOf(rows[i]));
    }
    if (data.size() < 3)
        throw Error("an airfoil needs at least 3 points, the file gives " +
                    integerText(static_cast<std::int64_t>(data.size())));
    foil.profile = seligProfile(std::move(data));
    return foil;
}

Airfoil readAirfoil(const std::string& path) {
    LineReader lines(path);
    return readAirfoil(lines);
}

} // namespace korvex
