// korvex-cli gcode: a cut file written as a G-code program for a machine.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "files/safe_file_writer.h"
#include "geometry/step_joining.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "model/number_text.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

struct GcodeArgs {
    std::string cutPath;
    std::string outPath;
    std::string machine = "linuxcnc";
    bool strict = false;
    double join = 0; // drawing units; 0 for no joining
};

GcodeArgs parseGcode(CommandArgs args) {
    GcodeArgs a;
    CommandOptions options(commandNamed("gcode"));
    const CLI::Option* out = options.value("-o", a.outPath);
    options.value("--machine", a.machine);
    options.flag("--strict", a.strict);
    std::string join;
    const CLI::Option* joinGiven = options.value("--join", join);
    options.parse(args);
    options.rejectUnknown();
    a.join = numberOption(joinGiven, join, 0);
    if (joinGiven->count() != 0 && !(a.join > 0 && std::isfinite(a.join)))
        throw UsageError{"--join takes a distance above 0, not " + join};
    if (options.files().size() != 1)
        throw UsageError{"gcode takes one cut file"};
    if (out->count() == 0)
        throw UsageError{"gcode needs -o OUT.ngc"};
    a.cutPath = options.files()[0];
    return a;
}

// A joined program's summary with its steps numbered as the cut file numbers them: a joined
// step is the file's step it ends at, a run starts after the step before it ends.
void renumber(korvex::GcodeSummary& s, const std::vector<std::size_t>& source) {
    s.worstStep = source[s.worstStep];
    s.acceleration.worstStep = source[s.acceleration.worstStep];
    korvex::BlockStretch& w = s.blocks.worst;
    if (w.blocks > 0) {
        w.first = source[w.first - 1] + 1;
        w.last = source[w.last];
    }
}

void refuseTooFast(const korvex::BlockBudget& blocks, double join) {
    if (!blocks.over)
        return;
    throw korvex::Error(korvex::blockStretchText(blocks, true) +
                        (join > 0 ? ", with steps joined within " + korvex::numberText(join) +
                                        ": a larger --join or a lower speed"
                                  : ": join steps with --join MM or cut slower"));
}

} // namespace

int runGcode(CommandArgs argv) {
    const GcodeArgs args = parseGcode(argv);
    const korvex::MachineProfile profile = machineFor(args.machine);
    korvex::TVertexArray toolpath;
    onFile(args.cutPath, [&] { korvex::readCutFile(args.cutPath, toolpath); });
    const korvex::GcodeOptions options{.source = args.cutPath,
                                       .strict = args.strict,
                                       .strictAcceleration = args.strict,
                                       .date = today()};
    // A step the machine cannot cut is the cut file's matter; a file that cannot be written is
    // the output's. Joined or not, the messages name the file's own steps.
    std::optional<korvex::JoinedToolpath> joined;
    onFile(args.cutPath, [&] {
        korvex::GcodeSummary checked = korvex::checkGcode(toolpath, profile, options);
        if (args.join > 0 && checked.blocks.over) {
            joined = korvex::joinedSteps(
                toolpath, {.tolerance = args.join, .blocksPerSecond = profile.blocksPerSecond});
            checked = korvex::checkGcode(joined->toolpath, profile, options);
            renumber(checked, joined->source);
        }
        if (args.strict)
            refuseTooFast(checked.blocks, args.join);
    });
    const korvex::TVertexArray& program = joined ? joined->toolpath : toolpath;
    // The summary is out before the program replaces the file: output that was lost leaves the
    // file as it was.
    std::optional<korvex::SafeFileWriter> file;
    korvex::GcodeSummary summary;
    onFile(args.outPath, [&] {
        file.emplace(args.outPath);
        summary = korvex::writeGcode(*file, program, profile, options);
    });
    if (joined)
        renumber(summary, joined->source);
    const std::size_t dropped = joined ? joined->joined : 0;
    printOut(korvex::gcodeSummaryText(summary) +
             (dropped > 0 ? "  Joined within " + korvex::numberText(args.join) + ": " +
                                korvex::integerText(static_cast<std::int64_t>(dropped)) + " steps"
                          : ""));
    flushOut();
    onFile(args.outPath, [&] { file->commit(); });
    return 0;
}

} // namespace korvex::cli
