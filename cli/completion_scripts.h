// korvex-cli's bash and zsh completions, written from its command table.
#pragma once

#include "cli/command_table.h"

#include <span>
#include <string>

namespace korvex::cli {

// The scripts complete the commands, each command's options, the options' values (`machines`
// for a machine's name) and file arguments by their extensions.
std::string bashCompletion(std::span<const CommandEntry> commands,
                           std::span<const std::string> machines);
std::string zshCompletion(std::span<const CommandEntry> commands,
                          std::span<const std::string> machines);

} // namespace korvex::cli
