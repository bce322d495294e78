// The files named on the command line, each opened as the File menu opens its kind.
#include "ui/Unit1.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace korvex {

namespace {

enum class FileKind { Job, CutFile, Profile, Program, Unknown };

// A file whose name says nothing, known as the desktop knows it by type: by its first line.
FileKind kindByContent(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Unknown;
    const QByteArray start = file.read(64);
    if (start.startsWith("# Korvex job"))
        return FileKind::Job;
    if (start.startsWith("T:") && start.indexOf(" XG:") > 2)
        return FileKind::CutFile;
    return FileKind::Unknown;
}

// By the last extension, in any case, as the File menu's filters name them: .toml a job
// (NAME.korvex.toml too), .cut a cut file, .dxf and .dat a profile, .ngc .nc .gcode .tap .txt a
// program; a file with none of them by its first line.
FileKind fileKindOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("toml"))
        return FileKind::Job;
    if (suffix == QLatin1String("cut"))
        return FileKind::CutFile;
    if (suffix == QLatin1String("dxf") || suffix == QLatin1String("dat"))
        return FileKind::Profile;
    static const QStringList programs = {QStringLiteral("ngc"), QStringLiteral("nc"),
                                         QStringLiteral("gcode"), QStringLiteral("tap"),
                                         QStringLiteral("txt")};
    if (programs.contains(suffix))
        return FileKind::Program;
    return kindByContent(path);
}

QString unknownFileKindText(const QString& path) {
    return path + QStringLiteral(": Korvex opens jobs (.toml), cut files (.cut), profiles (.dxf, "
                                 ".dat) and G-code programs (.ngc, .nc, .gcode, .tap, .txt).");
}

} // namespace

void TForm1::openFiles(const QStringList& paths) {
    QStringList profiles;
    for (const QString& path : paths)
        if (fileKindOf(path) == FileKind::Profile)
            profiles << path;
    if (profiles.size() > 2) {
        dialogs_.warning(this, QStringLiteral("Import profiles"),
                         QStringLiteral("Import profiles takes one or two profiles, G then D; %1 "
                                        "were given: %2.")
                             .arg(profiles.size())
                             .arg(profiles.join(QStringLiteral(", "))));
        profiles.clear();
    }
    bool profilesOpened = false;
    for (const QString& path : paths) {
        switch (fileKindOf(path)) {
        case FileKind::Job:
            OpenJobDialog.fileName = path; // Open job offers it next, as if chosen there
            openJob(path);
            break;
        case FileKind::CutFile:
            openCutFileNamed(path);
            break;
        case FileKind::Profile:
            // Both profiles in one import, where the first of them stands.
            if (!profiles.isEmpty() && !profilesOpened)
                importProfiles(profiles);
            profilesOpened = true;
            break;
        case FileKind::Program:
            OpenProgramDialog.fileName = path;
            openProgramAsking(path);
            break;
        case FileKind::Unknown:
            dialogs_.warning(this, QStringLiteral("Open"), unknownFileKindText(path));
            break;
        }
    }
}

} // namespace korvex
