// Each korvex-cli command's entry by the name the command table gives it.
#include "cli/commands.h"

namespace korvex::cli {

namespace {

// Finds a command's entry by comparing the name with the rows of a fixed table of name and
// function pointer pairs, so a command without a row here cannot be reached through commandRunner.
struct NamedRunner {
    std::string_view name;
    CommandRunner run;
};

constexpr NamedRunner kRunners[] = {{"convert", runConvert},    {"total", runTotal},
                                    {"render", runRender},      {"render3d", runRender3d},
                                    {"speeds", runSpeeds},      {"gcode", runGcode},
                                    {"inspect", runInspect},    {"machines", runMachines},
                                    {"import", runImport},      {"job", runJob},
                                    {"send", runSend},          {"calibrate", runCalibrate},
                                    {"materials", runMaterials}};

} // namespace

CommandRunner commandRunner(std::string_view name) {
    // Whole names are compared, so "render" does not stop at the "render3d" row.
    for (const NamedRunner& r : kRunners) {
        if (r.name == name)
            return r.run;
    }
    return nullptr;
}

} // namespace korvex::cli
