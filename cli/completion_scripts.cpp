// korvex-cli's bash and zsh completions, written from its command table.
#include "cli/completion_scripts.h"

#include "model/number_text.h"

#include <functional>

namespace korvex::cli {

namespace {

// Every option of the command, in the table's order, then the help options.
void forEachOption(const CommandEntry& command, const std::function<void(const OptionEntry&)>& f) {
    for (const HelpSection& section : command.sections) {
        for (const OptionEntry& option : section.options)
            f(option);
    }
}

// The separator goes before a word, and only once there is text, so no trailing separator is left
// to trim: "a", "b" with "|" gives "a|b", and an empty list gives an empty text.
std::string joined(std::span<const std::string_view> words, std::string_view between) {
    std::string out;
    for (const std::string_view word : words) {
        if (!out.empty())
            out += between;
        out += word;
    }
    return out;
}

std::string joined(std::span<const std::string> words, std::string_view between) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty())
            out += between;
        out += word;
    }
    return out;
}

// A help text on one line: its lines parted by spaces.
std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\n')
            c = ' ';
    }
    return out;
}

// The first sentence of a command's description, for a list of commands.
std::string summaryOf(const CommandEntry& command) {
    // The command must have at least one section, as front() of an empty list is undefined. Line
    // breaks become spaces first, so a sentence that ends at the end of a line is still found by
    // the search for ". ".
    const std::string text = oneLine(command.sections.front().text);
    const std::size_t end = text.find(". ");
    // Both ways drop the closing full stop: "Cuts foam. Needs a file." gives "Cuts foam". A text
    // with a single sentence loses its last character, so it has to end in a full stop.
    return end == std::string::npos ? text.substr(0, text.size() - 1) : text.substr(0, end);
}

// ---- bash ----

const char* const kBashHead =
    R"sh(# bash completion for korvex-cli: its commands, their options, the options' values and the
# files each takes. Written from korvex-cli's command table by korvex-completions.

# Folders, and the files that end in one of the extensions given (in any case); any file where
# none is given.
_korvex_cli_files() {
    local cur=$1 file extension
    shift
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$cur"))
    for file in $(compgen -f -- "$cur"); do
        [[ -d $file ]] && continue
        if (($# == 0)); then
            COMPREPLY+=("$file")
            continue
        fi
        for extension; do
            if [[ ${file,,} == *."$extension" ]]; then
                COMPREPLY+=("$file")
                break
            fi
        done
    done
}

)sh";

// The shell words that offer what `completes` says for the word being typed, "$cur".
std::string bashOffer(const ValueCompletion& completes, std::span<const std::string> machines) {
    // The words name "$cur", so the shell function they are put in must have set a variable cur;
    // _korvex_cli and _korvex_cli_option_value both do.
    switch (completes.kind) {
    case Completes::Nothing:
        // A case arm still gets a command here: ":" does nothing and COMPREPLY stays empty.
        return ":";
    case Completes::Files:
        // The extensions follow as separate arguments, and with none the shell function offers any
        // file. It lowers the file's name but not the extension before comparing, so extensions
        // must be given in lower case.
        return "_korvex_cli_files \"$cur\"" +
               (completes.words.empty() ? "" : " " + joined(completes.words, " "));
    case Completes::Machine:
        // The order matters: the names are assigned with =, then the .toml files are added with
        // +=. The other way round, the assignment would wipe out the files.
        return "COMPREPLY=($(compgen -W \"" + joined(machines, " ") +
               "\" -- \"$cur\")); _korvex_cli_files \"$cur\" toml";
    case Completes::MachineName:
        // compgen -W splits its list at white space, so a machine's name with a space in it would
        // be offered as two words.
        return "COMPREPLY=($(compgen -W \"" + joined(machines, " ") + "\" -- \"$cur\"))";
    case Completes::Choice:
        return "COMPREPLY=($(compgen -W \"" + joined(completes.words, " ") + "\" -- \"$cur\"))";
    }
    return ":";
}

// Writes a shell function that lets the main one tell an option's values from files. Command and
// option are matched as one word, since the same option name may stand in several commands:
// "convert --project" echoes 3.
std::string bashValueCounts(std::span<const CommandEntry> commands) {
    std::string out = "# How many values the option $2 of the command $1 takes.\n"
                      "_korvex_cli_value_count() {\n"
                      "    case \"$1 $2\" in\n";
    for (const CommandEntry& command : commands) {
        forEachOption(command, [&](const OptionEntry& option) {
            if (valueCount(option) > 0)
                out += "    \"" + std::string(command.name) + " " + std::string(option.name) +
                       "\") echo " + korvex::integerText(valueCount(option)) + " ;;\n";
        });
    }
    // The catch-all comes last because a shell case takes the first arm that matches. It echoes 0
    // so that flags and unknown options still give the caller a number to count down from.
    return out + "    *) echo 0 ;;\n    esac\n}\n\n";
}

// Writes the shell function called while an option is still owed values. It is told the option but
// not which of its values is being typed, so all values of one option are completed alike.
std::string bashValues(std::span<const CommandEntry> commands,
                       std::span<const std::string> machines) {
    std::string out = "# The values of the option $2 of the command $1 that start with $3.\n"
                      "_korvex_cli_option_value() {\n"
                      "    local cur=$3\n"
                      "    case \"$1 $2\" in\n";
    for (const CommandEntry& command : commands) {
        forEachOption(command, [&](const OptionEntry& option) {
            // An option whose values cannot be guessed gets no arm: no case matches, and nothing
            // is offered.
            if (valueCount(option) > 0 && option.completes.kind != Completes::Nothing)
                out += "    \"" + std::string(command.name) + " " + std::string(option.name) +
                       "\") " + bashOffer(option.completes, machines) + " ;;\n";
        });
    }
    return out + "    esac\n}\n\n";
}

// Writes the function bash calls and registers it. Two sets of case arms are gathered first, the
// option names and the file offers by command, then set into the script's fixed text.
std::string bashMain(std::span<const CommandEntry> commands,
                     std::span<const std::string> machines) {
    std::string names;
    // The space after each name also parts the last one from "--help --version", which follows
    // directly in the script.
    for (const CommandEntry& command : commands)
        names += std::string(command.name) + " ";
    std::string options, files;
    for (const CommandEntry& command : commands) {
        std::string words;
        forEachOption(command,
                      [&](const OptionEntry& option) { words += std::string(option.name) + " "; });
        words += joined(kHelpOptions, " ");
        options += "        " + std::string(command.name) + ") words=\"" + words + "\" ;;\n";
        files += "        " + std::string(command.name) + ") " +
                 bashOffer(command.files, machines) + " ;;\n";
    }
    // Owed values are counted down before a word is looked at as an option, so negative numbers
    // pass as values: after "convert --project -5 2" owed goes 3, 2, 1, and the next word is
    // completed as the third value.
    return R"sh(_korvex_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W ")sh" +
           names + R"sh(--help --version" -- "$cur"))
        return 0
    fi
    # The words typed before this one: an option owed values, or "--", after which all are files.
    local command=${COMP_WORDS[1]} option="" owed=0 ended=0 i word
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((owed > 0)); then
            owed=$((owed - 1))
        elif ((ended == 0)) && [[ $word == -- ]]; then
            ended=1
        elif ((ended == 0)) && [[ $word == -* ]]; then
            option=$word
            owed=$(_korvex_cli_value_count "$command" "$option")
        fi
    done
    if ((owed > 0)); then
        _korvex_cli_option_value "$command" "$option" "$cur"
    elif ((ended == 0)) && [[ $cur == -* ]]; then
        local words=""
        case $command in
)sh" + options +
           R"sh(        esac
        COMPREPLY=($(compgen -W "$words" -- "$cur"))
    else
        case $command in
)sh" + files +
           R"sh(        esac
    fi
    return 0
}

complete -F _korvex_cli korvex-cli
)sh";
}

// ---- zsh ----

// A text inside single quotes, as the shell reads it back.
std::string zshQuoted(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and the quoting opened again: it's becomes it'\''s.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out;
}

// A text in an _arguments entry, where brackets and colons have meanings of their own.
std::string zshEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // The backslash is escaped too, or one already in the text would be read as escaping the
        // character after it.
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Gives the action part of an _arguments entry, the text after the last colon. It is not passed
// through zshEscaped, as its brackets and quotes are syntax there.
std::string zshAction(const ValueCompletion& completes, std::span<const std::string> machines) {
    switch (completes.kind) {
    case Completes::Nothing:
        // A lone space is zsh's action for a value that is required but has no matches to offer:
        // the value's name is still shown as a message.
        return " ";
    case Completes::Files:
        if (completes.words.empty())
            return "_files";
        // For "nc" and "tap" this gives *.(#i)(nc|tap)(-.), where (#i) ignores case and (-.) keeps
        // plain files, links to them included.
        return "_files -g \"*.(#i)(" + joined(completes.words, "|") + ")(-.)\"";
    case Completes::Machine:
        return "_korvex_cli_machines";
    case Completes::MachineName:
        return "(" + joined(machines, " ") + ")";
    case Completes::Choice:
        return "(" + joined(completes.words, " ") + ")";
    }
    return " ";
}

// "--project[XD position…]:XD_POS: :XG_POS: :AXIS_POS: ", the values' names each a message.
std::string zshOptionSpec(const OptionEntry& option, std::span<const std::string> machines) {
    // A leading * tells _arguments to go on offering the option after it has been used once.
    std::string entry = option.repeatable ? "*" : "";
    entry += option.name;
    if (!option.help.empty())
        entry += "[" + zshEscaped(oneLine(option.help)) + "]";
    std::string_view values = option.values;
    // One ":name:action" group is added for each name in values, which is how zsh learns how many
    // words the option takes. Without a space left, find gives npos, substr takes the whole rest,
    // and the emptied view ends the loop.
    while (!values.empty()) {
        const std::size_t space = values.find(' ');
        entry +=
            ":" + zshEscaped(values.substr(0, space)) + ":" + zshAction(option.completes, machines);
        values = space == std::string_view::npos ? std::string_view() : values.substr(space + 1);
    }
    // Quoting comes last and covers the entire entry, so a quote from the help text, a value's
    // name or the action is handled once.
    return "'" + zshQuoted(entry) + "'";
}

std::string zshCommand(const CommandEntry& command, std::span<const std::string> machines) {
    // Starts with the backslash that continues the line before it, so the last entry ends without
    // one and " && ret=0" can follow.
    const std::string next = " \\\n                ";
    std::string out = "        " + std::string(command.name) + ")\n            _arguments -S";
    forEachOption(
        command, [&](const OptionEntry& option) { out += next + zshOptionSpec(option, machines); });
    // Written already quoted, so it must not go through zshQuoted. The braces stand outside the
    // quotes for the shell to expand into two entries, and (- *) stops offering other options and
    // files once help is asked for.
    out += next + "'(- *)'{-h,--help}'[print this command'\\''s help]'";
    if (command.files.kind != Completes::Nothing)
        out += next + "'*:file:" + zshQuoted(zshAction(command.files, machines)) + "'";
    return out + " && ret=0\n            ;;\n";
}

} // namespace

std::string bashCompletion(std::span<const CommandEntry> commands,
                           std::span<const std::string> machines) {
    return kBashHead + bashValueCounts(commands) + bashValues(commands, machines) +
           bashMain(commands, machines);
}

// One pass over the commands fills two places in the script: the described list, for the first
// word, and the case arms, for the words after it.
std::string zshCompletion(std::span<const CommandEntry> commands,
                          std::span<const std::string> machines) {
    std::string described;
    std::string cases;
    for (const CommandEntry& command : commands) {
        // _describe parts name from description at the colon, so a command's name must not hold
        // one.
        described +=
            "        '" + zshQuoted(std::string(command.name) + ":" + summaryOf(command)) + "'\n";
        cases += zshCommand(command, machines);
    }
    // "#compdef" has to be the very first line for zsh to pick the file up, so nothing may come
    // before it. The double colon in '*::argument' narrows words to the plain arguments, which
    // makes $words[1] the command's name.
    return R"sh(#compdef korvex-cli
# zsh completion for korvex-cli: its commands, their options, the options' values and the
# files each takes. Written from korvex-cli's command table by korvex-completions.

_korvex_cli_machines() {
    _alternative 'machines:built-in machine:()sh" +
           joined(machines, " ") + R"sh()' 'profiles:profile file:_files -g "*.(#i)toml(-.)"'
}

_korvex-cli() {
    local curcontext=$curcontext state state_descr line ret=1
    typeset -A opt_args
    _arguments -C \
        '(- :)'{-h,--help}'[print the usage]' \
        '(- :)--version[print the version]' \
        '1:command:->command' \
        '*::argument:->argument' && ret=0
    case $state in
    command)
        local -a commands=(
)sh" + described +
           R"sh(        )
        _describe -t commands 'korvex-cli command' commands && ret=0
        ;;
    argument)
        curcontext=${curcontext%:*:*}:korvex-cli-$words[1]:
        case $words[1] in
)sh" + cases +
           R"sh(        esac
        ;;
    esac
    return ret
}

_korvex-cli "$@"
)sh";
}

} // namespace korvex::cli
