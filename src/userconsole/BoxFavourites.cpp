/*
 * Holds the starred serial numbers as a set in memory, loaded once by the constructor and written
 * back as a whole on each real change, before Changed is emitted. The "only starred" switch is not
 * cached: it is read from the settings at each call, and setting it emits no signal.
 */
#include "userconsole/BoxFavourites.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "platform/AppSettings.h"

namespace {

// Encoding turns "/" into "%2F", so an address cannot add levels to the key. The result is plain
// ASCII, so fromLatin1 loses nothing.
QString KeyPart(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// "<group>/<server>/<user>"; the server takes a name in any case of its ASCII letters, as does the registry
// on Windows.
QString Key(const char* group, const QString& server, const QString& user) {
    QString name = user;
    // Only A to Z are folded: "Anna" and "anna" share a key, while "É" and "é" stay apart.
    for (QChar& c : name)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(group), KeyPart(server), KeyPart(name));
}

}  // namespace

BoxFavourites::BoxFavourites(const QString& server, const QString& user, QObject* parent)
    : QObject(parent), m_key(SettingsKey(server, user)), m_onlyKey(Key("favouritesOnly", server, user)) {
    for (const QString& sn : Platform::OpenSettings()->value(m_key).toStringList())
        if (!sn.isEmpty()) m_serials.insert(sn);
}

QString BoxFavourites::SettingsKey(const QString& server, const QString& user) {
    return Key("favourites", server, user);
}

bool BoxFavourites::OnlyStarred() const {
    return Platform::OpenSettings()->value(m_onlyKey, false).toBool();
}

void BoxFavourites::SetOnlyStarred(bool on) {
    const auto settings = Platform::OpenSettings();
    // A missing key reads as false, so switching off removes the entry.
    if (on)
        settings->setValue(m_onlyKey, true);
    else
        settings->remove(m_onlyKey);
}

void BoxFavourites::Set(const QString& sn, bool starred) {
    // Setting what is already set neither writes nor signals.
    if (sn.isEmpty() || starred == Contains(sn)) return;
    if (starred)
        m_serials.insert(sn);
    else
        m_serials.remove(sn);
    const auto settings = Platform::OpenSettings();
    if (m_serials.isEmpty()) {
        settings->remove(m_key);
    } else {
        QStringList list(m_serials.cbegin(), m_serials.cend());
        // A QSet has no fixed order; sorting makes equal sets store equal lists.
        std::sort(list.begin(), list.end());
        settings->setValue(m_key, list);
    }
    emit Changed();
}
