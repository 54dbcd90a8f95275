/*
 * Networks a box with a signed-in PC through two chained requests. Start checks the sign-in and
 * the serial number, then sends step 0, which switches the box's VPN on; its reply handler sends
 * step 1, which asks for the status. m_box holds what the requests carry, while m_data.boxData
 * collects what the replies bring.
 */
#include "VPNConnMsg.h"

#include <QNetworkReply>

VPNConnMsg::VPNConnMsg() : VPNStepMsg(QT_TRANSLATE_NOOP("VPNStepMsg", "未知错误")) {
    m_steps.insert(0, [this] {
        return m_protocol.SetBoxVpn(Network(), m_data.loginData.strServer, m_data.strToken, m_box.strSN,
                                    m_box.strPasswd, true);
    });
    m_steps.insert(
        1, [this] { return m_protocol.QueryBoxInfo(Network(), m_data.loginData.strServer, m_data.strToken, m_box); });
    // Replies are matched to handlers by request path, so a step whose path has no entry here
    // would never move the sequence on.
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceVpn), [this](QNetworkReply* r) { OnVpnReply(r); });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceStatus),
                  [this](QNetworkReply* r) { OnStatusReply(r); });
}

void VPNConnMsg::Start(const stSignInState& data, const QString& strSN, const QString& strPasswd) {
    Begin(data);
    m_box.strSN = strSN;
    m_box.strPasswd = strPasswd;
    m_box.bVpn = false;
    m_box.bOnline = false;
    if (!m_data.bLogin) {
        Finish(false, tr("客户端掉线"));
        return;
    }
    if (m_box.strSN.isEmpty()) {
        Finish(false, tr("连接的设备SN无效"));
        return;
    }
    RunStep(0);
}

void VPNConnMsg::OnVpnReply(QNetworkReply* reply) {
    stBoxData box;
    QString text;
    bool bDropLine = false;
    if (!m_protocol.ParseSetBoxVpn(reply, box, text, bDropLine)) {
        FailParse(bDropLine, text);
        return;
    }
    // The switch reply proves the VPN is on; port and address are kept before the status request
    // goes out.
    m_data.boxData.bVpn = true;
    m_data.boxData.nServerPort = box.nServerPort;
    m_data.boxData.strServerIP = box.strServerIP;
    RunStep(1);
}

void VPNConnMsg::OnStatusReply(QNetworkReply* reply) {
    stBoxData box;
    QString text;
    bool bDropLine = false;
    if (!m_protocol.ParseQueryBoxInfo(reply, box, text, bDropLine)) {
        FailParse(bDropLine, text);
        return;
    }
    TakeStatus(box, m_data.boxData);
    Finish(true, tr("设备组网成功"));
}
