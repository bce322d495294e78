// The top-level window: a menu bar over the main form, sized so the form keeps its own size.
#include "ui/main_window.h"

#include "ui/Unit1.h"
#include "ui/guide_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace korvex {

MainWindow::MainWindow(Dialogs& dialogs, TForm2& help) : form_(new TForm1(dialogs, help, this)) {
    // The form owns the caption (Open .cut file shows the file's path there); the top-level
    // window carries it.
    setWindowTitle(form_->windowTitle());
    connect(form_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    const QSize client = form_->size();
    createMenu();
    setCentralWidget(form_);
    // The menu bar's height as the main window's layout will give it, so the form keeps its size.
    QMenuBar* bar = menuBar();
    int barHeight = bar->heightForWidth(client.width());
    if (barHeight < 0)
        barHeight = bar->sizeHint().height();
    resize(client.width(), client.height() + barHeight);
}

void MainWindow::createMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Export stays the first entry: the end-to-end run reaches it with one Down.
    exportAction = file->addAction(QStringLiteral("&Export G-code…"));
    importAction = file->addAction(QStringLiteral("&Import profiles…"));
    connect(importAction, &QAction::triggered, form_, &TForm1::ImportProfilesClick);
    newJobAction = file->addAction(QStringLiteral("&New job…"));
    connect(newJobAction, &QAction::triggered, form_, &TForm1::NewJobClick);
    openJobAction = file->addAction(QStringLiteral("&Open job…"));
    connect(openJobAction, &QAction::triggered, form_, &TForm1::OpenJobClick);
    file->addSeparator();
    connect(exportAction, &QAction::triggered, form_, &TForm1::ExportGcodeClick);
    quitAction = file->addAction(QStringLiteral("&Quit"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* guide = helpMenu->addAction(QStringLiteral("Korvex &guide"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    connect(guide, &QAction::triggered, this, [this] { showGuide(*this); });
}

} // namespace korvex
