// File → Export G-code: the operator's choice of machine profile and output file, and the export.
#pragma once

#include "document/work_document.h"
#include "machine/machine_profile.h"
#include "ui/dialogs.h"

#include <optional>
#include <string>

class QWidget;

namespace korvex {

// The machine chooser's last entry: a profile file instead of a built-in machine.
inline const QString kProfileFileChoice = QStringLiteral("Profile file…");

// What the operator chose for an export.
struct GcodeExportRequest {
    QString machine; // a built-in name or a profile file's path
    QString output;
};

// The export's dialogs. The machine offered first is the one of the last export that read its
// profile, in this run or an earlier one; the file dialogs offer their last choices.
class GcodeExportDialogs {
  public:
    // Asks for the machine, a profile file if so chosen, then the output file; nothing if any
    // of them is cancelled. The output offered is named after the work's source (programName),
    // in the folder of the last export; a name typed without an extension gets the machine's.
    std::optional<GcodeExportRequest> ask(Dialogs& dialogs, QWidget* parent,
                                          const WorkDocument& work);

    FileDialog profileDialog{FileDialog::Kind::Open,
                             QStringLiteral("Open machine profile"),
                             {},
                             QStringLiteral("Machine profiles (*.toml)")};
    FileDialog outputDialog{FileDialog::Kind::Save,
                            QStringLiteral("Export G-code"),
                            {},
                            QStringLiteral("G-code (*.ngc *.nc *.gcode);;All files (*)")};
};

// The file name a program of the work is offered under, with the machine's usual extension: the
// source's name without its extensions ("wing.cut", "wing.korvex.toml": "wing"), one side's
// program of a job with the side after it ("wing-left"), a program read from G-code with the
// machine's name after it so that the source is not offered for overwriting ("wing-grblhal"),
// and "toolpath" for work from no file.
QString programName(const WorkDocument& work, const MachineProfile& profile);

// The machine remembered in the application's settings, empty before the first export.
QString rememberedMachine();
// Remembers a built-in name as it is and a profile file by its absolute path.
void rememberMachine(const QString& machine);

// Reads the chosen profile, remembers it and writes the work's toolpath as G-code, naming the
// file it came from (none: "toolpath") as its source, with today's date and what a job says of
// its side, speed and material in the header; returns what the operator is told: the file
// written, then the summary.
// Throws Error: a profile that does not read is not remembered, and a failed write leaves the
// old file as it was.
QString exportGcode(const GcodeExportRequest& request, const WorkDocument& work);

} // namespace korvex
