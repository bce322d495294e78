// A korvex-cli command's options on CLI11, its parse errors reported in korvex-cli's own words.
#pragma once

#include "cli/command_table.h"

#include <CLI/App.hpp>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::cli {

// Wrong arguments: the message, then the usage on standard error, exit status 2. The command
// they were given to is set where it is known; without one, the usage is the whole usage.
struct UsageError {
    std::string what;
    const CommandEntry* command = nullptr;
};

// -h or --help among a command's options: its help on standard output, exit status 0.
struct HelpAsked {
    const CommandEntry* command;
};

// The files of a command and its options. An option takes the arguments after it whatever they
// look like, so "--offset-y -3" and "-o -x" read as typed; given twice, the last one counts.
// After "--" every argument is a file, "-w.cut" too.
// Only the options the command's table entry declares may be added, each as the entry declares
// it, and all of them before parse(): the parser cannot drift from the help and the
// completions. A breach is a std::logic_error. CLI11's help is left out: -h and --help throw
// HelpAsked, whatever else the arguments hold.
class CommandOptions {
  public:
    explicit CommandOptions(const CommandEntry& command);
    CommandOptions(const CommandOptions&) = delete;
    CommandOptions& operator=(const CommandOptions&) = delete;

    // Each returns the option, whose count() says whether it was given.
    CLI::Option* value(const std::string& name, std::string& to);
    CLI::Option* values(const std::string& name, std::array<std::string, 3>& to);
    CLI::Option* flag(const std::string& name, bool& to);
    // An option that takes `count` values each time and may be given again: all values, in
    // the order typed.
    CLI::Option* repeated(const std::string& name, int count, std::vector<std::string>& to);

    // Throws HelpAsked where -h or --help is given as an option, else UsageError for an option
    // that the arguments run out before it has its values
    // ("-o needs a value", "--project needs three values"), or for an unknown option typed
    // before it.
    void parse(std::span<const std::string_view> args);

    // The arguments that looked like options but are none, in the order typed.
    std::vector<std::string> unknown() const;
    // Throws UsageError "unknown option X" for the first of them.
    void rejectUnknown() const;

    const std::vector<std::string>& files() const { return files_; }

  private:
    // The command's declaration of an option added as `values` values, each time or repeated.
    void checkDeclared(const std::string& name, int values, bool repeatable) const;

    bool helpAsked() const;

    const CommandEntry& command_;
    CLI::App app_;
    std::vector<std::string> files_;
    std::vector<const CLI::Option*> help_;
};

// The one cut file of a command without options; anything else is UsageError `usage`.
std::string oneCutFile(const CommandEntry& command, std::span<const std::string_view> args,
                       const char* usage);

// A number given on the command line, read with the number rules like every other text;
// `otherwise` when the option was not given.
double numberOption(const CLI::Option* option, const std::string& text, double otherwise);

} // namespace korvex::cli
