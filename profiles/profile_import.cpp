// Profile import: each file read into one outline, both normalised, paired and timed.
#include "profiles/profile_import.h"

#include "files/airfoil_file.h"
#include "files/dxf_drawing.h"
#include "files/line_reader.h"
#include "geometry/chain.h"
#include "geometry/flatten.h"
#include "geometry/segment.h"
#include "model/error.h"
#include "model/failure.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvex {

namespace {

bool endsWithIgnoringCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// A drawing says so in its first lines: a group code 0 opening a SECTION, or the binary
// sentinel. Anything else is taken for an airfoil table, whose reader names the line that
// does not fit. The start of the file is looked at without taking a line from `file`, so that
// a profile from a pipe, which reads only once, still reaches its reader whole.
bool looksLikeDxf(const std::string& path, LineReader& file) {
    if (endsWithIgnoringCase(path, ".dxf"))
        return true;
    constexpr std::size_t kFirstLines = 64 * 1024; // blank lines before a drawing's first group
    auto lines = LineReader::fromMemory(file.peekStart(kFirstLines));
    std::string_view first;
    while (!lines.atEnd()) {
        first = lines.readLine();
        if (first.find_first_not_of(" \t") != std::string_view::npos)
            break;
    }
    if (first.starts_with("AutoCAD Binary DXF"))
        return true;
    const auto code = first.find_first_not_of(" \t");
    if (code == std::string_view::npos || first.substr(code) != "0")
        return false;
    return !lines.atEnd() && lines.readLine() == "SECTION";
}

// Appended piece by piece: GCC 12 warns wrongly of overlapping copies in "(" + std::string.
std::string pointText(Point2 p) {
    std::string text(1, '(');
    text += numberText(p.x);
    text += ", ";
    text += numberText(p.y);
    text += ')';
    return text;
}

std::string extentText(const Extent& e) {
    return pointText(e.min) + " to " + pointText(e.max);
}

double distanceToPath(const Path& path, Point2 p) {
    double best = std::numeric_limits<double>::infinity();
    const auto& pts = path.points;
    for (std::size_t i = 0; i < pts.size(); ++i)
        best =
            std::min(best, distanceToSegment(p, pts[i], i + 1 < pts.size() ? pts[i + 1] : pts[i]));
    return best;
}

// One outline of the drawing: all of them flattened and chained, then the only one, or the one
// nearest the point the user gave.
ProfileRead readDrawing(LineReader& lines, const ProfileImportOptions& options,
                        std::optional<Point2> near) {
    const Drawing drawing = readDxfDrawing(lines);
    std::vector<std::vector<Point2>> pieces;
    std::size_t used = 0;
    for (const DrawingEntity& e : drawing.entities) {
        if (!options.layer.empty() && e.layer != options.layer)
            continue;
        pieces.push_back(flatten(e.curve, options.tolerance));
        ++used;
    }
    const std::vector<Path> paths = chain(pieces, options.joinTolerance);
    if (paths.empty()) {
        std::string message = "Nothing to cut: " + integerText(static_cast<std::int64_t>(used)) +
                              " lines, arcs, polylines or splines";
        if (!options.layer.empty())
            message += " on layer \"" + options.layer + "\"";
        message += ", " +
                   integerText(static_cast<std::int64_t>(drawing.entities.size() - used +
                                                         drawing.skipped)) +
                   " other entities";
        throw Error(message);
    }
    std::size_t chosen = 0;
    if (paths.size() > 1) {
        if (!near) {
            std::string message = "The drawing holds " +
                                  integerText(static_cast<std::int64_t>(paths.size())) +
                                  " separate outlines:";
            for (std::size_t i = 0; i < paths.size(); ++i) {
                message += ' ';
                message += integerText(static_cast<std::int64_t>(i) + 1);
                message += ") ";
                message += extentText(extentOf(paths[i]));
                message += ';';
            }
            message += " choose one with --layer NAME or a point near it";
            throw Error(message);
        }
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const double d = distanceToPath(paths[i], *near);
            if (d < best) {
                best = d;
                chosen = i;
            }
        }
    }
    ProfileRead side;
    side.profile.path = paths[chosen];
    side.report = {"DXF", used, paths.size(), paths[chosen].points.size()};
    return side;
}

ProfileRead readAirfoilSide(LineReader& lines, double chord) {
    const Airfoil airfoil = readAirfoil(lines);
    ProfileRead side;
    side.profile = chord > 0 ? scaledToChord(airfoil.profile, chord) : airfoil.profile;
    side.report = {airfoil.format == AirfoilFormat::Lednicer ? "Lednicer" : "Selig", 0, 1,
                   side.profile.path.points.size()};
    return side;
}

// "1 path", "2 paths".
std::string count(std::size_t n, std::string_view one, std::string_view many) {
    std::string text = integerText(static_cast<std::int64_t>(n));
    text += ' ';
    text += n == 1 ? one : many;
    return text;
}

std::string sideText(const char* which, const std::string& path, const ProfileSideReport& r) {
    std::string text = std::string(which) + ": " + path + " (" + r.format + "): ";
    if (r.format == "DXF")
        text +=
            count(r.entities, "entity", "entities") + ", " + count(r.paths, "path", "paths") + ", ";
    return text + count(r.points, "point", "points");
}

} // namespace

ProfileRead readProfile(const std::string& path, double chord, const ProfileImportOptions& options,
                        std::optional<Point2> near) {
    // A failure in one of two files is no use without its name.
    ProfileRead side;
    if (const auto failure = failureOf([&] {
            LineReader lines(path);
            side = looksLikeDxf(path, lines) ? readDrawing(lines, options, near)
                                             : readAirfoilSide(lines, chord);
            side.profile = normalised(side.profile, options.start);
        }))
        throw Error(path + ": " + *failure);
    return side;
}

ProfileImport importProfiles(const std::string& gPath, const std::string& dPath,
                             const ProfileImportOptions& options) {
    const ProfileRead g = readProfile(gPath, options.chordG, options, options.nearG);
    const ProfileRead d =
        dPath.empty() ? g
                      : readProfile(dPath, options.chordD > 0 ? options.chordD : options.chordG,
                                    options, options.nearD);
    ProfileImport result;
    result.gPath = gPath;
    result.dPath = dPath.empty() ? gPath : dPath;
    result.g = g.report;
    result.d = d.report;
    result.paired = pairProfiles(g.profile, d.profile,
                                 {options.tolerance, options.cornerDegrees, options.pins});
    result.toolpath = timedToolpath(result.paired, options.speed, options.timing);
    return result;
}

std::string profileImportReport(const ProfileImport& r) {
    return sideText("G", r.gPath, r.g) + "\n" + sideText("D", r.dPath, r.d) +
           "\nPaired: " + count(r.paired.g.size(), "point", "points") + " in " +
           count(r.paired.pieces, "piece", "pieces");
}

} // namespace korvex
