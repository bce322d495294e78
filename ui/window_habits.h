// What every window of ours does on the desktop: a first size within the screen, and Esc to close.
#pragma once

#include <QSize>

class QWidget;

namespace korvex {

// `wanted`, no larger than the screen `window` is on less its panels and the title bar that the
// window system adds round the window.
QSize fittedToScreen(const QWidget& window, QSize wanted);

// Esc closes `window` (or hides a dock), unless the control with the focus takes the key itself,
// as a table's open editor does; a QDialog does so on its own.
void closeOnEsc(QWidget& window);

} // namespace korvex
