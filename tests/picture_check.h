// Compares a picture with a reference PNG; on a difference the actual picture is written next to
// the reference as NAME.actual.png, so a person can look at both.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace korvex::test {

inline QString colourText(QRgb c) {
    return QStringLiteral("%1 %2 %3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// "" when every pixel has the reference's colour, else what differs and where the actual is.
inline QString pictureDifference(const QImage& actual, const QString& expectedPath) {
    const QImage expected(expectedPath);
    QString difference;
    if (expected.isNull()) {
        difference = QStringLiteral("no reference picture at ") + expectedPath;
    } else if (actual.size() != expected.size()) {
        difference = QStringLiteral("size %1 x %2, reference %3 x %4")
                         .arg(actual.width())
                         .arg(actual.height())
                         .arg(expected.width())
                         .arg(expected.height());
    } else {
        long count = 0;
        QString first;
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y) | 0xFF000000u;
                const QRgb e = expected.pixel(x, y) | 0xFF000000u;
                if (a == e)
                    continue;
                if (count++ == 0)
                    first = QStringLiteral("(%1, %2) is %3, reference %4")
                                .arg(x)
                                .arg(y)
                                .arg(colourText(a), colourText(e));
            }
        if (count != 0)
            difference = QStringLiteral("%1 pixels differ, first %2").arg(count).arg(first);
    }
    if (difference.isEmpty())
        return difference;
    QString actualPath = expectedPath;
    if (actualPath.endsWith(QStringLiteral(".png")))
        actualPath.chop(4);
    actualPath += QStringLiteral(".actual.png");
    actual.save(actualPath);
    return difference + QStringLiteral("; actual picture: ") + actualPath;
}

} // namespace korvex::test
