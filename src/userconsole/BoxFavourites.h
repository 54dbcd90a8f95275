#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// The boxes a user starred, by serial number, kept in the settings per management server and user (the
// group "favourites"), so that another user of the PC, or the same name on another server, starts with none.
// Every change is written at once.
class BoxFavourites : public QObject {
    Q_OBJECT
public:
    // server: the server's address as the sign-in used it (ServerProtocol::ServerBase).
    BoxFavourites(const QString& server, const QString& user, QObject* parent = nullptr);

    // "favourites/<server>/<user>", both parts percent-encoded (an address holds "/" and ":", and a name any
    // character), the name's ASCII letters in lower case.
    static QString SettingsKey(const QString& server, const QString& user);

    const QSet<QString>& Serials() const { return m_serials; }
    bool Contains(const QString& sn) const { return m_serials.contains(sn); }
    void Set(const QString& sn, bool starred);
    void Toggle(const QString& sn) { Set(sn, !Contains(sn)); }
    // "只看收藏", kept beside the stars (under "favouritesOnly/<server>/<user>").
    bool OnlyStarred() const;
    void SetOnlyStarred(bool on);

signals:
    void Changed();

private:
    QString m_key;
    QString m_onlyKey;
    QSet<QString> m_serials;
};
