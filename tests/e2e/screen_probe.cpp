// Test tool for the end-to-end run: grabs the virtual display and reads pixels of a screenshot.
//   screen_probe grab OUT.png            the whole screen of $DISPLAY
//   screen_probe pixel FILE X Y          prints "R G B"
//   screen_probe darkest FILE X Y W H    prints the smallest of R, G, B in the rectangle
//   screen_probe count FILE X Y W H R G B  prints how many pixels of the rectangle have that colour
//   screen_probe compare FILE REFERENCE    prints what differs (and writes REFERENCE.actual.png),
//                                          nothing when the pictures are the same
#include "../picture_check.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "grab") == 0) {
        QGuiApplication app(argc, argv);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        return shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    if (argc >= 5 && std::strcmp(argv[1], "pixel") == 0) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const QColor c = image.pixelColor(std::atoi(argv[3]), std::atoi(argv[4]));
        std::printf("%d %d %d\n", c.red(), c.green(), c.blue());
        return image.isNull() ? 1 : 0;
    }
    if (argc >= 7 && std::strcmp(argv[1], "darkest") == 0) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]);
        const int w = std::atoi(argv[5]), h = std::atoi(argv[6]);
        int darkest = 255;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const QColor c = image.pixelColor(x, y);
                darkest = std::min({darkest, c.red(), c.green(), c.blue()});
            }
        std::printf("%d\n", darkest);
        return image.isNull() ? 1 : 0;
    }
    if (argc >= 10 && std::strcmp(argv[1], "count") == 0) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]);
        const int w = std::atoi(argv[5]), h = std::atoi(argv[6]);
        const QColor want(std::atoi(argv[7]), std::atoi(argv[8]), std::atoi(argv[9]));
        int count = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                count += image.pixelColor(x, y) == want ? 1 : 0;
        std::printf("%d\n", count);
        return image.isNull() ? 1 : 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "compare") == 0) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const QString difference =
            korvex::test::pictureDifference(image, QString::fromLocal8Bit(argv[3]));
        if (!difference.isEmpty())
            std::printf("%s\n", qPrintable(difference));
        return image.isNull() ? 1 : 0;
    }
    std::fprintf(stderr, "usage: screen_probe grab OUT | pixel FILE X Y | darkest FILE X Y W H"
                         " | count FILE X Y W H R G B | compare FILE REFERENCE\n");
    return 2;
}
