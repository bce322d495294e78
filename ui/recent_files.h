// File → Open Recent: the jobs, cut files and programs last opened or saved, most recent first,
// kept in the application's QSettings so that every window and every run shares them.
#pragma once

#include <QList>
#include <QString>

namespace korvex {

struct RecentFile {
    enum class Kind { Job, CutFile, Program };
    Kind kind;
    QString path;    // absolute
    QString machine = {}; // a program's: the machine it was read for
    bool operator==(const RecentFile&) const = default;
};

inline constexpr int kRecentFilesMax = 8;

// The list as stored, most recent first.
QList<RecentFile> recentFiles();
// Puts the file first, once, and keeps the first kRecentFilesMax.
void addRecentFile(RecentFile::Kind kind, const QString& path, const QString& machine = {});
void removeRecentFile(const QString& path);

} // namespace korvex
