// korvex-cli: the window's core from the command line, from profiles to cut files to G-code.
#include "cli/command_options.h"
#include "cli/serial_port.h"
#include "cli/terminal_text.h"
#include "files/cut_file.h"
#include "files/dxf_import.h"
#include "files/io_error.h"
#include "files/safe_file_writer.h"
#include "geometry/projection.h"
#include "job/job_file.h"
#include "job/job_plan.h"
#include "job/job_scene.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"
#include "machine/stream_engine.h"
#include "model/error.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "model/view_settings.h"
#include "profiles/profile_import.h"
#include "ui/raster_image.h"
#include "view/auto_scale.h"
#include "view/camera.h"
#include "view/draw.h"
#include "view/draw3d.h"
#include "view/speed_profile.h"

#include <QBuffer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#ifndef KORVEX_VERSION
#define KORVEX_VERSION "unknown"
#endif

namespace {

using korvex::Error;
using korvex::cli::CommandOptions;
using korvex::cli::UsageError;

// What a job's output may end in to be written as G-code.
constexpr std::string_view kGcodeExtensions[] = {".ngc", ".nc", ".gcode", ".tap"};

constexpr const char* kUsage =
    "Usage:\n"
    "  korvex-cli convert G.dxf [D.dxf] -o OUT.cut [--speed TEXT] [--timing TEXT]\n"
    "                     [--project XD_POS XG_POS AXIS_POS]\n"
    "  korvex-cli total FILE.cut\n"
    "  korvex-cli render FILE.cut -o OUT.png [--scale TEXT] [--offset-x TEXT] [--offset-y TEXT]\n"
    "                    [--xd-offset TEXT] [--yd-offset TEXT] [--autoscale]\n"
    "  korvex-cli render3d FILE.cut|JOB.toml -o OUT.png [--view front|top|side|iso]\n"
    "                    [--azimuth DEG] [--elevation DEG] [--size WxH] [--g-tower POS]\n"
    "                    [--side left|right] [--perspective]\n"
    "  korvex-cli speeds FILE.cut\n"
    "  korvex-cli gcode FILE.cut -o OUT.ngc [--machine NAME|FILE.toml] [--strict]\n"
    "  korvex-cli machines [--show NAME]\n"
    "  korvex-cli import G_FILE [D_FILE] -o OUT.cut [--chord-g MM] [--chord-d MM]\n"
    "                    [--tolerance MM] [--min-step MM] [--corner DEGREES]\n"
    "                    [--pin XG YG XD YD]... [--speed S] [--timing XG|XD|faster]\n"
    "                    [--layer NAME] [--units mm|cm|m|in|ft|drawing]\n"
    "                    [--near-g X Y] [--near-d X Y] [--start X Y]\n"
    "  korvex-cli job JOB.toml -o OUT.cut|OUT.ngc [--each-side] [--strict]\n"
    "  korvex-cli job --new wing|shape > JOB.toml\n"
    "  korvex-cli send PROGRAM.ngc --port DEV [--baud N] [--machine NAME|FILE.toml]\n"
    "  korvex-cli --help | --version\n"
    "\n"
    "convert  builds a toolpath from the G profile (and the D profile), optionally projects it\n"
    "         onto the tower planes, and saves it as a cut file.\n"
    "           --speed TEXT    cutting speed in drawing units per second (default 2)\n"
    "           --timing TEXT   timing reference: XG or XD (default XG); any other text\n"
    "                           reports BAD TIMING for every point and leaves times as they are\n"
    "           --project       XD position, XG position and XG axis position\n"
    "total    prints the total time of a cut file.\n"
    "render   draws a cut file as Draw shows it (1041 x 705) into a PNG file, with the view\n"
    "         settings given (as texts, like the settings edits) or fitted by --autoscale,\n"
    "         and prints the settings it applied.\n"
    "render3d draws a cut file or a planned job in 3D into a PNG file: the tower paths (G\n"
    "         green, D black), the wire's ribbon between them, the tower planes and, for a\n"
    "         job, the block and each part's faces; far lines fainter.\n"
    "           --view          front (along the wire from G, as render shows it), top,\n"
    "                           side (across the wire, G left) or iso (default iso)\n"
    "           --azimuth/--elevation  the camera's direction in degrees, over the view's\n"
    "           --size          the picture's size in pixels (default 1041x705)\n"
    "           --g-tower       a cut file's G tower plane position (default 1175); a job\n"
    "                           has its own\n"
    "           --side          a job's left or right program, as job --each-side writes\n"
    "                           it, instead of the whole job\n"
    "           --perspective   a perspective picture instead of a parallel one\n"
    "speeds   prints, for every step from 1 on, its index, the D speed and the G speed.\n"
    "gcode    writes a cut file as a G-code program for a machine and prints what the export\n"
    "         did to the timing.\n"
    "           --machine       a built-in machine (default linuxcnc) or a profile file\n"
    "           --strict        refuse a step faster than a tower may move instead of\n"
    "                           slowing it down, and a step too short for the machine's\n"
    "                           acceleration instead of counting it\n"
    "machines lists the built-in machines; --show NAME prints one's profile, to copy and\n"
    "         edit into a profile file of your own.\n"
    "import   reads two profiles (DXF text of any release, or airfoil .dat in Selig or\n"
    "         Lednicer form; without D_FILE, D is a copy of G), pairs them so that their\n"
    "         corners, leading and trailing edges and pinned points arrive together, and saves\n"
    "         the toolpath as a cut file.\n"
    "           --chord-g/-d    scale an airfoil to this chord (D: default the G chord)\n"
    "           --tolerance     largest distance of a flattened curve from the drawing (0.01)\n"
    "           --min-step      a vertex of one profile closer than this to one of the other's\n"
    "                           is paired with it, so that no step is shorter (0.2)\n"
    "           --corner        a turn sharper than this many degrees is a corner (30)\n"
    "           --pin           a G point and a D point that must arrive together\n"
    "           --speed         cutting speed in drawing units per second (2)\n"
    "           --timing        the end the speed is measured at: XG, XD or faster (XG)\n"
    "           --layer         read only this layer of a drawing\n"
    "           --units         the unit of a drawing's numbers, over its header's $INSUNITS\n"
    "                           (drawing: the numbers as millimetres)\n"
    "           --near-g/-d     of several outlines in a drawing, the one nearest this point\n"
    "           --start         an outline that is no airfoil starts at its point nearest this\n"
    "                           (default: its rightmost point)\n"
    "job      plans the parts its job file describes (wing panels and shapes, in order, in one\n"
    "         block), checks them against the block, each other and the machine, prints a\n"
    "         summary per part and saves one cut file (.cut) or G-code for the job's machine\n"
    "         (.ngc, .nc, .gcode, .tap). A step faster than a tower may move is refused.\n"
    "           --each-side     two programs, OUT-left and OUT-right: the job with its panels'\n"
    "                           left halves, and its mirror image, the towers exchanged\n"
    "           --new KIND      print a commented starting job: wing or shape\n"
    "           --strict        refuse a step too short for the machine's acceleration too,\n"
    "                           instead of counting it\n"
    "send     streams a G-code program to a grbl-family or Marlin controller over a serial\n"
    "         port, showing its progress on standard error; Ctrl+C stops the wire, turns the\n"
    "         heat off and says where the wire stopped.\n"
    "           --port          the controller's serial device (/dev/ttyUSB0, /dev/ttyACM0)\n"
    "           --baud          the port's baud rate (default: the machine's)\n"
    "           --machine       a built-in machine (default grbl-mega-5x) or a profile file\n"
    "                           with a [stream] table\n";

void printLine(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
}

// Standard output is how job and profile files are made (job --new, machines --show) and what
// scripts read: a write that fails there fails the command, as a failed save does.
[[noreturn]] void standardOutputFailed(int err) {
    throw Error(std::string("standard output: ") + korvex::ioErrorDetail(err, ""));
}

void writeOut(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        standardOutputFailed(errno);
}

void printOut(std::string_view text) {
    writeOut(text);
    writeOut("\n");
}

// Before anything else happens, so that no output file follows output that was lost.
void flushOut() {
    if (std::fflush(stdout) != 0)
        standardOutputFailed(errno);
}

// At the end of every command: what is still buffered, then the close, which is where a file
// system may report a write it could not make. A standard output that was never open had
// nothing written to it, or flushOut() would have failed.
void closeOut() {
    flushOut();
    if (std::fclose(stdout) != 0 && errno != EBADF)
        standardOutputFailed(errno);
}

// Messages carry file contents and names from outside; none of their bytes may drive the terminal.
void printError(std::string_view message) {
    printLine(stderr, "korvex-cli: " + korvex::cli::terminalSafe(message));
}

// A drawing's unit is chosen here with --units.
std::string chooseUnitByOption(std::string_view plausibleUnit) {
    return plausibleUnit.empty() ? std::string() : "--units " + std::string(plausibleUnit);
}

// Runs a step on the file at `path` and names that file, as the user typed it, in the step's
// failure: with two profiles and an output the user must see which one failed. The words
// after the name are the core's own.
template <class Step> void onFile(const std::string& path, Step&& step) {
    korvex::withPlace({.file = path}, step);
}

struct ConvertArgs {
    std::string gPath;
    std::optional<std::string> dPath;
    std::string outPath;
    std::string speedText = "2";
    std::string timingText = "XG";
    std::optional<std::array<std::string, 3>> project;
};

ConvertArgs parseConvert(std::span<const std::string_view> args) {
    ConvertArgs a;
    std::array<std::string, 3> project;
    CommandOptions options;
    const CLI::Option* out = options.value("-o", a.outPath);
    options.value("--speed", a.speedText);
    options.value("--timing", a.timingText);
    const CLI::Option* projected = options.values("--project", project);
    options.parse(args);
    options.rejectUnknown();
    const std::vector<std::string>& files = options.files();
    if (files.empty() || files.size() > 2)
        throw UsageError{"convert takes one or two profile files"};
    if (out->count() == 0)
        throw UsageError{"convert needs -o OUT.cut"};
    a.gPath = files[0];
    if (files.size() == 2)
        a.dPath = files[1];
    if (projected->count() > 0)
        a.project = project;
    return a;
}

int runConvert(std::span<const std::string_view> argv) {
    const ConvertArgs args = parseConvert(argv);
    korvex::ViewSettings settings;
    settings.Speed = korvex::readNumber(args.speedText);
    // Held to the import's rule, but for 0, which fails where the window's XG DXF fails with it.
    if (settings.Speed != 0)
        korvex::checkedImportNumber(settings.Speed, korvex::ImportNumber::Speed, "--speed");

    korvex::ImportContext ctx;
    ctx.speed = settings.Speed;
    ctx.timingText = [&] { return args.timingText; };
    ctx.badTiming = [] { printLine(stderr, korvex::kBadTiming); };

    korvex::TVertexArray toolpath;
    std::size_t count = 0;
    onFile(args.gPath, [&] { count = korvex::importXG(args.gPath, ctx, toolpath); });
    printOut(korvex::vertexCountMessage(count));
    flushOut();
    if (args.dPath)
        onFile(*args.dPath, [&] { korvex::importXD(*args.dPath, ctx, toolpath); });
    if (args.project) {
        const auto& p = *args.project;
        korvex::projectToTowerPlanes(toolpath, p[0], p[1], p[2]);
    }
    onFile(args.outPath, [&] { korvex::writeCutFile(args.outPath, toolpath); });
    return 0;
}

// The one file of a command without options; anything else is a usage error.
std::string oneCutFile(std::span<const std::string_view> args, const char* usage) {
    CommandOptions options;
    options.parse(args);
    if (!options.unknown().empty() || options.files().size() != 1)
        throw UsageError{usage};
    return options.files()[0];
}

int runTotal(std::span<const std::string_view> argv) {
    const std::string path = oneCutFile(argv, "total takes one cut file");
    korvex::TVertexArray toolpath;
    double total = 0;
    onFile(path, [&] { total = korvex::readCutFile(path, toolpath); });
    printOut(korvex::totalTimeMessage(total));
    return 0;
}

struct RenderArgs {
    std::string cutPath;
    std::string outPath;
    // The view settings as texts, each the settings field's own default unless given.
    std::string scale{korvex::SettingsTexts{}.Scale};
    std::string offsetX{korvex::SettingsTexts{}.OffsetX};
    std::string offsetY{korvex::SettingsTexts{}.OffsetY};
    std::string xdOffset{korvex::SettingsTexts{}.XDOffset};
    std::string ydOffset{korvex::SettingsTexts{}.YDOffset};
    bool autoscale = false;
};

RenderArgs parseRender(std::span<const std::string_view> args) {
    RenderArgs a;
    CommandOptions options;
    const CLI::Option* out = options.value("-o", a.outPath);
    // The scale and the two offsets are what --autoscale fits.
    const std::array<const CLI::Option*, 3> view{options.value("--scale", a.scale),
                                                 options.value("--offset-x", a.offsetX),
                                                 options.value("--offset-y", a.offsetY)};
    options.value("--xd-offset", a.xdOffset);
    options.value("--yd-offset", a.ydOffset);
    options.flag("--autoscale", a.autoscale);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"render takes one cut file"};
    if (out->count() == 0)
        throw UsageError{"render needs -o OUT.png"};
    const bool explicitView =
        std::any_of(view.begin(), view.end(), [](const CLI::Option* o) { return o->count() > 0; });
    if (a.autoscale && explicitView)
        throw UsageError{"--autoscale chooses the scale and offsets itself"};
    a.cutPath = options.files()[0];
    return a;
}

void writePng(const std::string& path, const korvex::Raster& raster) {
    const QImage image = korvex::imageOf(raster);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Error("The picture could not be encoded as PNG");
    korvex::SafeFileWriter file(path);
    std::memcpy(file.reserve(static_cast<std::size_t>(png.size())), png.constData(),
                static_cast<std::size_t>(png.size()));
    file.advance(static_cast<std::size_t>(png.size()));
    file.commit();
}

int runRender(std::span<const std::string_view> argv) {
    RenderArgs args = parseRender(argv);
    korvex::TVertexArray toolpath;
    onFile(args.cutPath, [&] { korvex::readCutFile(args.cutPath, toolpath); });
    if (args.autoscale) {
        korvex::AutoScaleTexts fitted;
        // A fault lies in the extent of the whole file; an empty one has nothing to name.
        if (const auto failure = korvex::failureOf([&] {
                fitted =
                    korvex::autoScaleTexts(toolpath, korvex::kImageWidth, korvex::kImageHeight);
            }))
            throw Error(toolpath.empty() ? *failure : args.cutPath + ": " + *failure);
        args.scale = std::move(fitted.scale);
        args.offsetX = std::move(fitted.offsetX);
        args.offsetY = std::move(fitted.offsetY);
    }
    korvex::SettingsTexts texts;
    texts.Scale = args.scale;
    texts.OffsetX = args.offsetX;
    texts.OffsetY = args.offsetY;
    texts.XDOffset = args.xdOffset;
    texts.YDOffset = args.ydOffset;
    korvex::ViewSettings settings;
    korvex::applySettingsTexts(texts, settings);
    using korvex::numberText;
    printOut("Scale: " + numberText(settings.Scale) + " OffsetX: " + numberText(settings.OffsetX) +
             " OffsetY: " + numberText(settings.OffsetY) + " XDOffset: " +
             numberText(settings.XDOffset) + " YDOffset: " + numberText(settings.YDOffset));
    flushOut();
    if (!std::isfinite(settings.Scale))
        throw Error("--scale: must be a finite number, not " + numberText(settings.Scale));
    korvex::Raster raster(korvex::kImageWidth, korvex::kImageHeight);
    // A step that maps to no pixel: the file and the step, then the window's own message.
    onFile(args.cutPath, [&] {
        if (const auto failure =
                korvex::failureOf([&] { korvex::drawToolpath(raster, toolpath, settings); })) {
            const auto step = korvex::unmappedStep(toolpath, settings, raster.height());
            throw Error((step ? korvex::stepPrefix(*step) : "") + *failure);
        }
    });
    onFile(args.outPath, [&] { writePng(args.outPath, raster); });
    return 0;
}

int runSpeeds(std::span<const std::string_view> argv) {
    const std::string path = oneCutFile(argv, "speeds takes one cut file");
    korvex::TVertexArray toolpath;
    onFile(path, [&] { korvex::readCutFile(path, toolpath); });
    const korvex::SpeedProfile speeds = korvex::speedProfile(toolpath);
    // Steps whose two speeds were both computed, before any failure.
    std::string out;
    for (std::size_t i = 0; i < speeds.g.size(); ++i) {
        out += korvex::integerText(static_cast<std::int64_t>(i) + 1);
        out += ' ';
        out += korvex::numberText(speeds.d[i].y);
        out += ' ';
        out += korvex::numberText(speeds.g[i].y);
        out += '\n';
    }
    writeOut(out);
    flushOut();
    // The step after the last one both speeds were computed for is the one at fault.
    if (speeds.failure)
        throw Error(path + ": " + korvex::stepPrefix(speeds.g.size() + 1) + *speeds.failure);
    return 0;
}

struct GcodeArgs {
    std::string cutPath;
    std::string outPath;
    std::string machine = "linuxcnc";
    bool strict = false;
};

GcodeArgs parseGcode(std::span<const std::string_view> args) {
    GcodeArgs a;
    CommandOptions options;
    const CLI::Option* out = options.value("-o", a.outPath);
    options.value("--machine", a.machine);
    options.flag("--strict", a.strict);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"gcode takes one cut file"};
    if (out->count() == 0)
        throw UsageError{"gcode needs -o OUT.ngc"};
    a.cutPath = options.files()[0];
    return a;
}

// A built-in machine or a profile file, named in its errors. A text that is neither is a wrong
// argument.
korvex::MachineProfile machineFor(const std::string& nameOrPath) {
    try {
        return korvex::namedMachineProfile(nameOrPath);
    } catch (const korvex::UnknownMachineError& e) {
        throw UsageError{e.message()};
    }
}

int runGcode(std::span<const std::string_view> argv) {
    const GcodeArgs args = parseGcode(argv);
    const korvex::MachineProfile profile = machineFor(args.machine);
    korvex::TVertexArray toolpath;
    onFile(args.cutPath, [&] { korvex::readCutFile(args.cutPath, toolpath); });
    const korvex::GcodeOptions options{
        .source = args.cutPath, .strict = args.strict, .strictAcceleration = args.strict};
    // A step the machine cannot cut is the cut file's matter; a file that cannot be written is
    // the output's.
    onFile(args.cutPath, [&] { korvex::checkGcode(toolpath, profile, options); });
    // The summary is out before the program replaces the file: output that was lost leaves the
    // file as it was.
    std::optional<korvex::SafeFileWriter> file;
    korvex::GcodeSummary summary;
    onFile(args.outPath, [&] {
        file.emplace(args.outPath);
        summary = korvex::writeGcode(*file, toolpath, profile, options);
    });
    printOut(korvex::gcodeSummaryText(summary));
    flushOut();
    onFile(args.outPath, [&] { file->commit(); });
    return 0;
}

std::string builtInNamesText() {
    std::string names;
    for (const std::string& name : korvex::builtInMachineNames())
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

// Each built-in profile's name and description, the descriptions in one column.
void listMachines() {
    const std::vector<std::string> names = korvex::builtInMachineNames();
    std::size_t width = 0;
    for (const std::string& name : names)
        width = std::max(width, name.size());
    std::string out;
    for (const std::string& name : names) {
        out += name;
        out.append(width - name.size() + 2, ' ');
        out += korvex::builtInMachine(name).description;
        out += '\n';
    }
    writeOut(out);
}

int runMachines(std::span<const std::string_view> argv) {
    std::string show;
    CommandOptions options;
    const CLI::Option* shown = options.value("--show", show);
    options.parse(argv);
    options.rejectUnknown();
    if (!options.files().empty())
        throw UsageError{"machines takes no files"};
    if (shown->count() == 0) {
        listMachines();
        return 0;
    }
    if (!korvex::isBuiltInMachine(show))
        throw UsageError{"Unknown machine \"" + show + "\": the built-in machines are " +
                         builtInNamesText()};
    const std::string toml = korvex::builtInMachineToml(show);
    writeOut(toml);
    return 0;
}

struct ImportArgs {
    std::string gPath;
    std::string dPath;
    std::string outPath;
    korvex::ProfileImportOptions options;
};

// A number given on the command line, read with the number rules like every other text.
double numberOption(const CLI::Option* option, const std::string& text, double otherwise) {
    return option->count() == 0 ? otherwise : korvex::readNumber(text);
}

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

korvex::Point2 pointOption(const std::vector<std::string>& values, std::string_view name) {
    // Given more than once, the last one counts.
    return {coordinateOption(values[values.size() - 2], name),
            coordinateOption(values.back(), name)};
}

ImportArgs parseImport(std::span<const std::string_view> args) {
    ImportArgs a;
    std::string chordG, chordD, tolerance, minStep, corner, speed, timing = "XG", units;
    std::vector<std::string> pins, nearG, nearD, start;
    CommandOptions options;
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
    options.repeated("--pin", 4, pins);
    options.repeated("--near-g", 2, nearG);
    options.repeated("--near-d", 2, nearD);
    options.repeated("--start", 2, start);
    options.parse(args);
    options.rejectUnknown();
    // CLI11 takes a repeated option's values as they come; a short group is ours to refuse.
    if (pins.size() % 4 != 0)
        throw UsageError{"--pin needs four values"};
    if (nearG.size() % 2 != 0)
        throw UsageError{"--near-g needs two values"};
    if (nearD.size() % 2 != 0)
        throw UsageError{"--near-d needs two values"};
    if (start.size() % 2 != 0)
        throw UsageError{"--start needs two values"};
    if (options.files().empty() || options.files().size() > 2)
        throw UsageError{"import takes one or two profile files"};
    if (out->count() == 0)
        throw UsageError{"import needs -o OUT.cut"};
    if (unitsGiven->count() > 0) {
        const auto unit = korvex::drawingUnitOf(units);
        if (!unit)
            throw UsageError{std::string("--units takes ") + korvex::kDrawingUnitChoices};
        a.options.units = *unit;
    }
    if (timing == "XG")
        a.options.timing = korvex::StepTiming::G;
    else if (timing == "XD")
        a.options.timing = korvex::StepTiming::D;
    else if (timing == "faster")
        a.options.timing = korvex::StepTiming::Faster;
    else
        throw UsageError{"--timing takes XG, XD or faster"};
    a.gPath = options.files()[0];
    if (options.files().size() == 2)
        a.dPath = options.files()[1];
    korvex::ProfileImportOptions& o = a.options;
    using korvex::ImportNumber;
    o.chordG = importOption(chordGiven, chordG, 0, ImportNumber::Chord);
    o.chordD = importOption(chordDGiven, chordD, 0, ImportNumber::Chord);
    o.tolerance = importOption(toleranceGiven, tolerance, o.tolerance, ImportNumber::Tolerance);
    o.minStep = importOption(minStepGiven, minStep, o.minStep, ImportNumber::MinStep);
    o.cornerDegrees = importOption(cornerGiven, corner, o.cornerDegrees, ImportNumber::Corner);
    o.speed = importOption(speedGiven, speed, o.speed, ImportNumber::Speed);
    for (std::size_t i = 0; i + 4 <= pins.size(); i += 4)
        o.pins.push_back(
            {{coordinateOption(pins[i], "--pin"), coordinateOption(pins[i + 1], "--pin")},
             {coordinateOption(pins[i + 2], "--pin"), coordinateOption(pins[i + 3], "--pin")}});
    if (!nearG.empty())
        o.nearG = pointOption(nearG, "--near-g");
    if (!nearD.empty())
        o.nearD = pointOption(nearD, "--near-d");
    if (!start.empty())
        o.start = pointOption(start, "--start");
    return a;
}

int runImport(std::span<const std::string_view> argv) {
    const ImportArgs args = parseImport(argv);
    // The import names the file at fault itself: with two inputs, only it knows which.
    const korvex::ProfileImport result =
        korvex::importProfiles(args.gPath, args.dPath, args.options);
    printOut(korvex::profileImportReport(result, chooseUnitByOption));
    flushOut();
    onFile(args.outPath, [&] { korvex::writeCutFile(args.outPath, result.toolpath); });
    return 0;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// OUT.ngc as OUT-left.ngc: the side's name before the extension.
std::string sideOutput(const std::string& path, std::string_view side) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const std::size_t at =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
    return path.substr(0, at) + "-" + std::string(side) + path.substr(at);
}

int runJob(std::span<const std::string_view> argv) {
    std::string outPath, starter;
    bool strict = false, eachSide = false;
    CommandOptions options;
    const CLI::Option* out = options.value("-o", outPath);
    const CLI::Option* fresh = options.value("--new", starter);
    options.flag("--strict", strict);
    options.flag("--each-side", eachSide);
    options.parse(argv);
    options.rejectUnknown();
    if (fresh->count() > 0) {
        if (!options.files().empty() || out->count() > 0)
            throw UsageError{"job --new writes a starting job to standard output and takes "
                             "no files"};
        if (starter != "wing" && starter != "shape")
            throw UsageError{"job --new takes wing or shape, not " + starter};
        writeOut(korvex::starterJobToml(starter));
        return 0;
    }
    if (options.files().size() != 1)
        throw UsageError{"job takes one job file"};
    if (out->count() == 0)
        throw UsageError{"job needs -o OUT.cut or -o OUT.ngc"};
    const bool cut = endsWith(outPath, ".cut");
    const bool gcode =
        std::any_of(std::begin(kGcodeExtensions), std::end(kGcodeExtensions),
                    [&](std::string_view extension) { return endsWith(outPath, extension); });
    if (!cut && !gcode)
        throw UsageError{"job writes a cut file (.cut) or G-code (.ngc, .nc, .gcode, .tap), not " +
                         outPath};
    const std::string& jobPath = options.files()[0];
    const korvex::Job read = korvex::readJob(jobPath);

    struct Program {
        std::string path;
        korvex::Job job;
        korvex::JobPlan plan;
    };
    std::vector<Program> programs;
    if (eachSide) {
        for (const auto& [side, name] :
             {std::pair{korvex::Side::Left, "left"}, std::pair{korvex::Side::Right, "right"}}) {
            korvex::Job job = korvex::sideOfJob(read, side);
            try {
                korvex::JobPlan plan = korvex::planJob(job);
                programs.push_back({sideOutput(outPath, name), std::move(job), std::move(plan)});
            } catch (korvex::Error& e) {
                e.withPlace(
                    {.side = name == std::string_view("left") ? "Left side" : "Right side"});
                throw;
            }
        }
    } else {
        korvex::JobPlan plan = korvex::planJob(read);
        programs.push_back({outPath, read, std::move(plan)});
    }
    // Every program's matter, as the plan's own checks, whatever the output: refused before
    // anything is printed or written.
    const korvex::GcodeOptions gcodeOptions{
        .source = jobPath, .strict = true, .strictAcceleration = strict};
    for (const Program& p : programs)
        korvex::checkGcode(p.plan.toolpath, p.plan.machine, gcodeOptions);
    // The two sides are saved all or none: both are written in full before either replaces its
    // file, and an error before that leaves both files as they were.
    std::vector<std::unique_ptr<korvex::SafeFileWriter>> files;
    for (const Program& p : programs) {
        if (eachSide)
            printOut(p.path + ":");
        printOut(korvex::jobSummaryText(p.job, p.plan, chooseUnitByOption));
        flushOut();
        korvex::GcodeSummary summary;
        onFile(p.path, [&] {
            auto& file = *files.emplace_back(std::make_unique<korvex::SafeFileWriter>(p.path));
            if (cut)
                korvex::writeCutFile(file, p.plan.toolpath);
            else
                summary = korvex::writeGcode(file, p.plan.toolpath, p.plan.machine, gcodeOptions);
        });
        if (!cut)
            printOut(korvex::gcodeSummaryText(summary));
    }
    for (std::size_t i = 0; i < programs.size(); ++i)
        onFile(programs[i].path, [&] { files[i]->commit(); });
    return 0;
}

struct Render3dArgs {
    std::string inPath;
    std::string outPath;
    korvex::Camera camera = korvex::standardView(korvex::StandardView::Iso);
    int width = korvex::kImageWidth;
    int height = korvex::kImageHeight;
    std::optional<double> gTower;
    std::optional<korvex::Side> side;
};

// The largest side render3d draws: a picture of 16384 x 16384 is already a gigabyte.
constexpr int kMaxPictureSide = 16384;

// "WxH", both whole numbers from 1 to kMaxPictureSide.
std::optional<std::pair<int, int>> pictureSize(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    auto side = [](std::string_view part) -> std::optional<int> {
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 1 ||
            value > kMaxPictureSide)
            return std::nullopt;
        return value;
    };
    const auto w = side(text.substr(0, x)), h = side(text.substr(x + 1));
    if (!w || !h)
        return std::nullopt;
    return std::pair{*w, *h};
}

Render3dArgs parseRender3d(std::span<const std::string_view> args) {
    Render3dArgs a;
    std::string view = "iso", azimuth, elevation, size, gTower, side;
    bool perspective = false;
    CommandOptions options;
    const CLI::Option* out = options.value("-o", a.outPath);
    options.value("--view", view);
    const CLI::Option* azimuthGiven = options.value("--azimuth", azimuth);
    const CLI::Option* elevationGiven = options.value("--elevation", elevation);
    const CLI::Option* sizeGiven = options.value("--size", size);
    const CLI::Option* gTowerGiven = options.value("--g-tower", gTower);
    const CLI::Option* sideGiven = options.value("--side", side);
    options.flag("--perspective", perspective);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"render3d takes one cut file or job file"};
    if (out->count() == 0)
        throw UsageError{"render3d needs -o OUT.png"};
    const auto standard = korvex::standardViewNamed(view);
    if (!standard)
        throw UsageError{"--view takes front, top, side or iso, not " + view};
    if (sizeGiven->count() > 0) {
        const auto wh = pictureSize(size);
        if (!wh)
            throw UsageError{"--size takes WxH, each from 1 to 16384 pixels, not " + size};
        a.width = wh->first;
        a.height = wh->second;
    }
    a.inPath = options.files()[0];
    a.camera = korvex::standardView(*standard);
    a.camera.azimuth = numberOption(azimuthGiven, azimuth, a.camera.azimuth);
    a.camera.elevation = numberOption(elevationGiven, elevation, a.camera.elevation);
    if (perspective)
        a.camera.projection = korvex::Projection::Perspective;
    if (gTowerGiven->count() > 0)
        a.gTower = korvex::readNumber(gTower);
    if (sideGiven->count() > 0) {
        if (side != "left" && side != "right")
            throw UsageError{"--side takes left or right, not " + side};
        a.side = side == "left" ? korvex::Side::Left : korvex::Side::Right;
    }
    return a;
}

int runRender3d(std::span<const std::string_view> argv) {
    const Render3dArgs args = parseRender3d(argv);
    korvex::Scene3 scene;
    if (endsWith(args.inPath, ".toml")) {
        if (args.gTower)
            throw UsageError{"--g-tower is for a cut file: a job has its own towers"};
        korvex::Job job = korvex::readJob(args.inPath);
        if (args.side)
            job = korvex::sideOfJob(job, *args.side);
        scene = korvex::jobScene(job.setup, korvex::planJob(job));
    } else {
        if (args.side)
            throw UsageError{"--side is for a job: a cut file is one program"};
        korvex::TVertexArray toolpath;
        onFile(args.inPath, [&] { korvex::readCutFile(args.inPath, toolpath); });
        scene = korvex::toolpathScene(toolpath, args.gTower.value_or(korvex::JobSetup{}.gTower));
    }
    korvex::Raster raster(args.width, args.height);
    korvex::drawScene(raster, scene, args.camera);
    onFile(args.outPath, [&] { writePng(args.outPath, raster); });
    return 0;
}

// ---------------------------------------------------------------- send

struct SendArgs {
    std::string programPath;
    std::string port;
    std::string machine = "grbl-mega-5x";
    std::optional<int> baud;
};

SendArgs parseSend(std::span<const std::string_view> args) {
    SendArgs a;
    std::string baud;
    CommandOptions options;
    const CLI::Option* port = options.value("--port", a.port);
    const CLI::Option* baudGiven = options.value("--baud", baud);
    options.value("--machine", a.machine);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"send takes one G-code program"};
    if (port->count() == 0)
        throw UsageError{"send needs --port DEV"};
    if (baudGiven->count() > 0) {
        int value = 0;
        const auto [end, ec] = std::from_chars(baud.data(), baud.data() + baud.size(), value);
        if (baud.empty() || ec != std::errc() || end != baud.data() + baud.size() || value < 1)
            throw UsageError{"--baud takes a whole number of bits per second, not " + baud};
        a.baud = value;
    }
    a.programPath = options.files()[0];
    return a;
}

// Set by SIGINT and SIGTERM; the streaming loop stops the wire when it sees it.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int signal) {
    stopSignal.store(signal);
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// "M:SS" of whole seconds.
std::string minutesText(double seconds) {
    const auto whole = static_cast<std::int64_t>(std::max(0.0, seconds) + 0.5);
    const std::int64_t s = whole % 60;
    return korvex::integerText(whole / 60) + ":" + (s < 10 ? "0" : "") + korvex::integerText(s);
}

// The streaming loop between a serial port and the engine, with its reports on standard error.
class Sender {
  public:
    Sender(korvex::cli::SerialPort& port, korvex::StreamEngine& engine)
        : port_(port), engine_(engine), start_(Clock::now()), terminal_(isatty(2) != 0) {}

    double now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    // Lost or not: a controller that stopped answering may still take the engine's last
    // feed hold and reset.
    void write(const std::string& bytes) {
        if (bytes.empty() || portGone_)
            return;
        try {
            port_.write(bytes);
        } catch (const korvex::cli::PortGoneError&) {
            lost();
        }
    }

    // One turn: what has arrived, the passing of time, what to send in answer.
    void step() {
        if (engine_.phase() != korvex::StreamPhase::Lost) {
            std::string out;
            try {
                // The engine tells which of the bytes are the controller's answers.
                if (port_.wait(20))
                    if (const std::string bytes = port_.read(); !bytes.empty())
                        out += engine_.received(bytes, now());
            } catch (const korvex::cli::PortGoneError&) {
                lost();
            }
            out += engine_.tick(now());
            write(out);
        } else {
            // Nothing more to hear; the loop only waits for its own limits.
            ::usleep(20000);
        }
        for (const std::string& m : engine_.takeMessages())
            print("controller: " + korvex::cli::terminalSafe(m));
    }

    // Runs turns until `done` or `limit` seconds from now; false at the limit.
    template <class Done> bool runUntil(Done&& done, double limit) {
        const double until = now() + limit;
        while (!done()) {
            if (now() >= until)
                return false;
            step();
            if (streaming_)
                showProgress(false);
        }
        return true;
    }

    void startedStreaming() { streaming_ = true; }

    // The progress line: in place on a terminal, five times a second at most; otherwise as a
    // line of its own every five seconds. `last` prints it whatever the time, and ends it.
    void showProgress(bool last) {
        const double t = now();
        const double interval = terminal_ ? 0.2 : 5;
        if (!last && t - lastProgress_ < interval)
            return;
        lastProgress_ = t;
        const korvex::StreamProgress p = engine_.progress(t);
        const auto total = static_cast<std::int64_t>(p.total);
        const std::int64_t percent =
            total == 0 ? 0 : static_cast<std::int64_t>(p.acknowledged) * 100 / total;
        std::string line = "Sent " + korvex::integerText(static_cast<std::int64_t>(p.sent)) + "/" +
                           korvex::integerText(total) + ", acknowledged " +
                           korvex::integerText(static_cast<std::int64_t>(p.acknowledged)) + "/" +
                           korvex::integerText(total) + " (" + korvex::integerText(percent) +
                           " %), elapsed " + minutesText(p.elapsed) + ", remaining " +
                           minutesText(p.remaining);
        if (terminal_) {
            const std::size_t width = line.size();
            if (line.size() < shownWidth_)
                line.append(shownWidth_ - line.size(), ' ');
            std::string text = "\r" + line + (last ? "\n" : "");
            std::fwrite(text.data(), 1, text.size(), stderr);
            shownWidth_ = last ? 0 : width;
        } else {
            printLine(stderr, line);
        }
        std::fflush(stderr);
    }

    // A line of its own on standard error, clearing a progress line shown in place.
    void print(const std::string& text) {
        if (terminal_ && shownWidth_ > 0) {
            const std::string blank = "\r" + std::string(shownWidth_, ' ') + "\r";
            std::fwrite(blank.data(), 1, blank.size(), stderr);
            shownWidth_ = 0;
            lastProgress_ = -1e300;
        }
        printLine(stderr, text);
        std::fflush(stderr);
    }

  private:
    using Clock = std::chrono::steady_clock;

    void lost() {
        portGone_ = true;
        engine_.portLost(now());
    }

    korvex::cli::SerialPort& port_;
    korvex::StreamEngine& engine_;
    Clock::time_point start_;
    bool terminal_;
    bool streaming_ = false;
    bool portGone_ = false;
    double lastProgress_ = -1e300;
    std::size_t shownWidth_ = 0;
};

// The longest wait for the controller's first answers, a little over the engine's own limit.
constexpr double kReadyWait = 12;
// The longest a stop may take: feed hold, reset and heat off, each with its own limit.
constexpr double kStopWait = 15;

std::string signalName(int signal) {
    return signal == SIGINT ? "Ctrl+C" : "SIGTERM";
}

int runSend(std::span<const std::string_view> argv) {
    const SendArgs args = parseSend(argv);
    const korvex::MachineProfile profile = machineFor(args.machine);
    korvex::StreamEngine engine(profile);
    // A program the controller cannot take is refused before anything reaches it.
    std::vector<korvex::ProgramLine> lines = korvex::readProgramLines(args.programPath, profile);
    korvex::cli::SerialPort port(args.port,
                                 args.baud.value_or(static_cast<int>(profile.stream.baud)));
    catchStopSignals();
    Sender sender(port, engine);
    using korvex::StreamPhase;

    sender.write(engine.open(sender.now()));
    // Ready and idle, or at least answering: an alarm is for send() to refuse.
    sender.runUntil(
        [&] {
            return stopSignal.load() != 0 || engine.idle() || engine.phase() == StreamPhase::Lost ||
                   (engine.phase() == StreamPhase::Ready &&
                    engine.status().state.starts_with("Alarm"));
        },
        kReadyWait);
    if (const int signal = stopSignal.load())
        throw Error("stopped by " + signalName(signal) + " before the program started");
    if (engine.phase() == StreamPhase::Lost)
        throw Error(engine.failure().value_or("The controller is lost"));
    const std::vector<korvex::ProgramLine> sent = lines;
    sender.write(engine.send(std::move(lines), sender.now()));
    sender.startedStreaming();

    auto ended = [&] {
        return engine.phase() == StreamPhase::Lost ||
               (engine.outcome() != korvex::StreamOutcome::None &&
                engine.phase() == StreamPhase::Ready);
    };
    int signal = 0;
    bool stopConfirmed = true;
    sender.runUntil([&] { return ended() || (signal = stopSignal.load()) != 0; }, 1e300);
    if (signal != 0 && !ended()) {
        // The line the wire was on: the first one not yet acknowledged.
        const std::size_t at = engine.progress(sender.now()).acknowledged;
        sender.write(engine.stop(sender.now()));
        stopConfirmed = sender.runUntil(ended, kStopWait);
        // The report of where the wire came to rest follows the stop's end.
        sender.runUntil([] { return false; }, 0.3);
        sender.showProgress(true);
        if (engine.phase() == StreamPhase::Lost) {
            sender.print(engine.failure().value_or("The controller is lost"));
        } else {
            const korvex::ControllerStatus& s = engine.status();
            std::string where = "The wire stopped at";
            for (std::size_t i = 0; i < 4; ++i)
                where += " " + std::string(1, profile.axes[i]) + " " +
                         korvex::fixedText(s.machine[i], profile.decimals);
            sender.print(where + " (machine positions)");
        }
        sender.print(engine.heatMayBeOn() || !stopConfirmed
                         ? "The heat may still be on: turn it off at the machine"
                         : "The heat is off");
        // A failure that had begun stopping the wire before the signal is the reason.
        if (engine.outcome() == korvex::StreamOutcome::Failed && engine.failure())
            throw Error(*engine.failure());
        const korvex::ProgramLine& line = sent[std::min(at, sent.size() - 1)];
        throw Error("stopped by " + signalName(signal) + " at line " +
                    korvex::integerText(static_cast<std::int64_t>(line.number)) + " (" + line.text +
                    ")");
    }
    sender.showProgress(true);
    if (engine.outcome() == korvex::StreamOutcome::Finished && engine.phase() == StreamPhase::Ready)
        return 0;
    throw Error(engine.failure().value_or("The program did not finish"));
}

struct Command {
    std::string_view name;
    std::function<int(std::span<const std::string_view>)> run;
};

int dispatch(std::span<const std::string_view> args) {
    static const Command commands[] = {{"convert", runConvert},   {"total", runTotal},
                                       {"render", runRender},     {"render3d", runRender3d},
                                       {"speeds", runSpeeds},     {"gcode", runGcode},
                                       {"machines", runMachines}, {"import", runImport},
                                       {"job", runJob},           {"send", runSend}};
    if (args.empty())
        throw UsageError{"no command given"};
    if (args[0] == "--help" || args[0] == "-h") {
        writeOut(kUsage);
        return 0;
    }
    if (args[0] == "--version") {
        printOut("korvex-cli " KORVEX_VERSION);
        return 0;
    }
    for (const Command& c : commands) {
        if (args[0] == c.name)
            return c.run(args.subspan(1));
    }
    throw UsageError{"unknown command " + std::string(args[0])};
}

} // namespace

int main(int argc, char** argv) {
    korvex::thousandsSeparator(); // the regional separator is fixed at start
    // Past the file-size limit (ulimit -f) a write fails with EFBIG and is reported, on standard
    // output as on a saved file, instead of the process dying silently.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    int status = 0;
    try {
        // The window's capture: no standard exception may end the program unreported.
        const auto failure = korvex::detailedFailureOf([&] {
            status = dispatch(args);
            closeOut();
        });
        if (failure) {
            printError(*failure);
            return 1;
        }
        return status;
    } catch (const UsageError& e) {
        printError(e.what);
        std::fputs(kUsage, stderr);
        return 2;
    }
}
