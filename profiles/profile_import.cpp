// Profile import: each file read into one outline, both normalised, paired and timed.
#include "profiles/profile_import.h"

#include "files/airfoil_file.h"
#include "files/dxf_drawing.h"
#include "files/line_reader.h"
#include "geometry/chain.h"
#include "geometry/chord.h"
#include "geometry/flatten.h"
#include "geometry/segment.h"
#include "geometry/strokes_on_others.h"
#include "model/error.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "model/size_limits.h"
#include "profiles/naca_section.h"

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

// Within `tolerance` of nothing but a point: a POINT, a zero-length LINE, the 1e-15 closing edge
// some sketchers write. It has no shape to cut.
bool isDegenerate(const std::vector<Point2>& pts, double tolerance) {
    if (pts.empty())
        return true;
    const Extent e = extentOf(Path{pts, false});
    return std::hypot(e.max.x - e.min.x, e.max.y - e.min.y) <= tolerance;
}

// Every outline of a short list by its extent; of a long one the first few and how many more,
// as a message of each of 32,000 would fill a screen many times over.
constexpr std::size_t kOutlinesListed = 10;
constexpr std::size_t kOutlinesNamed = 5;

[[noreturn]] void throwSeveralOutlines(const std::vector<Path>& paths, const std::string& choose) {
    std::string message = "The drawing holds " +
                          integerText(static_cast<std::int64_t>(paths.size())) +
                          " separate outlines:";
    const std::size_t named = paths.size() > kOutlinesListed ? kOutlinesNamed : paths.size();
    for (std::size_t i = 0; i < named; ++i) {
        message += ' ';
        message += integerText(static_cast<std::int64_t>(i) + 1);
        message += ") ";
        message += extentText(extentOf(paths[i]));
        message += ';';
    }
    if (named < paths.size())
        message +=
            " … and " + integerText(static_cast<std::int64_t>(paths.size() - named)) + " more;";
    message += " choose one with " + choose;
    throw Error(message);
}

std::size_t nearestPath(const std::vector<Path>& paths, Point2 near) {
    std::size_t chosen = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const double d = distanceToPath(paths[i].points, near);
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    return chosen;
}

// Largest and smallest plausible sizes of a part for a hot-wire cutter, in millimetres: a part
// outside them almost surely had its numbers read in the wrong unit.
constexpr double kLargestPart = 5000;
constexpr double kSmallestPart = 1;

// "inches by $INSUNITS, ×25.4", and a warning when the header's unit gives a part no cutter holds.
void describeUnits(const Drawing& drawing, const Extent& e, ProfileSideReport& report) {
    const double f = drawing.millimetresPerUnit;
    std::string& u = report.units;
    u = drawing.unitName;
    if (drawing.unitChosen)
        u += " as chosen";
    else if (drawing.headerKnown)
        u += " by $INSUNITS";
    else if (drawing.insunits && *drawing.insunits != 0)
        u += ": $INSUNITS " + integerText(*drawing.insunits) + " is no unit known here";
    else
        u += ": the header names no unit";
    if (f != 1)
        u += ", ×" + numberText(f);
    if (drawing.unitChosen || !drawing.headerKnown)
        return;
    const double width = e.max.x - e.min.x, height = e.max.y - e.min.y;
    const double size = std::max(width, height);
    if (size <= kLargestPart && size >= kSmallestPart)
        return;
    std::string& w = report.unitWarning;
    w = fixedText(size, size < 1 ? 4 : 1) + " mm " + (width >= height ? "wide" : "high") +
        ": is the unit right?";
    // The first unit of these that would make it plausible, the numbers as they stand first.
    constexpr std::pair<const char*, double> kUnits[] = {
        {"mm", 1}, {"in", 25.4}, {"cm", 10}, {"m", 1000}, {"ft", 304.8}};
    for (const auto& [name, mm] : kUnits) {
        const double as = size / f * mm;
        if (mm != f && as <= kLargestPart && as >= kSmallestPart) {
            report.plausibleUnit = name;
            break;
        }
    }
}

// One outline of the drawing: all of them flattened and chained, pieces that are no shape left
// out, then the only one, or the one nearest the point the user gave.
ProfileRead readDrawing(LineReader& lines, const ProfileImportOptions& options,
                        std::optional<Point2> near) {
    const Drawing drawing = readDxfDrawing(lines, options.units);
    std::vector<std::vector<Point2>> pieces;
    std::size_t used = 0, degenerate = 0;
    for (const DrawingEntity& e : drawing.entities) {
        if (!options.layer.empty() && e.layer != options.layer)
            continue;
        ++used;
        std::vector<Point2> piece = flatten(e.curve, options.tolerance);
        if (isDegenerate(piece, options.joinTolerance))
            ++degenerate;
        else
            pieces.push_back(std::move(piece));
    }
    std::vector<Path> paths;
    for (Path& p : chain(pieces, options.joinTolerance)) {
        if (isDegenerate(p.points, options.joinTolerance))
            ++degenerate;
        else
            paths.push_back(std::move(p));
    }
    if (paths.empty()) {
        std::string message = "Nothing to cut: " + integerText(static_cast<std::int64_t>(used)) +
                              " lines, arcs, polylines or splines";
        if (!options.layer.empty())
            message += " on layer \"" + options.layer + "\"";
        if (degenerate > 0)
            message += " (" + integerText(static_cast<std::int64_t>(degenerate)) +
                       " of them no more than a point)";
        message += ", " +
                   integerText(static_cast<std::int64_t>(drawing.entities.size() - used +
                                                         drawing.skipped)) +
                   " other entities";
        throw Error(message);
    }
    if (paths.size() > 1)
        degenerate += withoutStrokesOnOthers(paths, options.joinTolerance);
    std::size_t chosen = 0;
    if (paths.size() > 1) {
        if (!near)
            throwSeveralOutlines(paths, options.chooseOutline);
        chosen = nearestPath(paths, *near);
    }
    ProfileRead side;
    side.profile.path = paths[chosen];
    side.report.format = "DXF";
    side.report.entities = used;
    side.report.paths = paths.size();
    side.report.degenerate = degenerate;
    side.report.points = paths[chosen].points.size();
    describeUnits(drawing, extentOf(paths[chosen]), side.report);
    return side;
}

ProfileRead readAirfoilSide(LineReader& lines) {
    const Airfoil airfoil = readAirfoil(lines);
    ProfileRead side;
    side.profile = withLeadingEdge(airfoil.profile);
    side.report.format = airfoil.format == AirfoilFormat::Lednicer ? "Lednicer" : "Selig";
    side.report.paths = 1;
    side.report.points = side.profile.path.points.size();
    return side;
}

// A section made from its name, with its edges known, as a table would give it.
ProfileRead nacaSide(std::string_view name) {
    ProfileRead side;
    side.profile = nacaAirfoil(nacaSectionOf(name)).profile;
    side.report.format = "NACA";
    side.report.paths = 1;
    side.report.points = side.profile.path.points.size();
    return side;
}

// "1 path", "2 paths".
std::string count(std::size_t n, std::string_view one, std::string_view many) {
    std::string text = integerText(static_cast<std::int64_t>(n));
    text += ' ';
    text += n == 1 ? one : many;
    return text;
}

std::string sideText(const char* which, const std::string& path, const ProfileSideReport& r,
                     UnitAdvice advice) {
    std::string text = std::string(which) + ": " + path + " (" + profileSourceText(r) + "): ";
    if (r.format == "DXF")
        text +=
            count(r.entities, "entity", "entities") + ", " + count(r.paths, "path", "paths") + ", ";
    // Tenths of a millimetre for a part, thousandths for a table in chord units.
    const auto size = [](double v) { return fixedText(v, v < 10 ? 3 : 1); };
    text +=
        count(r.points, "point", "points") + ", " + size(r.width) + " × " + size(r.height) + " mm";
    if (r.degenerate > 0)
        text += "; " + count(r.degenerate, "degenerate piece", "degenerate pieces") + " dropped";
    if (r.format == "DXF" && !r.airfoil)
        text += std::string("; ") + kNotAnAirfoil;
    if (!r.unitWarning.empty())
        text += "\n" + std::string(which) + ": " + unitWarningText(r, advice);
    return text;
}

// An airfoil scaled to its chord must lie within the largest coordinate too: the readers check
// the numbers as the file gives them. (A drawing's unit makes them at most a million times
// larger, still finite in every sum; its report doubts such a size.)
void checkOutlineSize(const Profile& profile) {
    for (const Point2 q : profile.path.points)
        for (const double v : {q.x, q.y})
            if (!withinLargestLength(v))
                throw Error("the outline as cut reaches " + pointText(q) + ": " +
                            beyondLargestLengthText(v) + " mm");
}

// An outline of distinct points that is still too small to cut: one of no size at all is the
// pairing's to refuse, as it always has.
void checkOutlineNotTiny(const ProfileSideReport& r) {
    const double across = std::max(r.width, r.height);
    if (across > 0 && across < kSmallestSize)
        throw Error("the outline measures " + numberText(r.width) + " × " + numberText(r.height) +
                    " mm, less than the smallest size a wire cuts, " + numberText(kSmallestSize) +
                    " mm");
}

} // namespace

double checkedImportNumber(double value, ImportNumber kind, std::string_view label) {
    const auto fail = [&](const std::string& rule) {
        throw Error(std::string(label) + ": must be " + rule + ", not " + numberText(value));
    };
    const bool fromZero = kind == ImportNumber::Chord || kind == ImportNumber::MinStep;
    // Each test is written so that NaN fails it; an infinity fails the first rule.
    switch (kind) {
    case ImportNumber::Corner:
        if (!(value > 0 && value < 180))
            fail("between 0 and 180 degrees");
        break;
    case ImportNumber::Coordinate:
        if (!withinLargestLength(value))
            fail("between -" + numberText(kLargestLength) + " and " + numberText(kLargestLength));
        break;
    default:
        if (!(fromZero ? value >= 0 : value > 0) || !std::isfinite(value))
            fail(fromZero ? "0 or more" : "above 0");
        break;
    }
    if (kind == ImportNumber::Chord && value > kLargestLength)
        fail("at most " + numberText(kLargestLength));
    if (kind == ImportNumber::Speed && value < kSlowestSpeed)
        fail("at least " + numberText(kSlowestSpeed));
    if (kind == ImportNumber::Speed && value > kFastestSpeed)
        fail("at most " + numberText(kFastestSpeed));
    return value;
}

void checkImportOptions(const ProfileImportOptions& o) {
    checkedImportNumber(o.chordG, ImportNumber::Chord, "the G chord");
    checkedImportNumber(o.chordD, ImportNumber::Chord, "the D chord");
    checkedImportNumber(o.tolerance, ImportNumber::Tolerance, "the tolerance");
    checkedImportNumber(o.minStep, ImportNumber::MinStep, "the minimum step");
    checkedImportNumber(o.joinTolerance, ImportNumber::Tolerance, "the join tolerance");
    checkedImportNumber(o.cornerDegrees, ImportNumber::Corner, "the corner angle");
    checkedImportNumber(o.speed, ImportNumber::Speed, "the speed");
    const auto point = [](std::optional<Point2> p, std::string_view label) {
        if (p) {
            checkedImportNumber(p->x, ImportNumber::Coordinate, label);
            checkedImportNumber(p->y, ImportNumber::Coordinate, label);
        }
    };
    for (const auto& [g, d] : o.pins) {
        point(g, "a pin");
        point(d, "a pin");
    }
    point(o.nearG, "the point near G's outline");
    point(o.nearD, "the point near D's outline");
    point(o.start, "the start");
}

std::string profileSourceText(const ProfileSideReport& report) {
    return report.units.empty() ? report.format : report.format + ", " + report.units;
}

ProfileRead readProfile(const std::string& path, double chord, const ProfileImportOptions& options,
                        std::optional<Point2> near) {
    // A failure in one of two files is no use without its name.
    ProfileRead side;
    withPlace({.file = path}, [&] {
        if (namesNacaSection(path)) {
            side = nacaSide(path);
        } else {
            LineReader lines(path);
            side = looksLikeDxf(path, lines) ? readDrawing(lines, options, near)
                                             : readAirfoilSide(lines);
        }
        side.profile = normalised(side.profile, options.start);
        if (auto airfoil = asAirfoil(side.profile)) {
            side.profile = std::move(*airfoil);
            side.report.airfoil = true;
            if (chord > 0) {
                side.profile = scaledToChord(side.profile, chord);
                checkOutlineSize(side.profile);
            }
        }
        const Extent e = extentOf(side.profile.path);
        side.report.width = e.max.x - e.min.x;
        side.report.height = e.max.y - e.min.y;
        checkOutlineNotTiny(side.report);
    });
    return side;
}

ProfileImport importProfiles(const std::string& gPath, const std::string& dPath,
                             const ProfileImportOptions& options) {
    checkImportOptions(options);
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
    result.paired =
        pairProfiles(g.profile, d.profile, {options.minStep, options.cornerDegrees, options.pins});
    result.toolpath = timedToolpath(result.paired, options.speed, options.timing);
    result.speed = importSpeedText(options.speed, options.timing);
    return result;
}

std::string importSpeedText(double speed, StepTiming timing) {
    const char* at = timing == StepTiming::G   ? "XG"
                     : timing == StepTiming::D ? "XD"
                                               : "the faster of XG and XD";
    return numberText(speed) + " mm/s at " + at;
}

std::string importSpeedText(double speed, TimingReference reference) {
    if (reference == TimingReference::None)
        return {};
    return importSpeedText(speed, reference == TimingReference::G ? StepTiming::G : StepTiming::D);
}

std::string chooseUnitInForm(std::string_view) {
    return "Choose it with the drawing's units";
}

std::string unitWarningText(const ProfileSideReport& report, UnitAdvice advice) {
    if (report.unitWarning.empty())
        return {};
    const std::string words = advice(report.plausibleUnit);
    return words.empty() ? report.unitWarning : report.unitWarning + " " + words;
}

std::string profileImportReport(const ProfileImport& r, UnitAdvice advice) {
    return sideText("G", r.gPath, r.g, advice) + "\n" + sideText("D", r.dPath, r.d, advice) +
           "\nPaired: " + count(r.paired.g.size(), "point", "points") + " in " +
           count(r.paired.pieces, "piece", "pieces");
}

} // namespace korvex
