// File → Export G-code: the operator's choice of machine profile and output file, and the export.
#pragma once

#include "document/work_document.h"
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
    // of them is cancelled.
    std::optional<GcodeExportRequest> ask(Dialogs& dialogs, QWidget* parent);

    FileDialog profileDialog{FileDialog::Kind::Open,
                             QStringLiteral("Open machine profile"),
                             {},
                             QStringLiteral("Machine profiles (*.toml)")};
    FileDialog outputDialog{FileDialog::Kind::Save,
                            QStringLiteral("Export G-code"),
                            {},
                            QStringLiteral("G-code (*.ngc *.nc *.gcode);;All files (*)")};
};

// The machine remembered in the application's settings, empty before the first export.
QString rememberedMachine();
// Remembers a built-in name as it is and a profile file by its absolute path.
void rememberMachine(const QString& machine);

// Reads the chosen profile, remembers it and writes the work's toolpath as G-code, naming the
// file it came from (none: "toolpath") as its source; returns the summary for the operator.
// Throws Error: a profile that does not read is not remembered, and a failed write leaves the
// old file as it was.
std::string exportGcode(const GcodeExportRequest& request, const WorkDocument& work);

} // namespace korvex
