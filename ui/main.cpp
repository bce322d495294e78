// Program start: the main window, then the help window, hidden; the event loop until the main
// window closes.
#include "model/number_text.h"
#include "ui/Unit2.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt names the application after the whole file name; the message boxes want it without
    // its extension.
    QApplication::setApplicationName(korvex::applicationTitle(QString::fromLocal8Bit(argv[0])));
    // The settings (the machine last exported for) live under this name.
    QApplication::setOrganizationName(QStringLiteral("Korvex"));
    korvex::thousandsSeparator(); // the regional separator is fixed at start

    QIcon icon;
    icon.addFile(QStringLiteral(":/icon_64.png"));
    icon.addFile(QStringLiteral(":/icon_256.png"));
    QApplication::setWindowIcon(icon);

    korvex::QtDialogs dialogs;
    korvex::TForm2 help;
    korvex::MainWindow window(dialogs, help);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
