/*
 * Takes a box out of the VPN in up to three requests: device list, box status, VPN switch. Each
 * reply handler either sends the next step or finishes, so only one request of the sequence is
 * under way at a time. All steps work on m_data.boxData, which must already hold the serial number
 * and password.
 */
#include "VPNDisconnMsg.h"

#include <QNetworkReply>

VPNDisconnMsg::VPNDisconnMsg() : VPNStepMsg(QT_TRANSLATE_NOOP("VPNStepMsg", "位置错误")) {
    m_steps.insert(0,
                   [this] { return m_protocol.QueryBoxList(Network(), m_data.loginData.strServer, m_data.strToken); });
    m_steps.insert(1, [this] {
        return m_protocol.QueryBoxInfo(Network(), m_data.loginData.strServer, m_data.strToken, m_data.boxData);
    });
    // Step numbers are keys and 2 is not used, so OnStatusReply has to ask for 3 by name.
    m_steps.insert(3, [this] {
        return m_protocol.SetBoxVpn(Network(), m_data.loginData.strServer, m_data.strToken, m_data.boxData.strSN,
                                    m_data.boxData.strPasswd, false);
    });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceList), [this](QNetworkReply* r) { OnListReply(r); });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceStatus),
                  [this](QNetworkReply* r) { OnStatusReply(r); });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceVpn), [this](QNetworkReply* r) { OnVpnOffReply(r); });
}

void VPNDisconnMsg::Start(const stSignInState& data) {
    Begin(data);
    if (!m_data.bLogin) {
        Finish(false, tr("客户端掉线了"));
        return;
    }
    // Without a serial number or password no box can be addressed, so there is nothing to switch
    // off and the job ends as a success.
    if (m_data.boxData.strSN.isEmpty() || m_data.boxData.strPasswd.isEmpty()) {
        Finish(true, tr("设备关闭VPN成功"));
        return;
    }
    RunStep(0);
}

void VPNDisconnMsg::OnListReply(QNetworkReply* reply) {
    QVector<stBoxData> boxes;
    QString text;
    bool bDropLine = false;
    if (!m_protocol.ParseQueryBoxList(reply, boxes, text, bDropLine)) {
        FailParse(bDropLine, tr("拉取设备列表失败"));
        return;
    }
    for (const stBoxData& box : qAsConst(boxes)) {
        if (box.strSN != m_data.boxData.strSN) continue;
        // An offline box ends the job here as a success, without a status or switch request.
        m_data.boxData.bOnline = box.bOnline;
        if (box.bOnline)
            RunStep(1);
        else
            Finish(true, tr("拉取设备列表成功"));
        return;
    }
    // Reached only when no list entry has the serial number; this too counts as success.
    Finish(true, tr("设备SN不存在"));
}

void VPNDisconnMsg::OnStatusReply(QNetworkReply* reply) {
    stBoxData box;
    QString text;
    bool bDropLine = false;
    if (!m_protocol.ParseQueryBoxInfo(reply, box, text, bDropLine)) {
        FailParse(bDropLine, tr("拉取设备信息失败"));
        return;
    }
    TakeStatus(box, m_data.boxData);
    RunStep(3);
}

void VPNDisconnMsg::OnVpnOffReply(QNetworkReply* reply) {
    stBoxData box;
    QString text;
    bool bDropLine = false;
    // A refusal (the box is someone else's now, a time-out) leaves the box networked: not a success.
    if (!m_protocol.ParseSetBoxVpn(reply, box, text, bDropLine)) {
        FailParse(bDropLine, text);
        return;
    }
    m_data.boxData.bVpn = false;
    m_data.boxData.nServerPort = 0;
    m_data.boxData.strServerIP.clear();
    Finish(true, tr("设备断开联机成功"));
}
