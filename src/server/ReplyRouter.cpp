/*
 * Runs the handler found for the reply's path synchronously; deletion is only scheduled after it
 * returns, so handlers can read the reply.
 */
#include "server/ReplyRouter.h"

#include <QNetworkReply>

bool ReplyRouter::Dispatch(QNetworkReply* reply, const std::function<void()>& unknown) const {
    if (!reply) return false;
    const auto it = m_handlers.constFind(reply->url().path(QUrl::FullyDecoded));
    const bool known = it != m_handlers.constEnd();
    if (known)
        it.value()(reply);
    else if (unknown)
        unknown();
    reply->deleteLater();
    return known;
}
