// The recent files as a QSettings array of kinds and paths.
#include "ui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace korvex {

namespace {

// These names are the stored format: changing one makes lists saved earlier unreadable.
const QString kArray = QStringLiteral("recent");
const QString kPathKey = QStringLiteral("path");
const QString kKindKey = QStringLiteral("kind");
const QString kJob = QStringLiteral("job");
const QString kCutFile = QStringLiteral("cut");

void store(const QList<RecentFile>& files) {
    QSettings settings;
    settings.remove(kArray); // a shorter list must not keep the old tail
    settings.beginWriteArray(kArray, static_cast<int>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(kPathKey, files[i].path);
        settings.setValue(kKindKey, files[i].kind == RecentFile::Kind::Job ? kJob : kCutFile);
    }
    settings.endArray();
}

} // namespace

// Without a stored array the size is 0 and the list comes back empty.
QList<RecentFile> recentFiles() {
    QSettings settings;
    QList<RecentFile> files;
    const int size = settings.beginReadArray(kArray);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        const QString path = settings.value(kPathKey).toString();
        // An entry edited by hand into something unreadable is skipped, not offered.
        if (path.isEmpty())
            continue;
        // Any kind other than "job", even a missing one, reads as a cut file.
        const auto kind = settings.value(kKindKey).toString() == kJob ? RecentFile::Kind::Job
                                                                      : RecentFile::Kind::CutFile;
        files.append({kind, path});
    }
    settings.endArray();
    return files;
}

void addRecentFile(RecentFile::Kind kind, const QString& path) {
    // Made absolute so that the entry does not depend on the current folder and the same file is
    // recognised below.
    const RecentFile file{kind, QFileInfo(path).absoluteFilePath()};
    QList<RecentFile> files = recentFiles();
    // Only the path is compared, so a file added again under the other kind replaces its old
    // entry.
    files.removeIf([&](const RecentFile& f) { return f.path == file.path; });
    files.prepend(file);
    // With 8 other files stored, the new one makes 9 and the oldest drops off the end.
    if (files.size() > kRecentFilesMax)
        files.resize(kRecentFilesMax);
    store(files);
}

void removeRecentFile(const QString& path) {
    QList<RecentFile> files = recentFiles();
    // The path is compared as given, so it must be in the stored, absolute form. Settings are
    // written only if an entry went.
    if (files.removeIf([&](const RecentFile& f) { return f.path == path; }) > 0)
        store(files);
}

} // namespace korvex
