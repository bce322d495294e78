// The recent files as a QSettings array of kinds and paths.
#include "ui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace korvex {

namespace {

// Keeps the recent files in the application's settings, newest first. Nothing is cached: adding or
// removing reads the whole list, changes it and writes it back through store. These strings are
// the stored format, so changing one cuts off entries already saved.
const QString kArray = QStringLiteral("recent");
const QString kPathKey = QStringLiteral("path");
const QString kKindKey = QStringLiteral("kind");
const QString kJob = QStringLiteral("job");
const QString kCutFile = QStringLiteral("cut");
const QString kProgram = QStringLiteral("program");
const QString kMachineKey = QStringLiteral("machine");

// The cut file leaves the switch by break, so the function ends in a return for every value.
QString kindText(RecentFile::Kind kind) {
    switch (kind) {
    case RecentFile::Kind::Job:
        return kJob;
    case RecentFile::Kind::Program:
        return kProgram;
    case RecentFile::Kind::CutFile:
        break;
    }
    return kCutFile;
}

void store(const QList<RecentFile>& files) {
    QSettings settings;
    settings.remove(kArray); // a shorter list must not keep the old tail
    settings.beginWriteArray(kArray, static_cast<int>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(kPathKey, files[i].path);
        settings.setValue(kKindKey, kindText(files[i].kind));
        if (files[i].kind == RecentFile::Kind::Program)
            settings.setValue(kMachineKey, files[i].machine);
    }
    settings.endArray();
}

} // namespace

QList<RecentFile> recentFiles() {
    QSettings settings;
    QList<RecentFile> files;
    // The size is 0 when nothing has been stored yet, and the list comes back empty.
    const int size = settings.beginReadArray(kArray);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        const QString path = settings.value(kPathKey).toString();
        // An entry edited by hand into something unreadable is skipped, not offered.
        if (path.isEmpty())
            continue;
        // A kind that is neither program nor job, even a missing one, reads as a cut file.
        const QString kind = settings.value(kKindKey).toString();
        if (kind == kProgram)
            files.append({RecentFile::Kind::Program, path, settings.value(kMachineKey).toString()});
        else
            files.append(
                {kind == kJob ? RecentFile::Kind::Job : RecentFile::Kind::CutFile, path, {}});
    }
    settings.endArray();
    return files;
}

void addRecentFile(RecentFile::Kind kind, const QString& path, const QString& machine) {
    // Made absolute so that one file named in two ways, relative and full, gets one entry.
    const RecentFile file{kind, QFileInfo(path).absoluteFilePath(), machine};
    QList<RecentFile> files = recentFiles();
    // Dropping the old entry first moves a reopened file to the top instead of listing it twice.
    // Only the path counts, not the kind.
    files.removeIf([&](const RecentFile& f) { return f.path == file.path; });
    files.prepend(file);
    if (files.size() > kRecentFilesMax)
        files.resize(kRecentFilesMax);
    store(files);
}

// Compares the text as stored, so pass the path as recentFiles gives it. The settings are written
// only if an entry went.
void removeRecentFile(const QString& path) {
    QList<RecentFile> files = recentFiles();
    if (files.removeIf([&](const RecentFile& f) { return f.path == path; }) > 0)
        store(files);
}

} // namespace korvex
