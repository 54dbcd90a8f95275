#pragma once

// For tests that call the protocol directly: a reply that is deleted with its owner, waited for, and a
// sign-in that gives back the token.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <memory>

#include "server/ServerProtocol.h"

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using Reply = std::unique_ptr<QNetworkReply, ReplyDeleter>;

inline Reply Wait(QNetworkReply* reply) {
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(20000);
    }
    return Reply(reply);
}

// The token of a sign-in at `address`, or empty when it is refused; the result and its text on request.
inline QString SignInAt(ServerProtocol& protocol, QNetworkAccessManager& manager, const QString& address,
                        const QString& name, const QString& passwd, stLoginResult* out = nullptr,
                        QString* text = nullptr) {
    stLoginData data;
    data.strUsrName = name;
    data.strUsrPasswd = passwd;
    data.strVersion = kClientProtocolVersion;
    data.strServer = address;
    Reply reply = Wait(protocol.Login(&manager, data));
    stLoginResult result;
    QString ignored;
    bool bDropLine = true;
    const bool bSuc = protocol.ParseLogin(reply.get(), result, text ? *text : ignored, bDropLine);
    if (out) *out = result;
    return bSuc ? result.strToken : QString();
}
