// korvex-cli inspect: a G-code program read, timed and judged against a machine.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "job/job.h"
#include "job/job_file.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "machine/program_reader.h"
#include "machine/program_report.h"
#include "model/number_text.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

struct InspectArgs {
    std::string programPath;
    std::string outPath;   // empty for no cut file
    std::string gcodePath; // empty for no program written
    std::string machine = "linuxcnc";
    std::string target; // the machine the program is written for; empty for the same
    std::optional<korvex::Block> block;
    std::string jobPath; // the block from a job file, when given
};

// A job's block, its faces where the job's towers put them.
korvex::Block jobBlock(const std::string& path) {
    korvex::Job job;
    onFile(path, [&] { job = korvex::readJob(path); });
    const korvex::JobBlock& b = job.setup.block;
    return {b.front, b.back, b.bottom, b.bottom + b.height, b.dFace, b.gFace, job.setup.gTower};
}

// The block's four numbers: x from and to, y bottom and top, each a finite number and each
// pair in order.
korvex::Block blockOption(const std::vector<std::string>& v) {
    if (v.size() < 4 || v.size() % 4 != 0)
        throw UsageError{"--block needs four values"};
    double n[4];
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string& text = v[v.size() - 4 + k];
        const std::optional<double> d = korvex::decimalNumber(text);
        if (!d || !std::isfinite(*d))
            throw UsageError{"--block takes four numbers, not " + text};
        n[k] = *d;
    }
    if (!(n[0] < n[1]) || !(n[2] < n[3]))
        throw UsageError{"--block takes X0 X1 Y0 Y1 with X0 below X1 and Y0 below Y1"};
    return {n[0], n[1], n[2], n[3]};
}

InspectArgs parseInspect(CommandArgs args) {
    InspectArgs a;
    CommandOptions options(commandNamed("inspect"));
    const CLI::Option* out = options.value("-o", a.outPath);
    options.value("--machine", a.machine);
    const CLI::Option* gcode = options.value("--gcode", a.gcodePath);
    const CLI::Option* target = options.value("--for", a.target);
    std::vector<std::string> block;
    const CLI::Option* blockGiven = options.repeated("--block", 4, block);
    const CLI::Option* jobGiven = options.value("--job", a.jobPath);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"inspect takes one G-code program"};
    if (out->count() == 0)
        a.outPath.clear();
    if (gcode->count() == 0)
        a.gcodePath.clear();
    if (target->count() == 0)
        a.target.clear();
    else if (a.gcodePath.empty())
        throw UsageError{"--for names the machine of --gcode OUT.ngc"};
    if (blockGiven->count() != 0 && jobGiven->count() != 0)
        throw UsageError{"inspect takes --block or --job, not both"};
    if (blockGiven->count() != 0)
        a.block = blockOption(block);
    if (jobGiven->count() == 0)
        a.jobPath.clear();
    a.programPath = options.files()[0];
    return a;
}

} // namespace

int runInspect(CommandArgs argv) {
    const InspectArgs args = parseInspect(argv);
    const korvex::MachineProfile profile = machineFor(args.machine);
    const std::optional<korvex::Block> block =
        args.jobPath.empty() ? args.block : jobBlock(args.jobPath);
    korvex::ReadProgram program;
    korvex::ProgramReport report;
    onFile(args.programPath, [&] {
        program = korvex::readProgramFile(args.programPath, profile);
        report = korvex::reportProgram(program, profile, block);
    });
    writeOut(korvex::reportText(report));
    flushOut();
    if (!args.outPath.empty())
        onFile(args.outPath, [&] { korvex::writeCutFile(args.outPath, program.toolpath); });
    if (!args.gcodePath.empty()) {
        const korvex::MachineProfile target =
            args.target.empty() ? profile : machineFor(args.target);
        // The program's own heat and dwells go with it, so it keeps its times.
        const korvex::GcodeOptions options{
            .source = args.programPath, .heat = program.heatOn, .date = today()};
        korvex::GcodeSummary summary;
        onFile(args.gcodePath, [&] {
            summary = korvex::writeGcode(args.gcodePath, program.toolpath, target, options);
        });
        printOut("Written for " + target.name + ": " + korvex::gcodeSummaryText(summary));
    }
    return 0;
}

} // namespace korvex::cli
