/*
 * Reads the client's settings, opening the store afresh for each value, so a reader keeps no
 * QSettings object between calls. The defaults given here apply when a key is absent.
 */
#include "platform/AppSettings.h"

namespace Platform {

std::unique_ptr<QSettings> OpenSettings() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\TarvoClient"),
                                       QSettings::NativeFormat);
#else
    // NativeFormat is passed explicitly along with the user scope, so organisation and application
    // names alone decide the file.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TarvoClient"),
                                       QStringLiteral("TarvoClient"));
#endif
}

namespace {
// The factory defaults of the boxes: used when the user has set nothing else.
const char kDefaultBoxPassword[] = "864209753";
const char kDefaultHotspotPassword[] = "7315594280";
}  // namespace

// The default stands in only for a missing key; a stored empty text comes back empty.
QString DefaultBoxPassword() {
    return OpenSettings()->value(QStringLiteral("defaultBoxPasswd"), QString::fromLatin1(kDefaultBoxPassword)).toString();
}

int TunnelTimeoutSeconds() {
    bool ok = false;
    const int seconds = OpenSettings()->value(QStringLiteral("tunnelTimeout"), 30).toInt(&ok);
    // Text that is no number, 0 and negative values all fall back to 30, so callers always get a
    // positive time.
    return ok && seconds > 0 ? seconds : 30;
}

QString DefaultHotspotPassword() {
    return OpenSettings()
        ->value(QStringLiteral("defaultHotspotPasswd"), QString::fromLatin1(kDefaultHotspotPassword))
        .toString();
}

QString LanguageSetting() { return OpenSettings()->value(QStringLiteral("language")).toString().trimmed(); }

}  // namespace Platform
