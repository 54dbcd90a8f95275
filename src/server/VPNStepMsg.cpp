#include "VPNStepMsg.h"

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

void VPNStepMsg::RunStep(int step) {
    const auto it = m_steps.constFind(step);
    if (it == m_steps.constEnd()) {
        Finish(false, tr("未知错误"));
        return;
    }
    m_protocol.SetSslConfiguration(m_data.sslConfiguration);
    it.value()();
}

void VPNStepMsg::FinishAction(QNetworkReply* reply) {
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
