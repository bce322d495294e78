// korvex-cli convert: a toolpath from one or two DXF profiles, saved as a cut file.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "files/dxf_import.h"
#include "geometry/projection.h"
#include "model/error.h"
#include "model/number_text.h"
#include "model/view_settings.h"
#include "profiles/profile_import.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

// Parses the arguments in full before any file is opened, then passes one toolpath through the
// steps in order: the first profile, the second if there is one, the projection if asked for, and
// last the cut file. Speed and timing reach the import through a shared context. The speed and the
// projection's values are kept as typed until runConvert uses them.
struct ConvertArgs {
    std::string gPath;
    std::optional<std::string> dPath;
    std::string outPath;
    std::string speedText = "2";
    std::string timingText = "XG";
    std::optional<std::array<std::string, 3>> project;
};

ConvertArgs parseConvert(CommandArgs args) {
    ConvertArgs a;
    std::array<std::string, 3> project;
    CommandOptions options(commandNamed("convert"));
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
    // The array is filled by parsing whether or not it is needed; count() decides, so an absent
    // --project leaves the optional empty and the projection is skipped.
    if (projected->count() > 0)
        a.project = project;
    return a;
}

} // namespace

int runConvert(CommandArgs argv) {
    const ConvertArgs args = parseConvert(argv);
    korvex::ViewSettings settings;
    settings.Speed = korvex::readNumber(args.speedText);
    // Held to the import's rule, but for 0, which fails where the window's XG DXF fails with it.
    if (settings.Speed != 0)
        korvex::checkedImportNumber(settings.Speed, korvex::ImportNumber::Speed, "--speed");

    korvex::ImportContext ctx;
    ctx.speed = settings.Speed;
    ctx.timingText = [&] { return args.timingText; };
    // Bad timing is reported on stderr and the callback returns, so it does not itself end the
    // command.
    ctx.badTiming = [] { printLine(stderr, korvex::kBadTiming); };

    korvex::TVertexArray toolpath;
    std::size_t count = 0;
    onFile(args.gPath, [&] { count = korvex::importXG(args.gPath, ctx, toolpath); });
    // Printed and flushed before the second profile is read, so the first one's count is out even
    // if a later step fails.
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

} // namespace korvex::cli
