// File → Export G-code: the dialogs and the remembered machine around the core's G-code writer.
#include "ui/gcode_export.h"
#include "ui/file_names.h"

#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace korvex {

namespace {

const QString kMachineKey = QStringLiteral("export/machine");

} // namespace

QString rememberedMachine() {
    return QSettings().value(kMachineKey).toString();
}

void rememberMachine(const QString& machine) {
    const bool builtIn = isBuiltInMachine(machine.toStdString());
    QSettings().setValue(kMachineKey, builtIn ? machine : QFileInfo(machine).absoluteFilePath());
}

std::optional<GcodeExportRequest> GcodeExportDialogs::ask(Dialogs& dialogs, QWidget* parent) {
    QStringList choices;
    for (const std::string& name : builtInMachineNames())
        choices << QString::fromStdString(name);
    const QString remembered = rememberedMachine();
    QString current = remembered;
    if (!remembered.isEmpty() && !choices.contains(remembered)) {
        current = kProfileFileChoice;
        if (profileDialog.fileName.isEmpty())
            profileDialog.fileName = remembered;
    }
    choices << kProfileFileChoice;

    const std::optional<QString> machine = dialogs.chooseMachine(parent, choices, current);
    if (!machine)
        return std::nullopt;
    GcodeExportRequest request{*machine, {}};
    if (*machine == kProfileFileChoice) {
        if (!dialogs.execute(parent, profileDialog))
            return std::nullopt;
        request.machine = profileDialog.fileName;
    }
    if (!dialogs.execute(parent, outputDialog))
        return std::nullopt;
    request.output = outputDialog.fileName;
    return request;
}

std::string exportGcode(const GcodeExportRequest& request, const WorkDocument& work) {
    const MachineProfile profile = machineProfile(pathText(request.machine));
    QSettings().setValue(kMachineKey, request.machine);
    const std::string& source = work.sourceName();
    const GcodeOptions options{.source = source.empty() ? "toolpath" : source,
                               .heat = work.origin().heatOn};
    return gcodeSummaryText(
        writeGcode(pathText(request.output), work.toolpath(), profile, options));
}

} // namespace korvex
