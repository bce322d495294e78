// File → Export G-code: the dialogs and the remembered machine around the core's G-code writer.
#include "ui/gcode_export.h"
#include "ui/file_names.h"

#include "job/job_plan.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "model/error.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <string_view>

namespace korvex {

namespace {

// The one settings key behind rememberedMachine, rememberMachine and exportGcode. Its value is
// either a built-in name or a profile file's path; GcodeExportDialogs::ask tells them apart by
// looking the value up among the built-in names.
const QString kMachineKey = QStringLiteral("export/machine");

// The chosen machine's profile, to name its program by; for a profile file that does not read,
// its name with the default extension: the export itself reports that file's fault.
MachineProfile namingProfile(const QString& machine) {
    try {
        return machineProfile(pathText(machine));
    } catch (const Error&) {
        MachineProfile p;
        // Only the last extension goes: "/shop/mill.v2.toml" gives "mill.v2".
        p.name = QFileInfo(machine).completeBaseName().toStdString();
        return p;
    }
}

// The source's name without the extension Korvex gave it; a dot of the name's own stays
// ("wing_v1.2.cut": "wing_v1.2").
QString sourceStem(const std::string& file) {
    QString name = QString::fromStdString(file);
    // The double extension must stand before ".toml": the first match wins, and "wing.korvex.toml"
    // would otherwise end as "wing.korvex".
    QStringList extensions{QStringLiteral(".korvex.toml"), QStringLiteral(".toml"),
                           QStringLiteral(".cut")};
    // The listed program extensions carry no dot, so one is put in front; without it a name merely
    // ending in those letters would be cut.
    for (const std::string_view extension : kProgramExtensions)
        extensions << QLatin1Char('.') +
                          QString::fromLatin1(extension.data(), qsizetype(extension.size()));
    for (const QString& extension : extensions)
        if (name.endsWith(extension)) {
            name.chop(extension.size());
            return name;
        }
    // Files with other extensions lose just the last one: "foil.dxf" gives "foil".
    return QFileInfo(name).completeBaseName();
}

} // namespace

QString programName(const WorkDocument& work, const MachineProfile& profile) {
    const ToolpathOrigin& origin = work.origin();
    QString name = sourceStem(origin.file);
    if (name.isEmpty())
        name = QStringLiteral("toolpath");
    // Only a job has sides to tell apart, and a job planned whole (Side::Both) gets no suffix.
    if (origin.kind == ToolpathOrigin::Kind::Job && origin.side != Side::Both)
        name += origin.side == Side::Left ? QStringLiteral("-left") : QStringLiteral("-right");
    if (origin.kind == ToolpathOrigin::Kind::Program)
        name += QLatin1Char('-') + QString::fromStdString(profile.name);
    // The profile's extension brings its own dot; ask relies on the same when it completes a typed
    // name.
    return name + QString::fromStdString(profile.extension);
}

QString rememberedMachine() {
    // A key that was never written gives an invalid QVariant, whose text is empty.
    return QSettings().value(kMachineKey).toString();
}

void rememberMachine(const QString& machine) {
    const bool builtIn = isBuiltInMachine(machine.toStdString());
    // A relative path would point elsewhere once the program runs from another working directory.
    QSettings().setValue(kMachineKey, builtIn ? machine : QFileInfo(machine).absoluteFilePath());
}

// Each cancel returns at once, but what was accepted before it stays in the two file dialogs and
// is offered at the next export.
std::optional<GcodeExportRequest> GcodeExportDialogs::ask(Dialogs& dialogs, QWidget* parent,
                                                          const WorkDocument& work) {
    QStringList choices;
    for (const std::string& name : builtInMachineNames())
        choices << QString::fromStdString(name);
    const QString remembered = rememberedMachine();
    QString current = remembered;
    // A remembered value outside the built-in names is a profile file. The chooser then starts at
    // the file entry, and the file itself is offered unless this run has already chosen one.
    if (!remembered.isEmpty() && !choices.contains(remembered)) {
        current = kProfileFileChoice;
        if (profileDialog.fileName.isEmpty())
            profileDialog.fileName = remembered;
    }
    // Added after the lookup above, so that the lookup sees built-in names alone.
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
    const MachineProfile profile = namingProfile(request.machine);
    const QString extension = QString::fromStdString(profile.extension);
    const QString offered = programName(work, profile);
    // Keeps the folder of the last output but renews the name, as work or machine may have
    // changed: after "/cuts/tail.ngc" an offered "wing.ngc" becomes "/cuts/wing.ngc".
    outputDialog.fileName = outputDialog.fileName.isEmpty()
                                ? offered
                                : QFileInfo(outputDialog.fileName).dir().filePath(offered);
    if (!dialogs.execute(parent, outputDialog))
        return std::nullopt;
    // "wing" gets the machine's extension, while "wing.txt" has a suffix and stays as typed.
    if (QFileInfo(outputDialog.fileName).suffix().isEmpty())
        outputDialog.fileName += extension;
    request.output = outputDialog.fileName;
    return request;
}

QString exportGcode(const GcodeExportRequest& request, const WorkDocument& work) {
    const MachineProfile profile = machineProfile(pathText(request.machine));
    // Stands between reading the profile and writing: a profile that throws is not remembered, but
    // a machine whose write fails is offered again next time.
    QSettings().setValue(kMachineKey, request.machine);
    const std::string& source = work.sourceName();
    GcodeOptions options{.source = source.empty() ? "toolpath" : source,
                         .heat = work.origin().heatOn,
                         .speed = work.origin().speed,
                         .date = QDate::currentDate().toString(Qt::ISODate).toStdString()};
    // Work that came from no job has no job details to add, and its header keeps just the options
    // set above.
    if (work.job())
        describeJob(options, work.job()->job, work.origin().side);
    const GcodeSummary summary =
        writeGcode(pathText(request.output), work.toolpath(), profile, options);
    return QStringLiteral("Written to ") + request.output + QLatin1Char('\n') +
           QString::fromStdString(gcodeSummaryText(summary));
}

} // namespace korvex
