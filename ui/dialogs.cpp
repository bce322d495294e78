// Qt implementations of the file dialogs and message boxes.
#include "ui/dialogs.h"

#include "ui/settings.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>

namespace korvex {

namespace {

// Our texts break lines with CR LF; Qt's labels break at LF alone.
QString forDisplay(const QString& text) {
    // The argument is const, so a copy is changed. Only the pair is replaced: "A\r\nB" becomes
    // "A\nB", and a CR standing alone stays.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

// With no slash lastIndexOf gives -1, so mid starts at 0 and takes the whole text.
QString applicationTitle(const QString& executablePath) {
    QString name = executablePath.mid(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot only: "tool.v2.bin" gives "tool.v2". A dot at 0 (".korvex") and no dot
    // at all (-1) both leave the name whole.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// The dialog's fileName is both input and output: it selects the file offered, and changes only on
// acceptance, so after a cancel the next call offers the same file again.
bool QtDialogs::execute(QWidget* parent, FileDialog& dialog) {
    QFileDialog box(parent, dialog.title);
    box.setOption(QFileDialog::DontUseNativeDialog);
    // Any name may be typed, also one that does not exist: opening it then reports the error.
    box.setFileMode(QFileDialog::AnyFile);
    if (dialog.kind == FileDialog::Kind::Save) {
        box.setAcceptMode(QFileDialog::AcceptSave);
        // Qt asks nothing about an existing file here. The name may not be final yet: saveJob and
        // GcodeExportDialogs::ask add an extension to a name typed without one.
        box.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        box.setAcceptMode(QFileDialog::AcceptOpen);
    }
    if (!dialog.filter.isEmpty())
        box.setNameFilter(dialog.filter);
    // A file to offer brings its own folder, so the folder remembered for this title counts only
    // when there is no file, and Qt's default only when there is neither.
    if (!dialog.fileName.isEmpty())
        box.selectFile(dialog.fileName);
    else if (const QString folder = rememberedFolder(dialog.title); !folder.isEmpty())
        box.setDirectory(folder);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.fileName = box.selectedFiles().constFirst();
    // Stored under the title, so dialogs with different titles keep separate folders, while two
    // with the same title share one.
    rememberFolder(dialog.title, dialog.fileName);
    return true;
}

void QtDialogs::information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), forDisplay(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogs::report(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, forDisplay(text), QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogs::error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), forDisplay(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    // Esc and the window's close button count as Cancel, the box's escape button, and so give
    // false.
    return box.exec() == QMessageBox::Ok;
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, forDisplay(text), QMessageBox::Ok, parent);
    box.exec();
}

// Drops the title and goes through the virtual information, so an implementation that overrides
// only that one still receives the reports.
void Dialogs::report(QWidget* parent, const QString&, const QString& text) {
    information(parent, text);
}

// The index of the last choice, which callers must therefore make the harmless one: three choices
// give 2, an empty list gives -1.
int Dialogs::ask(QWidget*, const QString&, const QString&, const QStringList& choices) {
    return static_cast<int>(choices.size()) - 1;
}

UnsavedChoice askToSave(Dialogs& dialogs, QWidget* parent, const QString& title,
                        const QString& text) {
    // In the order of UnsavedChoice; Cancel last, as ask takes the last for Esc.
    const int at =
        dialogs.ask(parent, title, text,
                    {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")});
    if (at == 0)
        return UnsavedChoice::Save;
    // Any index but 0 and 1 ends as Cancel, so an unexpected answer drops no work.
    return at == 1 ? UnsavedChoice::Discard : UnsavedChoice::Cancel;
}

int QtDialogs::ask(QWidget* parent, const QString& title, const QString& text,
                   const QStringList& choices) {
    QMessageBox box(QMessageBox::Warning, title, forDisplay(text), QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    // The size is read before the button is appended: of three choices the first two see 1 and 2
    // and get AcceptRole, the third sees 3 and gets RejectRole. The list keeps the buttons in the
    // order of the choices, so a position in it is the answer.
    for (const QString& choice : choices)
        buttons << box.addButton(choice, buttons.size() + 1 == choices.size()
                                             ? QMessageBox::RejectRole
                                             : QMessageBox::AcceptRole);
    if (!buttons.isEmpty()) {
        // The choice that changes nothing is the default: Enter never stops a cut by accident.
        box.setDefaultButton(static_cast<QPushButton*>(buttons.back()));
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    const auto at = buttons.indexOf(box.clickedButton());
    // A clicked button outside the list counts as the last choice; with no choices the result is
    // -1.
    return at < 0 ? static_cast<int>(choices.size()) - 1 : static_cast<int>(at);
}

std::optional<QString> Dialogs::askText(QWidget*, const QString&, const QString&, const QString&) {
    return std::nullopt;
}

std::optional<QString> QtDialogs::askText(QWidget* parent, const QString& title,
                                          const QString& label, const QString& initial) {
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(label);
    box.setTextValue(initial);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty line comes back as an empty string, which differs from the nullopt of a
    // cancel.
    return box.textValue();
}

std::optional<QString> Dialogs::chooseMachine(QWidget*, const QStringList&, const QString&) {
    return std::nullopt;
}

std::optional<QString> QtDialogs::chooseMachine(QWidget* parent, const QStringList& choices,
                                                const QString& current) {
    QInputDialog box(parent);
    box.setWindowTitle(QStringLiteral("Machine profile"));
    box.setLabelText(QStringLiteral("Export G-code for:"));
    // The items come before the text value, because the value selects one of them.
    box.setComboBoxItems(choices);
    box.setComboBoxEditable(false);
    // A current machine that is not listed selects nothing, and the list stays at its first entry.
    if (choices.contains(current))
        box.setTextValue(current);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

bool Dialogs::runModal(QDialog&) {
    return false;
}

bool QtDialogs::runModal(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogs::terminate() {
    // _Exit runs no destructors and no atexit handlers, so nothing that relies on them for saving
    // or cleaning up gets its turn.
    std::_Exit(EXIT_FAILURE);
}

} // namespace korvex
