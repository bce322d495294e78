// A korvex-cli command's options on CLI11, its parse errors reported in korvex-cli's own words.
#include "cli/command_options.h"

#include "model/number_text.h"

// The whole library here: App.hpp alone lacks the formatter and config-reader definitions.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <stdexcept>

namespace korvex::cli {

namespace {

// More files than anyone types: every argument that is not an option lands in the one list.
constexpr int kAnyNumber = 1 << 29;

// Our words for CLI11's message, which names the option first: "-o: 1 required TEXT missing"
// when the arguments run out before an option's values, "autoscale was given a disallowed flag
// override" for a value given to a flag. Each of our options has one name, the one typed.
std::string ourMessage(const CLI::App& app, const CLI::ParseError& e) {
    static constexpr std::array<const char*, 4> kCount{"a value", "two values", "three values",
                                                       "four values"};
    const std::string_view what = e.what();
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional())
            continue;
        const std::string name = option->get_name();
        const int count = option->get_items_expected_max();
        if (count == 0 && what.starts_with(name.substr(name.find_first_not_of('-')) + " "))
            return name + " takes no value";
        if (count >= 1 && count <= static_cast<int>(kCount.size()) && what.starts_with(name + ": "))
            return name + " needs " + kCount[static_cast<std::size_t>(count - 1)];
    }
    return std::string(what);
}

} // namespace

CommandOptions::CommandOptions(const CommandEntry& command) : command_(command) {
    app_.set_help_flag();
    app_.allow_extras();
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Not CLI11's list option: that one splits an argument like "[a,b]" into two.
    app_.add_option("files", files_)
        ->expected(kAnyNumber, kAnyNumber)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    for (const std::string_view name : kHelpOptions)
        help_.push_back(app_.add_flag(std::string(name))->disable_flag_override());
}

void CommandOptions::checkDeclared(const std::string& name, int values, bool repeatable) const {
    const OptionEntry* option = findOption(command_, name);
    const std::string where = "korvex-cli " + std::string(command_.name) + " " + name;
    if (option == nullptr)
        throw std::logic_error(where + ": not in the command table");
    if (valueCount(*option) != values || option->repeatable != repeatable)
        throw std::logic_error(where + ": not as the command table declares it");
}

CLI::Option* CommandOptions::value(const std::string& name, std::string& to) {
    checkDeclared(name, 1, false);
    return app_.add_option(name, to);
}

CLI::Option* CommandOptions::values(const std::string& name, std::array<std::string, 3>& to) {
    checkDeclared(name, static_cast<int>(to.size()), false);
    return app_.add_option(name, to);
}

CLI::Option* CommandOptions::repeated(const std::string& name, int count,
                                      std::vector<std::string>& to) {
    checkDeclared(name, count, true);
    return app_.add_option(name, to)->expected(count)->allow_extra_args(false)->multi_option_policy(
        CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option* CommandOptions::flag(const std::string& name, bool& to) {
    checkDeclared(name, 0, false);
    return app_.add_flag(name, to)->disable_flag_override();
}

void CommandOptions::parse(std::span<const std::string_view> args) {
    for (const HelpSection& section : command_.sections) {
        for (const OptionEntry& option : section.options) {
            if (app_.get_option_no_throw(std::string(option.name)) == nullptr)
                throw std::logic_error("korvex-cli " + std::string(command_.name) + " " +
                                       std::string(option.name) +
                                       ": in the command table but not parsed");
        }
    }
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app_.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Which arguments were values is not known after a failure: a help option anywhere
        // before "--" is asked for, and the help explains the failure.
        const auto end = std::find(args.begin(), args.end(), "--");
        if (helpAsked() || std::any_of(args.begin(), end, [](std::string_view arg) {
                return std::find(std::begin(kHelpOptions), std::end(kHelpOptions), arg) !=
                       std::end(kHelpOptions);
            }))
            throw HelpAsked{&command_};
        // An unknown option seen before the failure came first on the command line.
        rejectUnknown();
        throw UsageError{ourMessage(app_, e)};
    }
    if (helpAsked())
        throw HelpAsked{&command_};
}

bool CommandOptions::helpAsked() const {
    return std::any_of(help_.begin(), help_.end(),
                       [](const CLI::Option* o) { return o->count() > 0; });
}

std::vector<std::string> CommandOptions::unknown() const {
    // CLI11 keeps the "--" that ends the options among what it did not take; after it every
    // argument is a file, a "--" too, so this one is the marker.
    std::vector<std::string> options = app_.remaining();
    std::erase(options, "--");
    return options;
}

void CommandOptions::rejectUnknown() const {
    const std::vector<std::string> options = unknown();
    if (!options.empty())
        throw UsageError{"unknown option " + options.front()};
}

std::string oneCutFile(const CommandEntry& command, std::span<const std::string_view> args,
                       const char* usage) {
    CommandOptions options(command);
    options.parse(args);
    if (!options.unknown().empty() || options.files().size() != 1)
        throw UsageError{usage};
    return options.files()[0];
}

double numberOption(const CLI::Option* option, const std::string& text, double otherwise) {
    return option->count() == 0 ? otherwise : korvex::readNumber(text);
}

} // namespace korvex::cli
