// Prints the MIME type the shared MIME database gives each file named, one "FILE TYPE" a line.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    for (const QString& path : app.arguments().mid(1))
        std::fputs(qPrintable(path + QLatin1Char(' ') + database.mimeTypeForFile(path).name() +
                              QLatin1Char('\n')),
                   stdout);
    return 0;
}
