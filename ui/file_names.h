// A file's name as the file system spells it (for the core) and as a window shows it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace korvex {

inline std::string pathText(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

inline QString pathShown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace korvex
