// korvex-cli gcode: a cut file written as a G-code program for a machine.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "files/safe_file_writer.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"

#include <optional>
#include <string>

namespace korvex::cli {

namespace {

struct GcodeArgs {
    std::string cutPath;
    std::string outPath;
    std::string machine = "linuxcnc";
    bool strict = false;
};

GcodeArgs parseGcode(CommandArgs args) {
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

} // namespace

int runGcode(CommandArgs argv) {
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

} // namespace korvex::cli
