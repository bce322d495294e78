// korvex-cli: the window's core from the command line, from profiles to cut files to G-code.
#include "cli/command_options.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "model/failure.h"
#include "model/number_text.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifndef KORVEX_VERSION
#define KORVEX_VERSION "unknown"
#endif

namespace {

using korvex::cli::closeOut;
using korvex::cli::printError;
using korvex::cli::printOut;
using korvex::cli::UsageError;
using korvex::cli::writeOut;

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
    "  korvex-cli gcode FILE.cut -o OUT.ngc [--machine NAME|FILE.toml] [--join MM] [--strict]\n"
    "  korvex-cli inspect PROGRAM --machine NAME|FILE.toml [-o OUT.cut]\n"
    "                    [--gcode OUT.ngc [--for NAME|FILE.toml]]\n"
    "                    [--block X0 X1 Y0 Y1 | --job JOB.toml]\n"
    "  korvex-cli machines [--show NAME]\n"
    "  korvex-cli import G_FILE [D_FILE] -o OUT.cut [--chord-g MM] [--chord-d MM]\n"
    "                    [--tolerance MM] [--min-step MM] [--corner DEGREES]\n"
    "                    [--pin XG YG XD YD]... [--speed S] [--timing XG|XD|faster]\n"
    "                    [--layer NAME] [--units mm|cm|m|in|ft|drawing]\n"
    "                    [--near-g X Y] [--near-d X Y] [--start X Y]\n"
    "  korvex-cli job JOB.toml -o OUT.cut|OUT.ngc [--each-side] [--strict]\n"
    "  korvex-cli job --new wing|shape > JOB.toml\n"
    "  korvex-cli calibrate --new [--machine NAME|FILE.toml] > CALIBRATION.toml\n"
    "  korvex-cli calibrate --fit MEASUREMENTS.csv [--width MM] [--save NAME]\n"
    "  korvex-cli materials [NAME]\n"
    "  korvex-cli send PROGRAM.ngc --port DEV [--baud N] [--machine NAME|FILE.toml]\n"
    "                 [--dry-run] [--from-line N [--yes]]\n"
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
    "           --join          join consecutive steps into straight moves that stay within\n"
    "                           this distance of every step left out, at both towers, where\n"
    "                           the steps come faster than the controller reads them\n"
    "           --strict        refuse a step faster than a tower may move instead of\n"
    "                           slowing it down, a step too short for the machine's\n"
    "                           acceleration instead of counting it, and steps faster than\n"
    "                           the controller reads instead of reporting the worst run\n"
    "inspect  reads a G-code program (from Korvex or any other tool) as the machine runs it\n"
    "         and reports its moves, times, heat, tower speeds and travel, and the steps the\n"
    "         machine cannot keep, each by its program line; a code it cannot run is refused.\n"
    "           --machine       a built-in machine (default linuxcnc) or a profile file\n"
    "           -o OUT.cut      also save the program's toolpath as a cut file\n"
    "           --gcode         also write the program again, with its own times and heat,\n"
    "                           for the machine --for names (default: --machine's)\n"
    "           --block         the foam block, x from X0 to X1 and y from Y0 to Y1 at both\n"
    "                           towers: moves with the heat off inside it are reported\n"
    "           --job JOB.toml  the block of a job, judged where the wire crosses its faces\n"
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
    "                           instead of counting it, a face speed outside the speeds\n"
    "                           the job's material was measured at, and a dwell or a\n"
    "                           slow-down in the foam that widens its kerf over 0.2 mm\n"
    "calibrate --new prints a commented calibration job: straight strips of a set width cut\n"
    "         at several speeds, to plan, cut and measure like any job.\n"
    "           --machine       a built-in machine (default grbl-mega-5x) or a profile file\n"
    "calibrate --fit reads the widths of a calibration cut's strips (CSV: a header line\n"
    "         speed,root,tip, then one row a strip in mm/s and mm; # comments), fits\n"
    "         kerf = a + b / speed, prints the material as TOML on standard output and the\n"
    "         fit (a, b, R², each strip's kerf, prediction and residual, the warnings) on\n"
    "         standard error.\n"
    "           --width MM      the strips' programmed width (default 10)\n"
    "           --save NAME     also store the material in the library as NAME\n"
    "materials lists the library of materials (in $XDG_DATA_HOME/korvex/materials, else\n"
    "         ~/.local/share/korvex/materials) and the built-in starting ones; NAME prints\n"
    "         one's file.\n"
    "send     streams a G-code program to a grbl-family or Marlin controller over a serial\n"
    "         port, showing its progress on standard error; Ctrl+C stops the wire, turns the\n"
    "         heat off and says why it ended, the line, where the wire stopped and the heat.\n"
    "           --port          the controller's serial device (/dev/ttyUSB0, /dev/ttyACM0)\n"
    "           --baud          the port's baud rate (default: the machine's)\n"
    "           --machine       a built-in machine (default grbl-mega-5x) or a profile file\n"
    "                           with a [stream] table\n"
    "           --dry-run       the program with its heat lines left out: travel and\n"
    "                           clearances checked with a cold wire\n"
    "           --from-line N   go on with a stopped cut: the program's state at line N, the\n"
    "                           heat on with its preheat, back along the cut from where the\n"
    "                           wire stands to line N at the cutting speed, then the rest\n"
    "           --yes           start going on without asking, on a terminal too\n";

struct Command {
    std::string_view name;
    std::function<int(korvex::cli::CommandArgs)> run;
};

int dispatch(std::span<const std::string_view> args) {
    using namespace korvex::cli;
    static const Command commands[] = {{"convert", runConvert},    {"total", runTotal},
                                       {"render", runRender},      {"render3d", runRender3d},
                                       {"speeds", runSpeeds},      {"gcode", runGcode},
                                       {"inspect", runInspect},    {"machines", runMachines},
                                       {"import", runImport},      {"job", runJob},
                                       {"send", runSend},          {"calibrate", runCalibrate},
                                       {"materials", runMaterials}};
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
