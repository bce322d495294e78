// What the window's dialogs remember between runs: the file dialogs' folders, the import
// dialog's options, the job dialog's machine and the machine panel's port and machine, all in
// the application's QSettings.
#pragma once

#include <QString>

namespace korvex {

class ProfileImportDialog;

// The folder of the file last chosen in the file dialog titled `title`, empty before the first.
QString rememberedFolder(const QString& title);
void rememberFolder(const QString& title, const QString& chosenFile);

// The import dialog's option entries (chords, tolerance, step, units, corner angle, timing) as
// the last successful import left them; the files and the speed are not kept, the speed being
// the window's own.
void restoreImportEntries(ProfileImportDialog& dialog);
void rememberImportEntries(const ProfileImportDialog& dialog);

// The machine of the job last loaded or saved, empty before the first; a new job starts with it.
QString rememberedJobMachine();
void rememberJobMachine(const QString& machine);

// The machine panel's port and machine (a built-in name or a profile file's path) of the last
// connection that opened, empty before the first.
QString rememberedPort();
void rememberPort(const QString& port);
QString rememberedStreamMachine();
void rememberStreamMachine(const QString& machine);
// The baud rate of the last connection; 0 for none.
qint32 rememberedBaud();
void rememberBaud(qint32 baud);

} // namespace korvex
