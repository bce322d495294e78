// The top-level window: the menu bar above the main form, which stays the whole client area.
#pragma once

#include <QMainWindow>

class QAction;

namespace korvex {

class Dialogs;
class TForm1;
class TForm2;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // Makes the main form with `dialogs` and `help` as its client area.
    MainWindow(Dialogs& dialogs, TForm2& help);

    TForm1& form() const { return *form_; }

    QAction* importAction;  // File → Import profiles…
    QAction* exportAction;  // File → Export G-code…
    QAction* newJobAction;  // File → New job…
    QAction* openJobAction; // File → Open job…
    QAction* quitAction;    // File → Quit

  private:
    void createMenu();

    TForm1* form_;
};

} // namespace korvex
