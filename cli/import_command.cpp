// korvex-cli import: two profiles read, paired and timed, saved as a cut file.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "files/dxf_drawing.h"
#include "model/number_text.h"
#include "model/path.h"
#include "profiles/profile_import.h"

#include <string>
#include <vector>

namespace korvex::cli {

namespace {

// Collects the command line into a ProfileImportOptions, hands it with the two paths to
// importProfiles, prints the report and writes the resulting toolpath. Options are first read as
// text, and numbers are converted and checked after the usage rules have passed, so a wrong number
// of files is reported before a bad number. Point values are gathered as flat lists, whose group
// sizes must be checked before they are read by index.
struct ImportArgs {
    std::string gPath;
    std::string dPath;
    std::string outPath;
    korvex::ProfileImportOptions options;
};

// An import's number, held to the rule the import dialog holds its field to.
double importOption(const CLI::Option* option, const std::string& text, double otherwise,
                    korvex::ImportNumber kind) {
    return korvex::checkedImportNumber(numberOption(option, text, otherwise), kind,
                                       option->get_name());
}

double coordinateOption(const std::string& text, std::string_view name) {
    return korvex::checkedImportNumber(korvex::readNumber(text), korvex::ImportNumber::Coordinate,
                                       name);
}

// Needs at least two values. readPoints skips empty lists and checkGroups has refused odd counts,
// so two are there; 1 2 5 6 gives the point 5, 6.
korvex::Point2 pointOption(const std::vector<std::string>& values, std::string_view name) {
    // Given more than once, the last one counts.
    return {coordinateOption(values[values.size() - 2], name),
            coordinateOption(values.back(), name)};
}

// The points of an import, as typed: every --pin's four values, and two each of the others.
struct PointTexts {
    std::vector<std::string> pins, nearG, nearD, start;
};

// CLI11 takes a repeated option's values as they come; a short group is ours to refuse.
void checkGroups(const PointTexts& p) {
    // The list holds the values of all --pin options together, so the total is tested: 8 values
    // make two pins, while 7 leave 3 over and are refused.
    if (p.pins.size() % 4 != 0)
        throw UsageError{"--pin needs four values"};
    if (p.nearG.size() % 2 != 0)
        throw UsageError{"--near-g needs two values"};
    if (p.nearD.size() % 2 != 0)
        throw UsageError{"--near-d needs two values"};
    if (p.start.size() % 2 != 0)
        throw UsageError{"--start needs two values"};
}

// Names are matched exactly, case included, so "xg" is refused like any unknown word.
korvex::StepTiming stepTimingNamed(const std::string& timing) {
    if (timing == "XG")
        return korvex::StepTiming::G;
    if (timing == "XD")
        return korvex::StepTiming::D;
    if (timing == "faster")
        return korvex::StepTiming::Faster;
    throw UsageError{"--timing takes XG, XD or faster"};
}

void readPoints(const PointTexts& p, korvex::ProfileImportOptions& o) {
    // Pins add up where the other points replace one another: 8 values give two pins, from i = 0
    // and i = 4, each made of two coordinate pairs in the order typed.
    for (std::size_t i = 0; i + 4 <= p.pins.size(); i += 4)
        o.pins.push_back(
            {{coordinateOption(p.pins[i], "--pin"), coordinateOption(p.pins[i + 1], "--pin")},
             {coordinateOption(p.pins[i + 2], "--pin"), coordinateOption(p.pins[i + 3], "--pin")}});
    if (!p.nearG.empty())
        o.nearG = pointOption(p.nearG, "--near-g");
    if (!p.nearD.empty())
        o.nearD = pointOption(p.nearD, "--near-d");
    if (!p.start.empty())
        o.start = pointOption(p.start, "--start");
}

ImportArgs parseImport(CommandArgs args) {
    ImportArgs a;
    // Timing starts as "XG" and so needs no test for whether it was given. The other texts start
    // empty, and their options' count() tells later if they were set.
    std::string chordG, chordD, tolerance, minStep, corner, speed, timing = "XG", units;
    PointTexts points;
    CommandOptions options(commandNamed("import"));
    const CLI::Option* out = options.value("-o", a.outPath);
    const CLI::Option* chordGiven = options.value("--chord-g", chordG);
    const CLI::Option* chordDGiven = options.value("--chord-d", chordD);
    const CLI::Option* toleranceGiven = options.value("--tolerance", tolerance);
    const CLI::Option* minStepGiven = options.value("--min-step", minStep);
    const CLI::Option* unitsGiven = options.value("--units", units);
    const CLI::Option* cornerGiven = options.value("--corner", corner);
    const CLI::Option* speedGiven = options.value("--speed", speed);
    options.value("--timing", timing);
    options.value("--layer", a.options.layer);
    options.repeated("--pin", 4, points.pins);
    options.repeated("--near-g", 2, points.nearG);
    options.repeated("--near-d", 2, points.nearD);
    options.repeated("--start", 2, points.start);
    options.parse(args);
    options.rejectUnknown();
    // Must run before readPoints, which would pass over a short group of pin values at the end of
    // the list.
    checkGroups(points);
    if (options.files().empty() || options.files().size() > 2)
        throw UsageError{"import takes one or two profile files"};
    if (out->count() == 0)
        throw UsageError{"import needs -o OUT.cut"};
    // Without --units the options keep their own default; a unit that is not known is refused
    // rather than ignored.
    if (unitsGiven->count() > 0) {
        const auto unit = korvex::drawingUnitOf(units);
        if (!unit)
            throw UsageError{std::string("--units takes ") + korvex::kDrawingUnitChoices};
        a.options.units = *unit;
    }
    a.options.timing = stepTimingNamed(timing);
    // With one file dPath stays empty, and it is passed to importProfiles that way.
    a.gPath = options.files()[0];
    if (options.files().size() == 2)
        a.dPath = options.files()[1];
    korvex::ProfileImportOptions& o = a.options;
    using korvex::ImportNumber;
    o.chordG = importOption(chordGiven, chordG, 0, ImportNumber::Chord);
    o.chordD = importOption(chordDGiven, chordD, 0, ImportNumber::Chord);
    // The fallback is the value the options already hold, so this default and those of the next
    // three are set in ProfileImportOptions, not here; the two chords fall back to 0.
    o.tolerance = importOption(toleranceGiven, tolerance, o.tolerance, ImportNumber::Tolerance);
    o.minStep = importOption(minStepGiven, minStep, o.minStep, ImportNumber::MinStep);
    o.cornerDegrees = importOption(cornerGiven, corner, o.cornerDegrees, ImportNumber::Corner);
    o.speed = importOption(speedGiven, speed, o.speed, ImportNumber::Speed);
    readPoints(points, o);
    return a;
}

} // namespace

int runImport(CommandArgs argv) {
    const ImportArgs args = parseImport(argv);
    // The import names the file at fault itself: with two inputs, only it knows which.
    const korvex::ProfileImport result =
        korvex::importProfiles(args.gPath, args.dPath, args.options);
    // The report goes out before the cut file is written, so it can be read even when the writing
    // fails.
    printOut(korvex::profileImportReport(result, chooseUnitByOption));
    flushOut();
    onFile(args.outPath, [&] { korvex::writeCutFile(args.outPath, result.toolpath); });
    return 0;
}

} // namespace korvex::cli
