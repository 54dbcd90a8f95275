/*
 * Passes environment access to the Native layer, converting names and values on the way.
 */
#include "platform/Environment.h"

#include "platform/native/NativeEnv.h"
#include "platform/NativeText.h"

namespace Platform {

QString GetEnvironmentVariable(const QString& name) {
    std::string value;
    // A failed lookup gives a null QString, which isEmpty() does not tell apart from an empty
    // value.
    if (!Native::GetEnv(ToNative(name), &value)) return QString();
    return FromNative(value);
}

bool SetEnvironmentVariable(const QString& name, const QString& value) {
    return Native::SetEnv(ToNative(name), ToNative(value));
}

QString PathListSeparator() { return QString::fromLatin1(Native::PathListSeparator()); }

}  // namespace Platform
