// korvex-cli's commands as data: the usage, each command's help, the option parsers' checks and
// the shell completions all come from this one table.
#pragma once

#include "machine/machine_profile.h"

#include <span>
#include <string>
#include <string_view>

namespace korvex::cli {

// What a shell offers for an option's value or a command's file arguments.
enum class Completes {
    Nothing,     // a number or a text of the user's own
    Files,       // files ending in one of the words (any file where there are none), folders
    Machine,     // a built-in machine's name or a profile file (.toml)
    MachineName, // a built-in machine's name only
    Choice,      // one of the words
};

struct ValueCompletion {
    Completes kind = Completes::Nothing;
    std::span<const std::string_view> words{};
};

struct OptionEntry {
    std::string_view name{};
    // The values' names as the usage shows them, one word each: empty for a flag.
    std::string_view values{};
    // Given again, all values are kept (--pin); otherwise the last one counts.
    bool repeatable = false;
    ValueCompletion completes{};
    // The option's row in the help ("--speed TEXT"); empty where it has no row of its own.
    std::string_view label{};
    // The row's text, its lines parted by '\n'; an option described in another's row
    // ("--chord-g/-d") has that row's text and no label.
    std::string_view help{};
};

// One paragraph of the usage's descriptions: "convert  builds a toolpath…" and its rows.
struct HelpSection {
    std::string_view head{};
    std::string_view text{}; // lines parted by '\n'
    std::span<const OptionEntry> options{};
};

struct CommandEntry {
    std::string_view name{};
    // Each way of calling it, as the usage prints it: "  korvex-cli NAME …" and its
    // continuation lines.
    std::span<const std::string_view> synopsis{};
    std::span<const HelpSection> sections{};
    // What its file arguments are.
    ValueCompletion files{};
};

// Every command's help option, taken by CommandOptions itself.
inline constexpr std::string_view kHelpOptions[] = {"-h", "--help"};

// What G-code programs end in: written by job for these, offered by the completions.
inline constexpr const auto& kGcodeExtensions = korvex::kProgramExtensions;

std::span<const CommandEntry> commandTable();

// nullptr for a name that is no command.
const CommandEntry* findCommand(std::string_view name);
// The entry of a command the program itself names; a name missing from the table is a logic
// error.
const CommandEntry& commandNamed(std::string_view name);
// nullptr for an option the command does not declare.
const OptionEntry* findOption(const CommandEntry& command, std::string_view name);

// How many values the option takes each time it is given.
int valueCount(const OptionEntry& option);

// The whole usage: every command's ways of calling it, then every description.
std::string usageText();
// `korvex-cli NAME --help`: the command's part of the usage.
std::string commandHelp(const CommandEntry& command);
// After a wrong argument to the command: its ways of calling it and where its help is.
std::string commandUsage(const CommandEntry& command);

} // namespace korvex::cli
