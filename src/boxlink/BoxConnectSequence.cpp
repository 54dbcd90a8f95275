/*
 * Chains two server requests: step 0 switches the box's VPN on, and its parsed reply starts step
 * 1, which reads the box's status. Start keeps the serial number and password in m_asked for both
 * requests, while the replies fill m_box. The first failure ends the run, and so does the status
 * reply.
 */
#include "boxlink/BoxConnectSequence.h"

#include <QNetworkReply>

BoxConnectSequence::BoxConnectSequence() : ServerSequence(QT_TRANSLATE_NOOP("ServerSequence", "未知错误")) {
    m_steps.insert(0, [this] {
        return m_protocol.SetBoxVpn(Network(), m_data.loginData.strServer, m_data.strToken, m_asked.strSN,
                                    m_asked.strPasswd, true);
    });
    m_steps.insert(
        1, [this] { return m_protocol.QueryBoxInfo(Network(), m_data.loginData.strServer, m_data.strToken, m_asked); });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceVpn), [this](QNetworkReply* r) { OnVpnReply(r); });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceStatus),
                  [this](QNetworkReply* r) { OnStatusReply(r); });
}

void BoxConnectSequence::Start(const stSignInState& data, const stBoxData& box) {
    Begin(data, box);
    m_asked.strSN = box.strSN;
    m_asked.strPasswd = box.strPasswd;
    m_asked.bVpn = false;
    m_asked.bOnline = false;
    if (!m_data.bLogin) {
        Finish(false, tr("客户端掉线"));
        return;
    }
    if (m_asked.strSN.isEmpty()) {
        Finish(false, tr("连接的设备SN无效"));
        return;
    }
    RunStep(0);
}

void BoxConnectSequence::OnVpnReply(QNetworkReply* reply) {
    stBoxData box;
    QString text;
    bool bDropLine = false;
    if (!m_protocol.ParseSetBoxVpn(reply, box, text, bDropLine)) {
        FailParse(bDropLine, text);
        return;
    }
    // The port and address must be in m_box before Networked is emitted, because BoxLink starts
    // the tunnel from them.
    m_box.bVpn = true;
    m_box.nServerPort = box.nServerPort;
    m_box.strServerIP = box.strServerIP;
    emit Networked(m_data, m_box);
    // If this read fails, the run completes as a failure with the VPN already on; BoxLink then
    // releases the box.
    RunStep(1);
}

void BoxConnectSequence::OnStatusReply(QNetworkReply* reply) {
    stBoxData box;
    QString text;
    bool bDropLine = false;
    if (!m_protocol.ParseQueryBoxInfo(reply, box, text, bDropLine)) {
        FailParse(bDropLine, text);
        return;
    }
    TakeStatus(box, m_box);
    Finish(true, tr("设备组网成功"));
}
