#pragma once

#include <QFile>
#include <QString>

#include <string>

// Paths and texts between Qt and the Qt-free layer, which speaks UTF-8 on Windows and the file-name
// encoding elsewhere.
namespace Platform {

inline std::string ToNative(const QString& text) {
#ifdef Q_OS_WIN
    return text.toStdString();
#else
    return QFile::encodeName(text).toStdString();
#endif
}

inline QString FromNative(const std::string& text) {
#ifdef Q_OS_WIN
    return QString::fromStdString(text);
#else
    return QFile::decodeName(QByteArray::fromStdString(text));
#endif
}

}  // namespace Platform
