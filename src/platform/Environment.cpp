#include "Environment.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <vector>
#else
#include <cstdlib>
#endif

namespace Platform {

#ifdef Q_OS_WIN

QString GetEnvironmentVariable(const QString& name) {
    const QByteArray key = name.toLocal8Bit();
    const DWORD size = ::GetEnvironmentVariableA(key.constData(), nullptr, 0);
    if (size == 0) return QString();
    std::vector<char> buffer(size + 1, '\0');
    const DWORD got = ::GetEnvironmentVariableA(key.constData(), buffer.data(), DWORD(buffer.size()));
    if (got == 0 || got >= buffer.size()) return QString();
    return QString::fromLocal8Bit(buffer.data(), int(got));
}

bool SetEnvironmentVariable(const QString& name, const QString& value) {
    return ::SetEnvironmentVariableA(name.toLocal8Bit().constData(), value.toLocal8Bit().constData()) != 0;
}

QString PathListSeparator() { return QStringLiteral(";"); }

#else

QString GetEnvironmentVariable(const QString& name) {
    const char* value = ::getenv(name.toLocal8Bit().constData());
    return value ? QString::fromLocal8Bit(value) : QString();
}

bool SetEnvironmentVariable(const QString& name, const QString& value) {
    return ::setenv(name.toLocal8Bit().constData(), value.toLocal8Bit().constData(), 1) == 0;
}

QString PathListSeparator() { return QStringLiteral(":"); }

#endif

}  // namespace Platform
