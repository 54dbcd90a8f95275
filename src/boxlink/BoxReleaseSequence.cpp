/*
 * Looks the box up in the server's list, reads its status and then switches its VPN off, each
 * reply handler starting the next step. m_box is both the request data and the result handed back
 * by Finish. A run can end early as a success when there is nothing to switch off: no serial
 * number or password, a box that is offline, or one missing from the list.
 */
#include "boxlink/BoxReleaseSequence.h"

#include <QNetworkReply>

BoxReleaseSequence::BoxReleaseSequence() : ServerSequence(QT_TRANSLATE_NOOP("ServerSequence", "位置错误")) {
    m_steps.insert(0,
                   [this] { return m_protocol.QueryBoxList(Network(), m_data.loginData.strServer, m_data.strToken); });
    m_steps.insert(
        1, [this] { return m_protocol.QueryBoxInfo(Network(), m_data.loginData.strServer, m_data.strToken, m_box); });
    // RunStep finds steps by key, so the numbers may have a gap, but this key must match the
    // RunStep(3) in OnStatusReply.
    m_steps.insert(3, [this] {
        return m_protocol.SetBoxVpn(Network(), m_data.loginData.strServer, m_data.strToken, m_box.strSN,
                                    m_box.strPasswd, false);
    });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceList), [this](QNetworkReply* r) { OnListReply(r); });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceStatus),
                  [this](QNetworkReply* r) { OnStatusReply(r); });
    m_replies.Add(QString::fromLatin1(ServerProtocol::PathDeviceVpn), [this](QNetworkReply* r) { OnVpnOffReply(r); });
}

void BoxReleaseSequence::Start(const stSignInState& data, const stBoxData& box) {
    Begin(data, box);
    if (!m_data.bLogin) {
        Finish(false, tr("客户端掉线了"));
        return;
    }
    if (m_box.strSN.isEmpty() || m_box.strPasswd.isEmpty()) {
        Finish(true, tr("设备关闭VPN成功"));
        return;
    }
    RunStep(0);
}

void BoxReleaseSequence::OnListReply(QNetworkReply* reply) {
    QVector<stBoxData> boxes;
    QString text;
    bool bDropLine = false;
    if (!m_protocol.ParseQueryBoxList(reply, boxes, text, bDropLine)) {
        FailParse(bDropLine, tr("拉取设备列表失败"));
        return;
    }
    for (const stBoxData& box : qAsConst(boxes)) {
        if (box.strSN != m_box.strSN) continue;
        m_box.bOnline = box.bOnline;
        // An offline box completes the run here, and no switch-off request is sent for it.
        if (box.bOnline)
            RunStep(1);
        else
            Finish(true, tr("拉取设备列表成功"));
        return;
    }
    Finish(true, tr("设备SN不存在"));
}

void BoxReleaseSequence::OnStatusReply(QNetworkReply* reply) {
    stBoxData box;
    QString text;
    bool bDropLine = false;
    if (!m_protocol.ParseQueryBoxInfo(reply, box, text, bDropLine)) {
        FailParse(bDropLine, tr("拉取设备信息失败"));
        return;
    }
    // This replaces the serial number with the one in the reply but leaves the password alone;
    // step 3 sends both.
    TakeStatus(box, m_box);
    RunStep(3);
}

void BoxReleaseSequence::OnVpnOffReply(QNetworkReply* reply) {
    stBoxData box;
    QString text;
    bool bDropLine = false;
    // A refusal (the box is someone else's now, a time-out) leaves the box networked: not a success.
    if (!m_protocol.ParseSetBoxVpn(reply, box, text, bDropLine)) {
        FailParse(bDropLine, text);
        return;
    }
    // Finish hands m_box to the listeners, so the old VPN port and address are cleared first.
    m_box.bVpn = false;
    m_box.nServerPort = 0;
    m_box.strServerIP.clear();
    Finish(true, tr("设备断开联机成功"));
}
