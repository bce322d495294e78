// The top-level window: a menu bar over the main form, sized so the form keeps its own size, and
// a scrolling frame round the form for screens too small to show it whole.
#include "ui/main_window.h"

#include "ui/Unit1.h"
#include "ui/guide_window.h"
#include "ui/machine_panel.h"
#include "ui/materials_window.h"
#include "ui/recent_files.h"
#include "ui/scene_view.h"
#include "ui/view3d_window.h"
#include "ui/window_habits.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace korvex {

MainWindow::MainWindow(Dialogs& dialogs, TForm2& help)
    : dialogs_(dialogs), form_(new TForm1(work_, dialogs, help, this)) {
    // The form owns the caption (Open .cut file shows the file's path there); the top-level
    // window carries it.
    setWindowTitle(form_->windowTitle());
    connect(form_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(form_, &TForm1::programOpened, this, &MainWindow::showProgramReport);
    const QSize client = form_->size();
    createMenu();
    // The form keeps its size and layout; without a frame the scroll area adds nothing round it
    // when the window is large enough.
    clientArea = new QScrollArea(this);
    clientArea->setFrameShape(QFrame::NoFrame);
    clientArea->setWidgetResizable(false);
    clientArea->setFocusPolicy(Qt::NoFocus); // Tab goes from control to control as before
    clientArea->setWidget(form_);
    setCentralWidget(clientArea);
    // The menu bar's height as the main window's layout will give it, so the form keeps its size.
    QMenuBar* bar = menuBar();
    int barHeight = bar->heightForWidth(client.width());
    if (barHeight < 0)
        barHeight = bar->sizeHint().height();
    resize(fittedToScreen(*this, QSize(client.width(), client.height() + barHeight)));
}

MainWindow::~MainWindow() {
    // The windows that read the work go before it does.
    delete panel_;
    delete view3d_;
    delete clientArea; // and the form in it
}

QAction* MainWindow::addCommand(QMenu* menu, const QString& text, const QKeySequence& keys,
                                void (TForm1::*handler)()) {
    QAction* action = menu->addAction(text);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, form_, handler);
    return action;
}

void MainWindow::createMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Export stays the first entry: the end-to-end run reaches it with one Down.
    exportAction = addCommand(file, QStringLiteral("&Export G-code…"),
                              QKeySequence(Qt::CTRL | Qt::Key_E), &TForm1::ExportGcodeClick);
    importAction = addCommand(file, QStringLiteral("&Import profiles…"),
                              QKeySequence(Qt::CTRL | Qt::Key_I), &TForm1::ImportProfilesClick);
    newJobAction = addCommand(file, QStringLiteral("&New job…"), QKeySequence(Qt::CTRL | Qt::Key_N),
                              &TForm1::NewJobClick);
    openJobAction = addCommand(file, QStringLiteral("&Open job…"),
                               QKeySequence(Qt::CTRL | Qt::Key_J), &TForm1::OpenJobClick);
    openProgramAction =
        addCommand(file, QStringLiteral("Open &program…"),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), &TForm1::OpenProgramClick);
    recentMenu = file->addMenu(QStringLiteral("Open &Recent"));
    file->addSeparator();
    // The original buttons' commands, errors and all, under the keys every program gives them.
    openAction = addCommand(file, QStringLiteral("Open .&cut file…"),
                            QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::Button1Click);
    saveAction = addCommand(file, QStringLiteral("&Save .cut file…"),
                            QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::Button7Click);
    file->addSeparator();
    quitAction = file->addAction(QStringLiteral("&Quit"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    // Another window or run may have changed the list since.
    connect(file, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    view3dAction = viewMenu->addAction(QStringLiteral("&3D view"));
    view3dAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    connect(view3dAction, &QAction::triggered, this, &MainWindow::show3dView);

    QMenu* machineMenu = menuBar()->addMenu(QStringLiteral("&Machine"));
    connectAction = machineMenu->addAction(QStringLiteral("&Connect…"));
    connectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(connectAction, &QAction::triggered, this, &MainWindow::showMachinePanel);
    materialsAction = machineMenu->addAction(QStringLiteral("&Materials…"));
    connect(materialsAction, &QAction::triggered, this, &MainWindow::showMaterials);

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* guide = helpMenu->addAction(QStringLiteral("Korvex &guide"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    connect(guide, &QAction::triggered, this, [this] { showGuide(*this); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (panel_ != nullptr && panel_->busy()) {
        dialogs_.warning(this, QStringLiteral("Quit"),
                         QStringLiteral("A program is running on the machine, or its heat may be "
                                        "on: stop it with STOP in the machine panel before "
                                        "quitting."));
        event->ignore();
        return;
    }
    if (!form_->mayDropEditedJob(QStringLiteral("Quit"), QStringLiteral("quitting"))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::show3dView() {
    if (view3d_ == nullptr) {
        view3d_ = new View3dWindow(work_, *this);
        connect(form_, &TForm1::animationMoved, view3d_, &View3dWindow::showAnimatedWire);
        followController();
    }
    view3d_->show();
    view3d_->raise();
    view3d_->activateWindow();
    view3d_->view->setFocus();
}

void MainWindow::showProgramReport(const QString& title, const QString& report) {
    if (reportDock_ == nullptr) {
        reportDock_ = new QDockWidget(this);
        reportDock_->setObjectName(QStringLiteral("programReport"));
        report_ = new QPlainTextEdit(reportDock_);
        report_->setReadOnly(true);
        report_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        report_->setMinimumWidth(420);
        reportDock_->setWidget(report_);
        closeOnEsc(*reportDock_);
        addDockWidget(Qt::RightDockWidgetArea, reportDock_);
    }
    reportDock_->setWindowTitle(QStringLiteral("Program report: %1").arg(title));
    report_->setPlainText(report);
    reportDock_->show();
}

void MainWindow::showMaterials() {
    if (materials_ == nullptr)
        materials_ = new MaterialsWindow(dialogs_, *this);
    else
        materials_->refreshList(); // another program may have changed the library since
    materials_->show();
    materials_->raise();
    materials_->activateWindow();
}

void MainWindow::showMachinePanel() {
    if (panel_ == nullptr) {
        panel_ = new MachinePanel(work_, dialogs_, *this);
        followController();
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void MainWindow::followController() {
    if (panel_ != nullptr && view3d_ != nullptr)
        connect(panel_, &MachinePanel::controllerWireMoved, view3d_,
                &View3dWindow::showControllerWire);
}

void MainWindow::fillRecentMenu() {
    recentMenu->clear();
    const QList<RecentFile> files = recentFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const RecentFile& file = files[i];
        QString shown = QDir::toNativeSeparators(file.path);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&")); // a name's '&' is no mnemonic
        QString kind = QStringLiteral("cut file");
        if (file.kind == RecentFile::Kind::Job)
            kind = QStringLiteral("job");
        else if (file.kind == RecentFile::Kind::Program)
            kind = QStringLiteral("program for %1").arg(QFileInfo(file.machine).fileName());
        QAction* action =
            recentMenu->addAction(QStringLiteral("&%1 %2 (%3)").arg(i + 1).arg(shown, kind));
        connect(action, &QAction::triggered, form_, [this, file] { form_->OpenRecent(file); });
    }
    recentMenu->setEnabled(!files.isEmpty());
}

} // namespace korvex
