// The dialogs' remembered folders and entries, under one group each in QSettings.
#include "ui/settings.h"

#include "ui/profile_import_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>

#include <array>

namespace korvex {

namespace {

// Stores and reads back single values under fixed keys. Each call works through its own
// short-lived QSettings, so nothing is cached here, and the application's and organization's names
// must be set before the first call. A key never written reads as an empty string, or as 0 for the
// baud rate. The import dialog's entries go through one table of keys and controls, which saving
// and restoring both walk.
const QString kJobMachineKey = QStringLiteral("job/machine");
const QString kPortKey = QStringLiteral("connect/port");
const QString kStreamMachineKey = QStringLiteral("connect/machine");
const QString kBaudKey = QStringLiteral("connect/baud");

// The folder keys are the dialogs' titles; a '/' would open a group, so it is spelt out.
QString folderKey(const QString& title) {
    // A title "Job/Part" becomes the key "folders/Job%2FPart", one entry directly under "folders".
    QString key = title;
    key.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return QStringLiteral("folders/") + key;
}

// Borrows the dialog's controls, so it must not outlive the dialog. The array sizes are part of
// the type: a further entry needs its count raised as well.
struct ImportEntries {
    std::array<std::pair<QString, QLineEdit*>, 5> edits;
    std::array<std::pair<QString, QComboBox*>, 2> choices;
};

// A const dialog still yields controls that can be written to, since const covers only its
// pointers. That lets restoring and saving share this table.
ImportEntries importEntries(const ProfileImportDialog& d) {
    return {
        {{{QStringLiteral("import/chordG"), d.chordG},
          {QStringLiteral("import/chordD"), d.chordD},
          {QStringLiteral("import/tolerance"), d.tolerance},
          {QStringLiteral("import/minStep"), d.minStep},
          {QStringLiteral("import/cornerAngle"), d.cornerAngle}}},
        {{{QStringLiteral("import/units"), d.units}, {QStringLiteral("import/timing"), d.timing}}}};
}

} // namespace

QString rememberedFolder(const QString& title) {
    return QSettings().value(folderKey(title)).toString();
}

void rememberFolder(const QString& title, const QString& chosenFile) {
    // Only the folder is kept, as an absolute path, so it does not depend on the directory a later
    // run starts in.
    QSettings().setValue(folderKey(title), QFileInfo(chosenFile).absolutePath());
}

void restoreImportEntries(ProfileImportDialog& dialog) {
    const QSettings settings;
    const ImportEntries entries = importEntries(dialog);
    for (const auto& [key, edit] : entries.edits)
        if (settings.contains(key))
            edit->setText(settings.value(key).toString());
    // A text the list does not hold leaves the dialog's own choice.
    for (const auto& [key, box] : entries.choices) {
        // Choices are stored by their text, not their index, so a list put in another order still
        // restores the same choice.
        const int index = box->findText(settings.value(key).toString());
        if (index >= 0)
            box->setCurrentIndex(index);
    }
}

void rememberImportEntries(const ProfileImportDialog& dialog) {
    QSettings settings;
    const ImportEntries entries = importEntries(dialog);
    for (const auto& [key, edit] : entries.edits)
        settings.setValue(key, edit->text());
    for (const auto& [key, box] : entries.choices)
        settings.setValue(key, box->currentText());
}

QString rememberedJobMachine() {
    return QSettings().value(kJobMachineKey).toString();
}

void rememberJobMachine(const QString& machine) {
    QSettings().setValue(kJobMachineKey, machine);
}

QString rememberedPort() {
    return QSettings().value(kPortKey).toString();
}

void rememberPort(const QString& port) {
    QSettings().setValue(kPortKey, port);
}

qint32 rememberedBaud() {
    // toInt() also gives 0 for a stored text that is no number.
    return QSettings().value(kBaudKey).toInt();
}

void rememberBaud(qint32 baud) {
    QSettings().setValue(kBaudKey, baud);
}

QString rememberedStreamMachine() {
    return QSettings().value(kStreamMachineKey).toString();
}

void rememberStreamMachine(const QString& machine) {
    QSettings().setValue(kStreamMachineKey, machine);
}

} // namespace korvex
