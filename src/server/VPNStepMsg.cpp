#include "VPNStepMsg.h"

namespace {
// The run a request was sent for, kept on its reply.
constexpr char kRunProperty[] = "tarvoStepRun";
}  // namespace

VPNStepMsg::VPNStepMsg(const char* unknownReplyText) : m_unknownReplyText(unknownReplyText) {
    RegisterServerMetaTypes();
}

QNetworkAccessManager* VPNStepMsg::Network() {
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        connect(m_manager.get(), &QNetworkAccessManager::finished, this, &VPNStepMsg::FinishAction);
    }
    return m_manager.get();
}

void VPNStepMsg::Begin(const stSignInState& data) {
    m_data = data;
    ++m_run;
    m_running = true;
}

void VPNStepMsg::RunStep(int step) {
    const auto it = m_steps.constFind(step);
    if (it == m_steps.constEnd()) {
        Finish(false, tr("未知错误"));
        return;
    }
    m_protocol.SetSslConfiguration(m_data.sslConfiguration);
    if (QNetworkReply* reply = it.value()()) reply->setProperty(kRunProperty, m_run);
}

void VPNStepMsg::FinishAction(QNetworkReply* reply) {
    // A reply for a run given up on (its sign-in ended and a new run began) must not drive the new one.
    if (!m_running || reply->property(kRunProperty).toInt() != m_run) {
        reply->deleteLater();
        return;
    }
    m_replies.Dispatch(reply, [this] { Finish(false, tr(m_unknownReplyText)); });
}

void VPNStepMsg::TakeStatus(const stBoxData& from, stBoxData& to) {
    to.bVpn = from.bVpn;
    to.nServerPort = from.nServerPort;
    to.strSN = from.strSN;
    to.strBind = from.strBind;
    to.strIP = from.strIP;
    to.strServerIP = from.strServerIP;
}
