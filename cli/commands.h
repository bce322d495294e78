// Each korvex-cli command's entry: its arguments after the command's name in, its exit status
// out. Wrong arguments throw UsageError, a failure korvex::Error.
#pragma once

#include <span>
#include <string_view>

namespace korvex::cli {

using CommandArgs = std::span<const std::string_view>;

int runConvert(CommandArgs args);
int runTotal(CommandArgs args);
int runRender(CommandArgs args);
int runRender3d(CommandArgs args);
int runSpeeds(CommandArgs args);
int runGcode(CommandArgs args);
int runInspect(CommandArgs args);
int runMachines(CommandArgs args);
int runImport(CommandArgs args);
int runJob(CommandArgs args);
int runSend(CommandArgs args);
int runCalibrate(CommandArgs args);
int runMaterials(CommandArgs args);

using CommandRunner = int (*)(CommandArgs args);

// The entry of the command of that name in the command table; nullptr for another name.
CommandRunner commandRunner(std::string_view name);

} // namespace korvex::cli
