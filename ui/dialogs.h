// The platform's file dialogs and message boxes, behind an interface that tests can answer.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace korvex {

// An open-file or save-file dialog: its title and the file last chosen in it, which it offers
// the next time.
struct FileDialog {
    enum class Kind { Open, Save };
    Kind kind;
    QString title;
    QString fileName;
    QString filter = {}; // Qt's name filters ("Machine profiles (*.toml)"); empty for any file
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Shows the dialog; true with dialog.fileName set to the chosen full path, false if cancelled.
    virtual bool execute(QWidget* parent, FileDialog& dialog) = 0;
    // A modal message with one OK button.
    virtual void information(QWidget* parent, const QString& text) = 0;
    // The same titled with the command it reports on ("Export G-code"). Dialogs that show no
    // titles show the text alone.
    virtual void report(QWidget* parent, const QString& title, const QString& text);
    // The error box: error icon, OK and Cancel. True for OK.
    virtual bool error(QWidget* parent, const QString& text) = 0;
    // A warning with one OK button, titled with what failed ("Open job"): how the menu bar's
    // commands report their errors, which leave nothing half done.
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    // Ends the program at once, saving nothing (the error box's Cancel).
    [[noreturn]] virtual void terminate() = 0;
    // The machine profile for an export: one of `choices`, `current` selected at first;
    // nothing if cancelled. Dialogs that offer no choices answer Cancel.
    virtual std::optional<QString> chooseMachine(QWidget* parent, const QStringList& choices,
                                                 const QString& current);
    // Runs a dialog of our own modally; true if it was accepted. Dialogs that run none answer
    // Cancel.
    virtual bool runModal(QDialog& dialog);
    // A question with a button for each of `choices`, the last one also taken by Esc and the
    // window's close button: the index of the choice. Dialogs that ask nothing answer the last.
    virtual int ask(QWidget* parent, const QString& title, const QString& text,
                    const QStringList& choices);
    // A line of text, `initial` offered; none if cancelled. Dialogs that ask nothing answer
    // Cancel.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title,
                                           const QString& label, const QString& initial);
};

// What to do with work that is not saved, before a command drops it.
enum class UnsavedChoice { Save, Discard, Cancel };
// Asks "Save", "Discard" or "Cancel", Cancel also taken by Esc and the window's close button.
UnsavedChoice askToSave(Dialogs& dialogs, QWidget* parent, const QString& title,
                        const QString& text);

// The application title: the executable's file name without its extension, which the message
// boxes carry ("/opt/korvex/korvex.bin" gives "korvex"; a leading dot is no extension).
QString applicationTitle(const QString& executablePath);

// Qt's widgets: QFileDialog (not the desktop's own, so typing any path works the same
// everywhere), opening in the folder last chosen in a dialog of its title when it offers no
// file, and QMessageBox, titled with the application title but for the warnings.
class QtDialogs : public Dialogs {
  public:
    bool execute(QWidget* parent, FileDialog& dialog) override;
    void information(QWidget* parent, const QString& text) override;
    void report(QWidget* parent, const QString& title, const QString& text) override;
    bool error(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    [[noreturn]] void terminate() override;
    std::optional<QString> chooseMachine(QWidget* parent, const QStringList& choices,
                                         const QString& current) override;
    bool runModal(QDialog& dialog) override;
    int ask(QWidget* parent, const QString& title, const QString& text,
            const QStringList& choices) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& initial) override;
};

} // namespace korvex
