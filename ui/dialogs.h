// The platform's file dialogs and message boxes, behind an interface that tests can answer.
#pragma once

#include <QString>

class QWidget;

namespace korvex {

// An open-file or save-file dialog: its title and the file last chosen in it, which it offers
// the next time.
struct FileDialog {
    enum class Kind { Open, Save };
    Kind kind;
    QString title;
    QString fileName;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Shows the dialog; true with dialog.fileName set to the chosen full path, false if cancelled.
    virtual bool execute(QWidget* parent, FileDialog& dialog) = 0;
    // A modal message with one OK button.
    virtual void information(QWidget* parent, const QString& text) = 0;
    // The error box: error icon, OK and Cancel. True for OK.
    virtual bool error(QWidget* parent, const QString& text) = 0;
    // Ends the program at once, saving nothing (the error box's Cancel).
    [[noreturn]] virtual void terminate() = 0;
};

// The application title: the executable's file name without its extension, which the message
// boxes carry ("/opt/korvex/korvex.bin" gives "korvex"; a leading dot is no extension).
QString applicationTitle(const QString& executablePath);

// Qt's widgets: QFileDialog (not the desktop's own, so typing any path works the same
// everywhere) and QMessageBox, titled with the application title.
class QtDialogs : public Dialogs {
  public:
    bool execute(QWidget* parent, FileDialog& dialog) override;
    void information(QWidget* parent, const QString& text) override;
    bool error(QWidget* parent, const QString& text) override;
    [[noreturn]] void terminate() override;
};

} // namespace korvex
