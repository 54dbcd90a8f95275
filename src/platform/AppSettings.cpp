#include "AppSettings.h"

namespace Platform {

std::unique_ptr<QSettings> OpenSettings() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\TarvoClient"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TarvoClient"),
                                       QStringLiteral("TarvoClient"));
#endif
}

}  // namespace Platform
