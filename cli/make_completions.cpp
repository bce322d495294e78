// korvex-completions BASH_FILE ZSH_FILE: writes korvex-cli's shell completions at build time.
#include "cli/command_table.h"
#include "cli/completion_scripts.h"
#include "files/safe_file_writer.h"
#include "machine/machine_profile.h"
#include "model/failure.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the bash and zsh completion scripts from the command table and one shared list of machine
// names, and saves each to its own path. The bash file is committed before the zsh text is built,
// so a failure in the second leaves the first written and the exit status at 1.
void save(const char* path, const std::string& text) {
    korvex::SafeFileWriter file(path);
    std::memcpy(file.reserve(text.size()), text.data(), text.size());
    // Counts the bytes just copied into the reserved room, so it has to come before commit.
    file.advance(text.size());
    file.commit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: korvex-completions BASH_FILE ZSH_FILE\n", stderr);
        return 2;
    }
    const auto failure = korvex::detailedFailureOf([&] {
        const std::vector<std::string> machines = korvex::builtInMachineNames();
        save(argv[1], korvex::cli::bashCompletion(korvex::cli::commandTable(), machines));
        save(argv[2], korvex::cli::zshCompletion(korvex::cli::commandTable(), machines));
    });
    if (failure) {
        std::fprintf(stderr, "korvex-completions: %s\n", failure->c_str());
        return 1;
    }
    return 0;
}
