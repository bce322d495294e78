// Program start: the command line, the main window, then the help window, hidden; the files the
// command line names; the event loop until the main window closes.
#include "model/number_text.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#ifndef KORVEX_VERSION
#define KORVEX_VERSION "unknown"
#endif

namespace {

void describe(QCommandLineParser& parser) {
    // Qt prints the description as it stands: its lines are broken here.
    parser.setApplicationDescription(QStringLiteral(
        "Korvex prepares and previews toolpaths for four-axis hot-wire foam cutters and\n"
        "sends them to the machine. Each FILE opens as the File menu opens its kind: a\n"
        "job (.toml) in the job dialog, a cut file (.cut), one or two profiles (.dxf,\n"
        ".dat: G, then D) in Import profiles, or a G-code program (.ngc, .nc, .gcode,\n"
        ".tap, .txt) for the machine asked for."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A job, cut file, profile or program to open."),
                                 QStringLiteral("[FILE...]"));
}

// --help and --version print and end before any window, so they need no display.
bool asksForTextOnly(int argc, char** argv) {
    QCommandLineParser parser;
    describe(parser);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version")) ||
           parser.isSet(QStringLiteral("help-all"));
}

void nameApplication(const char* executable) {
    // Qt names the application after the whole file name; the message boxes want it without
    // its extension.
    QCoreApplication::setApplicationName(
        korvex::applicationTitle(QString::fromLocal8Bit(executable)));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION));
    // The settings (the machine last exported for) live under this name.
    QCoreApplication::setOrganizationName(QStringLiteral("Korvex"));
}

} // namespace

int main(int argc, char** argv) {
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication(argv[0]);
        QCommandLineParser parser;
        describe(parser);
        parser.process(app); // prints and exits
        return 0;
    }
    QApplication app(argc, argv);
    nameApplication(argv[0]);
    // The desktop entry's name: the desktop matches the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvex.Korvex"));
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);          // an unknown option ends here with its message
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
    // Once the window is up, so that each file's dialog or warning stands over it.
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        QTimer::singleShot(0, &window, [&window, files] { window.form().openFiles(files); });
    return QApplication::exec();
}
