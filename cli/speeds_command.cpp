// korvex-cli speeds: the D and G speed of every step of a cut file.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "model/error.h"
#include "model/number_text.h"
#include "view/speed_profile.h"

#include <string>

namespace korvex::cli {

int runSpeeds(CommandArgs argv) {
    const std::string path = oneCutFile(commandNamed("speeds"), argv, "speeds takes one cut file");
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
        throw Error(
            korvex::Place{.file = path, .step = static_cast<std::int64_t>(speeds.g.size() + 1)},
            *speeds.failure);
    return 0;
}

} // namespace korvex::cli
