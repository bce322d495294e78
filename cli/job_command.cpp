// korvex-cli job: a job file planned, checked and saved as a cut file or G-code.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "files/safe_file_writer.h"
#include "job/job_file.h"
#include "job/job_plan.h"
#include "machine/gcode_writer.h"
#include "model/error.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvex::cli {

namespace {

// OUT.ngc as OUT-left.ngc: the side's name before the extension.
std::string sideOutput(const std::string& path, std::string_view side) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const std::size_t at =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
    return path.substr(0, at) + "-" + std::string(side) + path.substr(at);
}

struct JobArgs {
    std::string jobPath;
    std::string outPath;
    // Given: print this starting job instead.
    std::optional<std::string> starter;
    bool strict = false;
    bool eachSide = false;
    // A cut file; otherwise G-code.
    bool cut = false;
};

JobArgs parseJob(CommandArgs args) {
    JobArgs a;
    std::string starter;
    CommandOptions options(commandNamed("job"));
    const CLI::Option* out = options.value("-o", a.outPath);
    const CLI::Option* fresh = options.value("--new", starter);
    options.flag("--strict", a.strict);
    options.flag("--each-side", a.eachSide);
    options.parse(args);
    options.rejectUnknown();
    if (fresh->count() > 0) {
        if (!options.files().empty() || out->count() > 0)
            throw UsageError{"job --new writes a starting job to standard output and takes "
                             "no files"};
        if (starter != "wing" && starter != "shape")
            throw UsageError{"job --new takes wing or shape, not " + starter};
        a.starter = starter;
        return a;
    }
    if (options.files().size() != 1)
        throw UsageError{"job takes one job file"};
    if (out->count() == 0)
        throw UsageError{"job needs -o OUT.cut or -o OUT.ngc"};
    a.cut = endsWith(a.outPath, ".cut");
    const bool gcode = std::any_of(std::begin(kGcodeExtensions), std::end(kGcodeExtensions),
                                   [&](std::string_view extension) {
                                       return endsWith(a.outPath, "." + std::string(extension));
                                   });
    if (!a.cut && !gcode)
        throw UsageError{"job writes a cut file (.cut) or G-code (.ngc, .nc, .gcode, .tap), not " +
                         a.outPath};
    a.jobPath = options.files()[0];
    return a;
}

struct Program {
    std::string path;
    korvex::Job job;
    korvex::JobPlan plan;
    korvex::Side side = korvex::Side::Both; // the whole job's, or one side's
};

// The whole job, or its two sides, each planned.
std::vector<Program> planPrograms(const korvex::Job& read, const JobArgs& args) {
    std::vector<Program> programs;
    if (!args.eachSide) {
        korvex::JobPlan plan = korvex::planJob(read);
        programs.push_back({args.outPath, read, std::move(plan), korvex::Side::Both});
        return programs;
    }
    for (const auto& [side, name] :
         {std::pair{korvex::Side::Left, "left"}, std::pair{korvex::Side::Right, "right"}}) {
        korvex::Job job = korvex::sideOfJob(read, side);
        try {
            korvex::JobPlan plan = korvex::planJob(job);
            programs.push_back(
                {sideOutput(args.outPath, name), std::move(job), std::move(plan), side});
        } catch (korvex::Error& e) {
            e.withPlace({.side = name == std::string_view("left") ? "Left side" : "Right side"});
            throw;
        }
    }
    return programs;
}

// The header of each program names its side and what the job says of its speed and material.
korvex::GcodeOptions programOptions(korvex::GcodeOptions options, const Program& program) {
    korvex::describeJob(options, program.job, program.side);
    options.date = today();
    return options;
}

// The two sides are saved all or none: both are written in full before either replaces its
// file, and an error before that leaves both files as they were.
void savePrograms(const std::vector<Program>& programs, const JobArgs& args,
                  const korvex::GcodeOptions& gcodeOptions) {
    std::vector<std::unique_ptr<korvex::SafeFileWriter>> files;
    for (const Program& p : programs) {
        if (args.eachSide)
            printOut(p.path + ":");
        printOut(korvex::jobSummaryText(p.job, p.plan, chooseUnitByOption));
        flushOut();
        korvex::GcodeSummary summary;
        onFile(p.path, [&] {
            auto& file = *files.emplace_back(std::make_unique<korvex::SafeFileWriter>(p.path));
            if (args.cut)
                korvex::writeCutFile(file, p.plan.toolpath);
            else
                summary = korvex::writeGcode(file, p.plan.toolpath, p.plan.machine,
                                             programOptions(gcodeOptions, p));
        });
        if (!args.cut)
            printOut(korvex::gcodeSummaryText(summary));
    }
    for (std::size_t i = 0; i < programs.size(); ++i)
        onFile(programs[i].path, [&] { files[i]->commit(); });
}

} // namespace

int runJob(CommandArgs argv) {
    JobArgs args = parseJob(argv);
    if (args.starter) {
        writeOut(korvex::starterJobToml(*args.starter));
        return 0;
    }
    const korvex::Job read = korvex::readJob(args.jobPath);
    // A block that holds one side at a time cannot be cut whole: its two programs are what the
    // operator cuts, as --each-side would have asked.
    if (!args.eachSide && korvex::blockHoldsOneSide(read)) {
        args.eachSide = true;
        printOut("The block holds one side of the wing at a time: each side's program is "
                 "written, as with --each-side");
    }
    const std::vector<Program> programs = planPrograms(read, args);
    // Every program's matter, as the plan's own checks, whatever the output: refused before
    // anything is printed or written.
    const korvex::GcodeOptions gcodeOptions{
        .source = args.jobPath, .strict = true, .strictAcceleration = args.strict};
    for (const Program& p : programs) {
        korvex::checkGcode(p.plan.toolpath, p.plan.machine, gcodeOptions);
        if (args.strict && !p.plan.kerfGuards.empty())
            throw korvex::Error(p.plan.kerfGuards.front() + " (refused with --strict)");
    }
    savePrograms(programs, args, gcodeOptions);
    return 0;
}

} // namespace korvex::cli
