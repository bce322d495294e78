// korvex-cli's commands as data: the usage, each command's help, the option parsers' checks and
// the shell completions all come from this one table.
#include "cli/command_table.h"

#include <stdexcept>

namespace korvex::cli {

namespace {

// What files each argument is, by extension.
constexpr std::string_view kCutFiles[] = {"cut"};
// Extensions are written without their dot. These arrays live at namespace scope because the
// table's spans point into them and copy nothing.
constexpr std::string_view kDrawings[] = {"dxf"};
constexpr std::string_view kProfiles[] = {"dxf", "dat"};
constexpr std::string_view kJobs[] = {"toml"};
// A command that takes two kinds of file needs one array holding both, since a ValueCompletion
// carries a single span of words.
constexpr std::string_view kCutOrJob[] = {"cut", "toml"};
// The program extensions are spelled out here beside "cut" instead of coming from
// kGcodeExtensions, so one added there has to be added here as well.
constexpr std::string_view kCutOrGcode[] = {"cut", "ngc", "nc", "gcode", "tap"};
constexpr std::string_view kPictures[] = {"png"};
constexpr std::string_view kMeasurements[] = {"csv"};

// The texts the commands accept, as their parsers read them.
constexpr std::string_view kTimings[] = {"XG", "XD"};
// Kept apart from kTimings because convert's help does not list "faster": there it would be one of
// the other texts that report BAD TIMING.
constexpr std::string_view kImportTimings[] = {"XG", "XD", "faster"};
constexpr std::string_view kViews[] = {"front", "top", "side", "iso"};
constexpr std::string_view kSides[] = {"left", "right"};
// The same words stand in the `values` text of --units and in import's synopsis. Nothing compares
// the three, so a new unit has to be written in each.
constexpr std::string_view kUnits[] = {"mm", "cm", "m", "in", "ft", "drawing"};
constexpr std::string_view kJobKinds[] = {"wing", "shape"};

// The span is stored as it is, so `extensions` must outlive the table: pass a namespace-scope
// array, never a temporary. Being constexpr, these helpers let the whole table be built at compile
// time, and code that reads it early does not depend on initialization order.
constexpr ValueCompletion files(std::span<const std::string_view> extensions) {
    return {Completes::Files, extensions};
}
// For a value that is a path but has no typical extension, such as the device given to --port.
constexpr ValueCompletion anyFile() {
    return {Completes::Files, {}};
}
// `words` are what gets offered, not a check: convert's --timing offers XG and XD while its help
// describes what any other text does.
constexpr ValueCompletion choice(std::span<const std::string_view> words) {
    return {Completes::Choice, words};
}
// No words are carried here; the kind alone says that machine names and profile files are wanted,
// so the table need not change when a built-in machine is added.
constexpr ValueCompletion machine() {
    return {Completes::Machine, {}};
}

// An entry without a label, like -o here, gets no row in the help but is still found by
// findOption(). The spaces in `values` matter: valueCount() reads "XD_POS XG_POS AXIS_POS" as
// three values. Defaults named in a help text are words only, as OptionEntry has no field for
// them, so a changed default must be changed here too.
constexpr OptionEntry kConvertOptions[] = {
    {.name = "-o", .values = "OUT.cut", .completes = files(kCutFiles)},
    {.name = "--speed",
     .values = "TEXT",
     .label = "--speed TEXT",
     .help = "cutting speed in drawing units per second (default 2)"},
    {.name = "--timing",
     .values = "TEXT",
     .completes = choice(kTimings),
     .label = "--timing TEXT",
     .help = "timing reference: XG or XD (default XG); any other text\n"
             "reports BAD TIMING for every point and leaves times as they are"},
    {.name = "--project",
     .values = "XD_POS XG_POS AXIS_POS",
     .label = "--project",
     .help = "XD position, XG position and XG axis position"},
};
// The text's own line breaks are kept and sectionsText() indents what follows them, so the lines
// are written here without leading spaces.
constexpr HelpSection kConvertHelp[] = {
    {"convert",
     "builds a toolpath from the G profile (and the D profile), optionally projects it\n"
     "onto the tower planes, and saves it as a cut file.",
     kConvertOptions}};
// The two literals have no comma between them and form one element: a single way of calling the
// command, spread over two lines by the '\n' inside it. The continuation's leading spaces are part
// of the text, because synopsisText() adds no indentation.
constexpr std::string_view kConvertSynopsis[] = {
    "  korvex-cli convert G.dxf [D.dxf] -o OUT.cut [--speed TEXT] [--timing TEXT]\n"
    "                     [--project XD_POS XG_POS AXIS_POS]"};

// The empty last member means no options, so this section prints its head and text and no rows.
constexpr HelpSection kTotalHelp[] = {{"total", "prints the total time of a cut file.", {}}};
constexpr std::string_view kTotalSynopsis[] = {"  korvex-cli total FILE.cut"};

// None of these has a label, so render's help shows no option rows and its section text has to
// explain them. --autoscale has no `values` either, which makes it a flag that takes nothing.
constexpr OptionEntry kRenderOptions[] = {
    {.name = "-o", .values = "OUT.png", .completes = files(kPictures)},
    {.name = "--scale", .values = "TEXT"},
    {.name = "--offset-x", .values = "TEXT"},
    {.name = "--offset-y", .values = "TEXT"},
    {.name = "--xd-offset", .values = "TEXT"},
    {.name = "--yd-offset", .values = "TEXT"},
    {.name = "--autoscale"},
};
constexpr HelpSection kRenderHelp[] = {
    {"render",
     "draws a cut file as Draw shows it (1041 x 705) into a PNG file, with the view\n"
     "settings given (as texts, like the settings edits) or fitted by --autoscale,\n"
     "and prints the settings it applied.",
     kRenderOptions}};
constexpr std::string_view kRenderSynopsis[] = {
    "  korvex-cli render FILE.cut -o OUT.png [--scale TEXT] [--offset-x TEXT] [--offset-y TEXT]\n"
    "                    [--xd-offset TEXT] [--yd-offset TEXT] [--autoscale]"};

// Shared by --azimuth and --elevation. Only the first has a label, so the text is printed once,
// while a lookup of either option finds it.
constexpr std::string_view kCameraHelp = "the camera's direction in degrees, over the view's";
// Alternatives are parted by '|' and not by spaces, so "front|top|side|iso" counts as one value.
// The label "--azimuth/--elevation" has 21 characters, more than kLabelWidth, so its text starts
// at column 34 instead of 27.
constexpr OptionEntry kRender3dOptions[] = {
    {.name = "-o", .values = "OUT.png", .completes = files(kPictures)},
    {.name = "--view",
     .values = "front|top|side|iso",
     .completes = choice(kViews),
     .label = "--view",
     .help = "front (along the wire from G, as render shows it), top,\n"
             "side (across the wire, G left) or iso (default iso)"},
    {.name = "--azimuth", .values = "DEG", .label = "--azimuth/--elevation", .help = kCameraHelp},
    {.name = "--elevation", .values = "DEG", .help = kCameraHelp},
    {.name = "--size",
     .values = "WxH",
     .label = "--size",
     .help = "the picture's size in pixels (default 1041x705)"},
    {.name = "--g-tower",
     .values = "POS",
     .label = "--g-tower",
     .help = "a cut file's G tower plane position (default 1175); a job\n"
             "has its own"},
    {.name = "--side",
     .values = "left|right",
     .completes = choice(kSides),
     .label = "--side",
     .help = "a job's left or right program, as job --each-side writes\n"
             "it, instead of the whole job"},
    {.name = "--perspective",
     .label = "--perspective",
     .help = "a perspective picture instead of a parallel one"},
};
constexpr HelpSection kRender3dHelp[] = {
    {"render3d",
     "draws a cut file or a planned job in 3D into a PNG file: the tower paths (G\n"
     "green, D black), the wire's ribbon between them, the tower planes and, for a\n"
     "job, the block and each part's faces; far lines fainter.",
     kRender3dOptions}};
// The options shown here are typed by hand and not derived from kRender3dOptions; an option added
// to one has to be added to the other.
constexpr std::string_view kRender3dSynopsis[] = {
    "  korvex-cli render3d FILE.cut|JOB.toml -o OUT.png [--view front|top|side|iso]\n"
    "                    [--azimuth DEG] [--elevation DEG] [--size WxH] [--g-tower POS]\n"
    "                    [--side left|right] [--perspective]"};

constexpr HelpSection kSpeedsHelp[] = {
    {"speeds", "prints, for every step from 1 on, its index, the D speed and the G speed.", {}}};
constexpr std::string_view kSpeedsSynopsis[] = {"  korvex-cli speeds FILE.cut"};

// Used by both gcode and inspect, so an edit changes two rows. calibrate and send carry texts of
// their own because they name a different default machine.
constexpr std::string_view kLinuxcncMachineHelp =
    "a built-in machine (default linuxcnc) or a profile file";
constexpr OptionEntry kGcodeOptions[] = {
    {.name = "-o", .values = "OUT.ngc", .completes = files(kGcodeExtensions)},
    {.name = "--machine",
     .values = "NAME|FILE.toml",
     .completes = machine(),
     .label = "--machine",
     .help = kLinuxcncMachineHelp},
    {.name = "--join",
     .values = "MM",
     .label = "--join",
     .help = "join consecutive steps into straight moves that stay within\n"
             "this distance of every step left out, at both towers, where\n"
             "the steps come faster than the controller reads them"},
    {.name = "--strict",
     .label = "--strict",
     .help = "refuse a step faster than a tower may move instead of\n"
             "slowing it down, a step too short for the machine's\n"
             "acceleration instead of counting it, and steps faster than\n"
             "the controller reads instead of reporting the worst run"},
};
constexpr HelpSection kGcodeHelp[] = {
    {"gcode",
     "writes a cut file as a G-code program for a machine and prints what the export\n"
     "did to the timing.",
     kGcodeOptions}};
constexpr std::string_view kGcodeSynopsis[] = {
    "  korvex-cli gcode FILE.cut -o OUT.ngc [--machine NAME|FILE.toml] [--join MM] [--strict]"};

// --for has no label and is explained in the --gcode row. --block takes four values each time and
// may be given again, one block for each use.
constexpr OptionEntry kInspectOptions[] = {
    {.name = "--machine",
     .values = "NAME|FILE.toml",
     .completes = machine(),
     .label = "--machine",
     .help = kLinuxcncMachineHelp},
    {.name = "-o",
     .values = "OUT.cut",
     .completes = files(kCutFiles),
     .label = "-o OUT.cut",
     .help = "also save the program's toolpath as a cut file"},
    {.name = "--gcode",
     .values = "OUT.ngc",
     .completes = files(kGcodeExtensions),
     .label = "--gcode",
     .help = "also write the program again, with its own times and heat,\n"
             "for the machine --for names (default: --machine's)"},
    {.name = "--for", .values = "NAME|FILE.toml", .completes = machine()},
    {.name = "--block",
     .values = "X0 X1 Y0 Y1",
     .repeatable = true,
     .label = "--block",
     .help = "the foam block, x from X0 to X1 and y from Y0 to Y1 at both\n"
             "towers: moves with the heat off inside it are reported"},
    {.name = "--job",
     .values = "JOB.toml",
     .completes = files(kJobs),
     .label = "--job JOB.toml",
     .help = "the block of a job, judged where the wire crosses its faces"},
};
constexpr HelpSection kInspectHelp[] = {
    {"inspect",
     "reads a G-code program (from Korvex or any other tool) as the machine runs it\n"
     "and reports its moves, times, heat, tower speeds and travel, and the steps the\n"
     "machine cannot keep, each by its program line; a code it cannot run is refused.",
     kInspectOptions}};
constexpr std::string_view kInspectSynopsis[] = {
    "  korvex-cli inspect PROGRAM --machine NAME|FILE.toml [-o OUT.cut]\n"
    "                    [--gcode OUT.ngc [--for NAME|FILE.toml]]\n"
    "                    [--block X0 X1 Y0 Y1 | --job JOB.toml]"};

// MachineName and not machine(), because --show prints a built-in profile and a profile file is no
// answer to it. The option has no label: the section's text describes it.
constexpr OptionEntry kMachinesOptions[] = {
    {.name = "--show", .values = "NAME", .completes = {Completes::MachineName, {}}},
};
constexpr HelpSection kMachinesHelp[] = {
    {"machines",
     "lists the built-in machines; --show NAME prints one's profile, to copy and\n"
     "edit into a profile file of your own.",
     kMachinesOptions}};
constexpr std::string_view kMachinesSynopsis[] = {"  korvex-cli machines [--show NAME]"};

// Covers --chord-g and --chord-d in the single row labelled "--chord-g/-d".
constexpr std::string_view kChordHelp = "scale an airfoil to this chord (D: default the G chord)";
// Covers --near-g and --near-d in the same way, under "--near-g/-d".
constexpr std::string_view kNearHelp =
    "of several outlines in a drawing, the one nearest this point";
// `repeatable` and the value count work together: each --pin takes four values and two of them
// keep eight, while each --near-g, --near-d or --start takes two. Where `repeatable` is left out
// it is false, so a second --speed replaces the first.
constexpr OptionEntry kImportOptions[] = {
    {.name = "-o", .values = "OUT.cut", .completes = files(kCutFiles)},
    {.name = "--chord-g", .values = "MM", .label = "--chord-g/-d", .help = kChordHelp},
    {.name = "--chord-d", .values = "MM", .help = kChordHelp},
    {.name = "--tolerance",
     .values = "MM",
     .label = "--tolerance",
     .help = "largest distance of a flattened curve from the drawing (0.01)"},
    {.name = "--min-step",
     .values = "MM",
     .label = "--min-step",
     .help = "a vertex of one profile closer than this to one of the other's\n"
             "is paired with it, so that no step is shorter (0.2)"},
    {.name = "--corner",
     .values = "DEGREES",
     .label = "--corner",
     .help = "a turn sharper than this many degrees is a corner (30)"},
    {.name = "--pin",
     .values = "XG YG XD YD",
     .repeatable = true,
     .label = "--pin",
     .help = "a G point and a D point that must arrive together"},
    {.name = "--speed",
     .values = "S",
     .label = "--speed",
     .help = "cutting speed in drawing units per second (2)"},
    {.name = "--timing",
     .values = "XG|XD|faster",
     .completes = choice(kImportTimings),
     .label = "--timing",
     .help = "the end the speed is measured at: XG, XD or faster (XG)"},
    {.name = "--layer",
     .values = "NAME",
     .label = "--layer",
     .help = "read only this layer of a drawing"},
    {.name = "--units",
     .values = "mm|cm|m|in|ft|drawing",
     .completes = choice(kUnits),
     .label = "--units",
     .help = "the unit of a drawing's numbers, over its header's $INSUNITS\n"
             "(drawing: the numbers as millimetres)"},
    {.name = "--near-g",
     .values = "X Y",
     .repeatable = true,
     .label = "--near-g/-d",
     .help = kNearHelp},
    {.name = "--near-d", .values = "X Y", .repeatable = true, .help = kNearHelp},
    {.name = "--start",
     .values = "X Y",
     .repeatable = true,
     .label = "--start",
     .help = "an outline that is no airfoil starts at its point nearest this\n"
             "(default: its rightmost point)"},
};
// The head repeats the command's name by hand; sectionsText() prints the head and does not look at
// CommandEntry::name.
constexpr HelpSection kImportHelp[] = {
    {"import",
     "reads two profiles (DXF text of any release, or airfoil .dat in Selig or\n"
     "Lednicer form; without D_FILE, D is a copy of G), pairs them so that their\n"
     "corners, leading and trailing edges and pinned points arrive together, and saves\n"
     "the toolpath as a cut file.",
     kImportOptions}};
constexpr std::string_view kImportSynopsis[] = {
    "  korvex-cli import G_FILE [D_FILE] -o OUT.cut [--chord-g MM] [--chord-d MM]\n"
    "                    [--tolerance MM] [--min-step MM] [--corner DEGREES]\n"
    "                    [--pin XG YG XD YD]... [--speed S] [--timing XG|XD|faster]\n"
    "                    [--layer NAME] [--units mm|cm|m|in|ft|drawing]\n"
    "                    [--near-g X Y] [--near-d X Y] [--start X Y]"};

// A label is display text and may differ from `values`: --new shows "--new KIND" in its row while
// its value is named "wing|shape". The value count comes from `values` alone.
constexpr OptionEntry kJobOptions[] = {
    {.name = "-o", .values = "OUT.cut|OUT.ngc", .completes = files(kCutOrGcode)},
    {.name = "--each-side",
     .label = "--each-side",
     .help = "two programs, OUT-left and OUT-right: the job with its panels'\n"
             "left halves, and its mirror image, the towers exchanged; a\n"
             "job whose block holds one side at a time gets them unasked"},
    {.name = "--new",
     .values = "wing|shape",
     .completes = choice(kJobKinds),
     .label = "--new KIND",
     .help = "print a commented starting job: wing or shape"},
    {.name = "--strict",
     .label = "--strict",
     .help = "refuse a step too short for the machine's acceleration too,\n"
             "instead of counting it, a face speed outside the speeds\n"
             "the job's material was measured at, and a dwell or a\n"
             "slow-down in the foam that widens its kerf over 0.2 mm"},
};
constexpr HelpSection kJobHelp[] = {
    {"job",
     "plans the parts its job file describes (wing panels and shapes, in order, in one\n"
     "block), checks them against the block, each other and the machine, prints a\n"
     "summary per part and saves one cut file (.cut) or G-code for the job's machine\n"
     "(.ngc, .nc, .gcode, .tap). A step faster than a tower may move is refused.",
     kJobOptions}};
// The comma matters here: these are two elements, two ways of calling job, and synopsisText() ends
// each with its own newline. Without the comma the literals would join into one form on one line.
constexpr std::string_view kJobSynopsis[] = {
    "  korvex-cli job JOB.toml -o OUT.cut|OUT.ngc [--each-side] [--strict]",
    "  korvex-cli job --new wing|shape > JOB.toml"};

// --new has no label because the section's head, "calibrate --new", already names it.
constexpr OptionEntry kCalibrateNewOptions[] = {
    {.name = "--new"},
    {.name = "--machine",
     .values = "NAME|FILE.toml",
     .completes = machine(),
     .label = "--machine",
     .help = "a built-in machine (default grbl-mega-5x) or a profile file"},
};
// --fit goes without a label for the same reason as --new. Splitting the options over two arrays
// arranges the help and does not separate the modes: findOption() searches both sections, so
// --width is found whichever mode was asked for.
constexpr OptionEntry kCalibrateFitOptions[] = {
    {.name = "--fit", .values = "MEASUREMENTS.csv", .completes = files(kMeasurements)},
    {.name = "--width",
     .values = "MM",
     .label = "--width MM",
     .help = "the strips' programmed width (default 10)"},
    {.name = "--save",
     .values = "NAME",
     .label = "--save NAME",
     .help = "also store the material in the library as NAME"},
};
// Both heads are wider than kHeadWidth. "calibrate --new" has 15 characters, so its text starts at
// column 16 while the lines after it start at column 9.
constexpr HelpSection kCalibrateHelp[] = {
    {"calibrate --new",
     "prints a commented calibration job: straight strips of a set width cut\n"
     "at several speeds, to plan, cut and measure like any job.",
     kCalibrateNewOptions},
    {"calibrate --fit",
     "reads the widths of a calibration cut's strips (CSV: a header line\n"
     "speed,root,tip, then one row a strip in mm/s and mm; # comments), fits\n"
     "kerf = a + b / speed, prints the material as TOML on standard output and the\n"
     "fit (a, b, R², each strip's kerf, prediction and residual, the warnings) on\n"
     "standard error.",
     kCalibrateFitOptions}};
constexpr std::string_view kCalibrateSynopsis[] = {
    "  korvex-cli calibrate --new [--machine NAME|FILE.toml] > CALIBRATION.toml",
    "  korvex-cli calibrate --fit MEASUREMENTS.csv [--width MM] [--save NAME]"};

// The argument is a material's name and not a file, so the command's entry in kCommands leaves
// `files` empty, which means Completes::Nothing. The nine letters of "materials" also pass the
// head column by one.
constexpr HelpSection kMaterialsHelp[] = {
    {"materials",
     "lists the library of materials (in $XDG_DATA_HOME/korvex/materials, else\n"
     "~/.local/share/korvex/materials) and the built-in starting ones; NAME prints\n"
     "one's file.",
     {}}};
constexpr std::string_view kMaterialsSynopsis[] = {"  korvex-cli materials [NAME]"};

// --dry-run and --yes have no `values` and are flags; --from-line takes one. That --yes goes with
// --from-line is said in the synopsis by its nested brackets, and no field of the entries
// expresses it.
constexpr OptionEntry kSendOptions[] = {
    {.name = "--port",
     .values = "DEV",
     .completes = anyFile(),
     .label = "--port",
     .help = "the controller's serial device (/dev/ttyUSB0, /dev/ttyACM0)"},
    {.name = "--baud",
     .values = "N",
     .label = "--baud",
     .help = "the port's baud rate (default: the machine's)"},
    {.name = "--machine",
     .values = "NAME|FILE.toml",
     .completes = machine(),
     .label = "--machine",
     .help = "a built-in machine (default grbl-mega-5x) or a profile file\n"
             "with a [stream] table"},
    {.name = "--dry-run",
     .label = "--dry-run",
     .help = "the program with its heat lines left out: travel and\n"
             "clearances checked with a cold wire"},
    {.name = "--from-line",
     .values = "N",
     .label = "--from-line N",
     .help = "go on with a stopped cut: the program's state at line N, the\n"
             "heat on with its preheat, back along the cut from where the\n"
             "wire stands to line N at the cutting speed, then the rest"},
    {.name = "--yes", .label = "--yes", .help = "start going on without asking, on a terminal too"},
};
constexpr HelpSection kSendHelp[] = {
    {"send",
     "streams a G-code program to a grbl-family or Marlin controller over a serial\n"
     "port, showing its progress on standard error; Ctrl+C stops the wire, turns the\n"
     "heat off and says why it ended, the line, where the wire stopped and the heat.",
     kSendOptions}};
// One form on two lines, like convert's: the '\n' is inside the text and no comma parts the
// literals.
constexpr std::string_view kSendSynopsis[] = {
    "  korvex-cli send PROGRAM.ngc --port DEV [--baud N] [--machine NAME|FILE.toml]\n"
    "                 [--dry-run] [--from-line N [--yes]]"};

// In the usage's order.
constexpr CommandEntry kCommands[] = {
    {"convert", kConvertSynopsis, kConvertHelp, files(kDrawings)},
    {"total", kTotalSynopsis, kTotalHelp, files(kCutFiles)},
    {"render", kRenderSynopsis, kRenderHelp, files(kCutFiles)},
    {"render3d", kRender3dSynopsis, kRender3dHelp, files(kCutOrJob)},
    {"speeds", kSpeedsSynopsis, kSpeedsHelp, files(kCutFiles)},
    {"gcode", kGcodeSynopsis, kGcodeHelp, files(kCutFiles)},
    {"inspect", kInspectSynopsis, kInspectHelp, files(kGcodeExtensions)},
    {"machines", kMachinesSynopsis, kMachinesHelp, {}},
    {"import", kImportSynopsis, kImportHelp, files(kProfiles)},
    {"job", kJobSynopsis, kJobHelp, files(kJobs)},
    {"calibrate", kCalibrateSynopsis, kCalibrateHelp, {}},
    {"materials", kMaterialsSynopsis, kMaterialsHelp, {}},
    {"send", kSendSynopsis, kSendHelp, files(kGcodeExtensions)},
};

// The descriptions' columns: a head's text, an option's label and a row's text.
constexpr std::size_t kHeadWidth = 8;
// Option rows start this far in, to the right of the section text, which starts at column 9
// (kHeadWidth and one space).
constexpr std::size_t kLabelIndent = 11;
// With the indent and a gap of 2, row texts start at column 11 + 14 + 2 = 27. A label of exactly
// 14 characters, "--job JOB.toml", still lines up; a longer one pushes its own first line to the
// right.
constexpr std::size_t kLabelWidth = 14;

// The text's lines after the first indented to `indent`.
std::string indented(std::string_view text, std::size_t indent) {
    // The first line gets no indent because column() has already brought the caller to the right
    // place: "ab\ncd" with 3 gives "ab", then three spaces and "cd". A text must not end in '\n',
    // or the indent would be left as trailing spaces.
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out.append(indent, ' ');
    }
    return out;
}

// The name padded to its column and at least `gap` spaces after it.
std::string column(std::string_view name, std::size_t width, std::size_t gap) {
    // "total" with width 8 and gap 1 gets 3 + 1 spaces and ends at column 9, as "render3d" does
    // with its single space. A name over the width is not cut.
    std::string out(name);
    // The comparison guards the subtraction, which is unsigned and would wrap to a huge count for
    // a name longer than the column. Sizes are bytes, so padding lines up for names in plain
    // ASCII.
    out.append(name.size() < width ? width - name.size() + gap : gap, ' ');
    return out;
}

// Adds one newline after each form and nothing else, so a form carries its own leading spaces and
// must not end in a newline.
std::string synopsisText(const CommandEntry& command) {
    std::string out;
    for (const std::string_view form : command.synopsis)
        (out += form) += '\n';
    return out;
}

// Builds the descriptions for both the full usage and a single command's help, so the two cannot
// differ.
std::string sectionsText(const CommandEntry& command) {
    std::string out;
    for (const HelpSection& section : command.sections) {
        // Lines after the first are indented by kHeadWidth + 1, the same column the first line
        // reaches when the head fits. Changing the gap given to column() means changing the 1 here
        // too.
        out += column(section.head, kHeadWidth, 1) + indented(section.text, kHeadWidth + 1) + '\n';
        // Options are printed in array order. An empty label is skipped without a trace, so an
        // option that has a help text but no label shows nothing of its own.
        for (const OptionEntry& option : section.options) {
            if (option.label.empty())
                continue;
            out.append(kLabelIndent, ' ');
            // The gap of 2 appears twice, in column() and in the indent of the later lines; both
            // must stay equal for a row's lines to align.
            out += column(option.label, kLabelWidth, 2) +
                   indented(option.help, kLabelIndent + kLabelWidth + 2) + '\n';
        }
    }
    return out;
}

} // namespace

std::span<const CommandEntry> commandTable() {
    // The span views a constant array with static storage, so it stays valid for the whole run, as
    // do the pointers and references that the lookups below return.
    return kCommands;
}

// Names must match exactly, case included; "Convert" and a shortened "conv" are both not found.
const CommandEntry* findCommand(std::string_view name) {
    for (const CommandEntry& command : kCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// For names written in the code. A name typed by the user belongs in findCommand(), whose nullptr
// the caller can turn into a usage error; here it would end as a std::logic_error.
const CommandEntry& commandNamed(std::string_view name) {
    const CommandEntry* command = findCommand(name);
    if (command == nullptr)
        throw std::logic_error("korvex-cli's command table has no command " + std::string(name));
    return *command;
}

// Sections are searched in order and the first match wins, so a name repeated in a later section
// of the same command would never be reached. Labels play no part, so options without a help row
// are found as well. "-h" and "--help" give nullptr, because they stand in kHelpOptions and not in
// the command's sections.
const OptionEntry* findOption(const CommandEntry& command, std::string_view name) {
    for (const HelpSection& section : command.sections) {
        for (const OptionEntry& option : section.options) {
            if (option.name == name)
                return &option;
        }
    }
    return nullptr;
}

int valueCount(const OptionEntry& option) {
    // Tested apart because the count below starts at 1 and would give a flag one value.
    if (option.values.empty())
        return 0;
    // Names parted by single spaces number one more than the spaces: "XG YG XD YD" has three and
    // gives 4. A doubled or trailing space in `values` would make the option ask for a value too
    // many.
    int count = 1;
    for (const char c : option.values)
        count += c == ' ' ? 1 : 0;
    return count;
}

std::string usageText() {
    // Two texts grow side by side so that one pass over the table can put all synopses before all
    // descriptions, both in the order of kCommands.
    std::string synopsis = "Usage:\n", sections;
    for (const CommandEntry& command : kCommands) {
        synopsis += synopsisText(command);
        sections += sectionsText(command);
    }
    // This line belongs to the program and to no command, so it is written here and not in the
    // table. The empty line after it parts the synopses from the descriptions.
    return synopsis + "  korvex-cli --help | --version\n\n" + sections;
}

// A command with several forms or sections gets all of them: help for calibrate shows both its
// --new and its --fit part.
std::string commandHelp(const CommandEntry& command) {
    return "Usage:\n" + synopsisText(command) + "\n" + sectionsText(command);
}

// For "total" this gives the heading, "  korvex-cli total FILE.cut" and "  korvex-cli total
// --help", each on its own line. The name comes from the entry, so the hint follows a renamed
// command, while the synopsis texts have to be edited by hand.
std::string commandUsage(const CommandEntry& command) {
    return "Usage:\n" + synopsisText(command) + "  korvex-cli " + std::string(command.name) +
           " --help\n";
}

} // namespace korvex::cli
