#include "boxlink/ServerSequence.h"

namespace {
// The run a request was sent for, kept on its reply.
constexpr char kRunProperty[] = "tarvoStepRun";
}  // namespace

ServerSequence::ServerSequence(const char* unknownReplyText) : m_unknownReplyText(unknownReplyText) {
    RegisterServerMetaTypes();
}

QNetworkAccessManager* ServerSequence::Network() {
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        connect(m_manager.get(), &QNetworkAccessManager::finished, this, &ServerSequence::FinishAction);
    }
    return m_manager.get();
}

void ServerSequence::Begin(const stSignInState& data, const stBoxData& box) {
    m_data = data;
    m_box = box;
    ++m_run;
    m_running = true;
}

void ServerSequence::RunStep(int step) {
    const auto it = m_steps.constFind(step);
    if (it == m_steps.constEnd()) {
        Finish(false, tr("未知错误"));
        return;
    }
    m_protocol.SetSslConfiguration(m_data.sslConfiguration);
    if (QNetworkReply* reply = it.value()()) reply->setProperty(kRunProperty, m_run);
}

void ServerSequence::FinishAction(QNetworkReply* reply) {
    // A reply for a run given up on (its sign-in ended and a new run began) must not drive the new one.
    if (!m_running || reply->property(kRunProperty).toInt() != m_run) {
        reply->deleteLater();
        return;
    }
    m_replies.Dispatch(reply, [this] { Finish(false, tr(m_unknownReplyText)); });
}

void ServerSequence::TakeStatus(const stBoxData& from, stBoxData& to) {
    to.bVpn = from.bVpn;
    to.nServerPort = from.nServerPort;
    to.strSN = from.strSN;
    to.strBind = from.strBind;
    to.strIP = from.strIP;
    to.strServerIP = from.strServerIP;
}
