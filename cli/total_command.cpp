// korvex-cli total: the total time of a cut file.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"

#include <string>

namespace korvex::cli {

int runTotal(CommandArgs argv) {
    const std::string path = oneCutFile(commandNamed("total"), argv, "total takes one cut file");
    korvex::TVertexArray toolpath;
    double total = 0;
    onFile(path, [&] { total = korvex::readCutFile(path, toolpath); });
    printOut(korvex::totalTimeMessage(total));
    return 0;
}

} // namespace korvex::cli
