// Help → Korvex guide: the guide page in a text browser, one window per main window.
#include "ui/guide_window.h"

#include "ui/window_habits.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace korvex {

GuideWindow::GuideWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(QStringLiteral("Korvex guide"));
    browser = new QTextBrowser(this);
    // The page is compiled in and its links are its own sections; nothing leaves the program.
    browser->setOpenExternalLinks(false);
    browser->document()->setDocumentMargin(14);
    browser->setSource(QUrl(QStringLiteral("qrc:/guide.html")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    resize(fittedToScreen(*this, QSize(760, 820)));
    closeOnEsc(*this);
}

GuideWindow& showGuide(QWidget& owner) {
    auto* guide = owner.findChild<GuideWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (guide == nullptr)
        guide = new GuideWindow(&owner);
    guide->show();
    guide->raise();
    guide->activateWindow();
    return *guide;
}

} // namespace korvex
