#pragma once

#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <functional>
#include <memory>

#include "server/ReplyRouter.h"
#include "server/ServerProtocol.h"
#include "server/ServerRecords.h"

// The shape shared by the box's server sequences: numbered request steps, replies routed by path on the
// sequence's own network manager, a snapshot of the sign-in and the box that is handed back once.
class ServerSequence : public QObject {
    Q_OBJECT
public:
    void RunStep(int step);
    const stSignInState& Snapshot() const { return m_data; }
    // Started and not yet completed.
    bool IsRunning() const { return m_running; }
    void SetRequestTimeout(int ms) { m_protocol.SetRequestTimeout(ms); }

signals:
    void Complete(bool bSuc, stSignInState data, stBoxData box, QString strErrMsg);

protected slots:
    void FinishAction(QNetworkReply* reply);

protected:
    // `unknownReplyText` (marked with QT_TRANSLATE_NOOP in context "ServerSequence") completes a sequence that
    // gets a reply of a path it does not know.
    explicit ServerSequence(const char* unknownReplyText);

    // A new run: replies to the requests of earlier runs are dropped from here on.
    void Begin(const stSignInState& data, const stBoxData& box);
    void Finish(bool bSuc, const QString& strErrMsg) {
        m_running = false;
        emit Complete(bSuc, m_data, m_box, strErrMsg);
    }
    // A failed parse: the snapshot stays signed in unless the server no longer knows the token.
    void FailParse(bool bDropLine, const QString& strErrMsg) {
        m_data.bLogin = !bDropLine;
        Finish(false, strErrMsg);
    }
    // What a status reply tells about the box.
    static void TakeStatus(const stBoxData& from, stBoxData& to);

    // Made on first use (see ServerClient::Network).
    QNetworkAccessManager* Network();
    std::unique_ptr<QNetworkAccessManager> m_manager;
    ServerProtocol m_protocol;
    stSignInState m_data;
    stBoxData m_box;
    // Each step sends one request and gives its reply.
    QMap<int, std::function<QNetworkReply*()>> m_steps;
    ReplyRouter m_replies;

private:
    const char* m_unknownReplyText;
    int m_run = 0;
    bool m_running = false;
};
