// A window's first size on its screen, and Esc closing it.
#include "ui/window_habits.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace korvex {

namespace {

// Sees the key only once no control inside has taken it: Qt hands an unaccepted key on to the
// parents, the window last.
class EscCloser : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            static_cast<QWidget*>(watched)->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QSize fittedToScreen(const QWidget& window, QSize wanted) {
    if (const QScreen* screen = window.screen()) {
        const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        wanted = wanted.boundedTo(screen->availableGeometry().size() - QSize(0, titleBar));
    }
    return wanted;
}

void closeOnEsc(QWidget& window) {
    window.installEventFilter(new EscCloser(&window));
}

} // namespace korvex
