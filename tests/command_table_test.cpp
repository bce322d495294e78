// korvex-cli's command table against the commands' parsers and its own usage lines.
#include "cli/command_options.h"
#include "cli/command_table.h"
#include "cli/commands.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using korvex::cli::CommandEntry;
using korvex::cli::commandNamed;
using korvex::cli::CommandOptions;
using korvex::cli::commandTable;
using korvex::cli::HelpSection;
using korvex::cli::OptionEntry;

// Ends each form with a newline, so that the scan of the usage lines below finds an end to the
// last word of each.
std::string synopsisOf(const CommandEntry& command) {
    std::string text;
    for (const std::string_view form : command.synopsis)
        (text += form) += '\n';
    return text;
}

// Each command's own parser, run as far as its help: every option the table declares is added
// to it, each as declared, or parse() refuses with a logic error.
TEST(CommandTable, every_command_parses_each_option_its_entry_declares) {
    ASSERT_FALSE(commandTable().empty());
    for (const CommandEntry& command : commandTable()) {
        SCOPED_TRACE(std::string(command.name));
        const korvex::cli::CommandRunner run = korvex::cli::commandRunner(command.name);
        ASSERT_NE(run, nullptr);
        const std::array<std::string_view, 1> args{"--help"};
        try {
            run(args);
            // Reached when the command returns normally, that is, when it took --help without
            // raising HelpAsked.
            ADD_FAILURE() << "no help";
        } catch (const korvex::cli::HelpAsked& asked) {
            // Compares addresses, not contents: the exception must carry the table's own entry,
            // not a copy.
            EXPECT_EQ(asked.command, &command);
        } catch (const std::logic_error& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(CommandTable, an_option_the_entry_does_not_declare_is_refused) {
    std::string text;
    bool on = false;
    std::vector<std::string> values;
    std::array<std::string, 3> three;
    // The values an option is bound to are never read here. What is tested is the adding itself,
    // which must match the entry in name, number of values and whether it may repeat.
    CommandOptions total(commandNamed("total"));
    EXPECT_THROW(total.value("--speed", text), std::logic_error);
    CommandOptions convert(commandNamed("convert"));
    EXPECT_THROW(convert.flag("--speed", on), std::logic_error); // declared with a value
    EXPECT_THROW(convert.repeated("--project", 3, values), std::logic_error); // not repeatable
    // The same option is accepted once its shape is right, which shows that the refusal above was
    // for repeating it and not for its name or its three values.
    EXPECT_NO_THROW(convert.values("--project", three));
    CommandOptions import(commandNamed("import"));
    EXPECT_THROW(import.repeated("--pin", 2, values), std::logic_error); // four values
    EXPECT_THROW(import.value("--pin", text), std::logic_error);
    EXPECT_THROW(commandNamed("frobnicate"), std::logic_error);
}

TEST(CommandTable, parsing_before_every_declared_option_is_added_is_refused) {
    std::string out;
    CommandOptions options(commandNamed("gcode"));
    options.value("-o", out);
    // The argument list is empty, so the refusal can come just from the options not yet added and
    // not from anything typed by a user.
    EXPECT_THROW(options.parse({}), std::logic_error);
}

// The usage lines are written by hand: each option must be in its command's lines as the
// table names it and its values, and every option in the lines must be in the table.
TEST(CommandTable, each_commands_usage_lines_show_its_options) {
    for (const CommandEntry& command : commandTable()) {
        SCOPED_TRACE(std::string(command.name));
        ASSERT_FALSE(command.synopsis.empty());
        ASSERT_FALSE(command.sections.empty());
        for (const std::string_view form : command.synopsis)
            EXPECT_TRUE(form.starts_with("  korvex-cli " + std::string(command.name) + " ") ||
                        form == "  korvex-cli " + std::string(command.name))
                << form;
        const std::string synopsis = synopsisOf(command);
        for (const HelpSection& section : command.sections) {
            for (const OptionEntry& option : section.options) {
                // The name alone for a flag, otherwise the name, a space and the value names,
                // exactly as they must stand in the usage line.
                const std::string shown =
                    std::string(option.name) +
                    (option.values.empty() ? "" : " " + std::string(option.values));
                EXPECT_NE(synopsis.find(shown), std::string::npos) << shown;
                // An option without a label may go without help text; one with a label may not.
                if (!option.label.empty()) {
                    EXPECT_FALSE(option.help.empty()) << option.name;
                }
            }
        }
        for (std::size_t at = synopsis.find('-'); at != std::string::npos;
             at = synopsis.find('-', at)) {
            // A hyphen opens an option just after a space or "[", so the one inside "korvex-cli"
            // is passed over. Forms begin with the program's name, so there is a character before
            // the first hyphen.
            const bool starts = synopsis[at - 1] == ' ' || synopsis[at - 1] == '[';
            const std::size_t end = synopsis.find_first_of(" ]\n", at);
            const std::string word = synopsis.substr(at, end - at);
            if (starts && word != "|") {
                EXPECT_NE(korvex::cli::findOption(command, word), nullptr) << word;
            }
            // Moves past the word just read; otherwise the next search would find the same hyphen
            // again and never end.
            at = end;
        }
    }
}

TEST(CommandTable, a_commands_help_is_its_part_of_the_usage) {
    const std::string usage = korvex::cli::usageText();
    for (const CommandEntry& command : commandTable()) {
        SCOPED_TRACE(std::string(command.name));
        const std::string help = korvex::cli::commandHelp(command);
        const std::size_t blank = help.find("\n\n");
        // Fatal, as the positions below are worked out from it.
        ASSERT_NE(blank, std::string::npos);
        EXPECT_TRUE(help.starts_with("Usage:\n"));
        // 7 is the length of "Usage:\n". The count of blank - 6 runs up to and including the first
        // of the two newlines: with blank at 40 it takes characters 7 to 40. The command's lines
        // are thus matched together with their closing newline.
        EXPECT_NE(usage.find(help.substr(7, blank - 6)), std::string::npos);
        EXPECT_NE(usage.find(help.substr(blank + 2)), std::string::npos);
    }
}

} // namespace
