// What the window's dialogs remember between runs: the file dialogs' folders, the import
// dialog's options and the job dialog's machine, all in the application's QSettings.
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

} // namespace korvex
