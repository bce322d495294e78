// The fonts of the windows' controls.
#pragma once

#include <QFont>

namespace korvex {

// "Open Sans" with a character height of `pixels` (without internal leading).
inline QFont openSans(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace korvex
