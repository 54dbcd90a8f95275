#pragma once

#include <QSettings>
#include <memory>

namespace Platform {

// The per-user settings store of the client. Every reader and writer opens it through here, so that the
// location is decided in one place (the registry key on Windows, an INI file under $XDG_CONFIG_HOME here).
std::unique_ptr<QSettings> OpenSettings();

// Password the client sends for a box whose record carries none (setting "defaultBoxPasswd").
QString DefaultBoxPassword();

// Seconds a tunnel has to come up, at its start or after a lost connection (setting "tunnelTimeout", 30).
int TunnelTimeoutSeconds();

// Password the hotspot page offers for a box's hotspot (setting "defaultHotspotPasswd").
QString DefaultHotspotPassword();

// The interface language the user chose (setting "language": "zh" or "en"); empty when none was chosen.
QString LanguageSetting();

}  // namespace Platform
