// The top-level window: the menu bar above the main form, which keeps its client area, and
// beside it, once a program is opened, the dock of its report.
#pragma once

#include "document/work_document.h"

#include <QMainWindow>

class QAction;
class QCloseEvent;
class QMenu;
class QScrollArea;

class QDockWidget;
class QPlainTextEdit;

namespace korvex {

class Dialogs;
class MachinePanel;
class MaterialsWindow;
class TForm1;
class TForm2;
class View3dWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    // Makes the main form with `dialogs` and `help` as its client area.
    MainWindow(Dialogs& dialogs, TForm2& help);
    ~MainWindow() override;

    TForm1& form() const { return *form_; }
    const WorkDocument& work() const { return work_; }

    QAction* exportAction;      // File → Export G-code…
    QAction* importAction;      // File → Import profiles…
    QAction* newJobAction;      // File → New job…
    QAction* openJobAction;     // File → Open job…
    QAction* openProgramAction; // File → Open program…
    QMenu* recentMenu;          // File → Open Recent, one entry a file, filled as the menu opens
    QAction* openAction;        // File → Open .cut file… (the Open .cut file button's command)
    QAction* saveAction;        // File → Save .cut file… (the Save button's command)
    QAction* quitAction;        // File → Quit
    QAction* view3dAction;      // View → 3D view
    QAction* connectAction;     // Machine → Connect…
    QAction* materialsAction;   // Machine → Materials…
    // The client area's frame: it scrolls the form when the window is smaller than the form.
    QScrollArea* clientArea;

    // Fills File → Open Recent from the stored list; empty, it is disabled.
    void fillRecentMenu();

  protected:
    // Refused while the machine panel runs a program or the heat may be on.
    void closeEvent(QCloseEvent* event) override;

  private:
    void createMenu();
    QAction* addCommand(QMenu* menu, const QString& text, const QKeySequence& keys,
                        void (TForm1::*handler)());
    // The 3D view and the machine panel, each made on first use and brought to the front.
    void show3dView();
    void showMachinePanel();
    void showMaterials();
    void showProgramReport(const QString& title, const QString& report);
    // The panel's wire drawn in the 3D view, once both are made.
    void followController();

    Dialogs& dialogs_;
    WorkDocument work_; // the work at hand, which the form, the 3D view and the panel share
    TForm1* form_;
    View3dWindow* view3d_ = nullptr;
    MachinePanel* panel_ = nullptr;
    MaterialsWindow* materials_ = nullptr;
    QDockWidget* reportDock_ = nullptr; // beside the picture: the report of the program opened
    QPlainTextEdit* report_ = nullptr;
};

} // namespace korvex
