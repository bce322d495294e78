// Help → Korvex guide: a window that browses the guide page compiled into the program.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace korvex {

class GuideWindow : public QWidget {
    Q_OBJECT

  public:
    // A window of its own, kept by `owner` so it closes with the program.
    explicit GuideWindow(QWidget* owner);

    QTextBrowser* browser; // the guide page; its links move within it
};

// Shows `owner`'s guide window, made on first use, and brings it to the front.
GuideWindow& showGuide(QWidget& owner);

} // namespace korvex
