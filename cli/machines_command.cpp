// korvex-cli machines: the built-in machines, and one's profile to copy.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "machine/machine_profile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

// Prints either the list of built-in machines or the TOML text of the one chosen with --show. The
// list and the refusal of an unknown name both read builtInMachineNames, so they offer the same
// names. Leftover options and files are refused before anything is written.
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
        // The 2 keeps a gap after the longest name: with a width of 12, a name of 5 characters is
        // followed by 9 spaces.
        out.append(width - name.size() + 2, ' ');
        out += korvex::builtInMachine(name).description;
        out += '\n';
    }
    writeOut(out);
}

} // namespace

int runMachines(CommandArgs argv) {
    std::string show;
    CommandOptions options(commandNamed("machines"));
    const CLI::Option* shown = options.value("--show", show);
    options.parse(argv);
    options.rejectUnknown();
    if (!options.files().empty())
        throw UsageError{"machines takes no files"};
    // The count decides, not the text, so a --show given with empty text goes on to the name check
    // instead of listing.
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

} // namespace korvex::cli
