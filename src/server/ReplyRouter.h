#pragma once

#include <QMap>
#include <QString>
#include <functional>

class QNetworkReply;

// Hands each finished reply to the handler registered for its URL path (fully decoded, exact match) and
// releases the reply afterwards. Replies are matched by path only: there is no request identity.
class ReplyRouter {
public:
    using Handler = std::function<void(QNetworkReply*)>;

    void Add(const QString& path, Handler handler) { m_handlers.insert(path, std::move(handler)); }

    // Returns false when no handler knows the path (then `unknown` runs, if given).
    bool Dispatch(QNetworkReply* reply, const std::function<void()>& unknown = {}) const;

private:
    QMap<QString, Handler> m_handlers;
};
