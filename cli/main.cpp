// korvex-cli: the window's core from the command line, from profiles to cut files to G-code.
#include "cli/command_options.h"
#include "cli/command_support.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "model/failure.h"
#include "model/number_text.h"

#include <csignal>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef KORVEX_VERSION
// A build that defines KORVEX_VERSION must define it as a quoted string: `dispatch` joins it to
// "korvex-cli " by literal concatenation, which a bare token would break at compile time.
#define KORVEX_VERSION "unknown"
#endif

namespace {

using korvex::cli::closeOut;
using korvex::cli::printError;
using korvex::cli::printOut;
using korvex::cli::UsageError;
using korvex::cli::writeOut;

// A command's help where it is asked for; its wrong arguments name it, for its own usage.
int runCommand(const korvex::cli::CommandEntry& command, korvex::cli::CommandArgs args) {
    using namespace korvex::cli;
    const CommandRunner run = commandRunner(command.name);
    if (run == nullptr)
        throw std::logic_error("korvex-cli " + std::string(command.name) + " has no entry");
    try {
        return run(args);
    } catch (const HelpAsked& asked) {
        writeOut(commandHelp(*asked.command));
        return 0;
    } catch (UsageError& e) {
        if (e.command == nullptr)
            e.command = &command;
        throw;
    }
}

int dispatch(std::span<const std::string_view> args) {
    using namespace korvex::cli;
    if (args.empty())
        throw UsageError{"no command given"};
    if (args[0] == "--help" || args[0] == "-h") {
        writeOut(usageText());
        return 0;
    }
    if (args[0] == "--version") {
        printOut("korvex-cli " KORVEX_VERSION);
        return 0;
    }
    if (const CommandEntry* command = findCommand(args[0]))
        return runCommand(*command, args.subspan(1));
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
        const std::string usage =
            e.command ? korvex::cli::commandUsage(*e.command) : korvex::cli::usageText();
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
}
