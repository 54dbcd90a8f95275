#pragma once

#include "VPNStepMsg.h"

// Networks a box with the PC at the server: switch the box's VPN on, then read its status.
class VPNConnMsg : public VPNStepMsg {
    Q_OBJECT
public:
    VPNConnMsg();

    void Start(const stSignInState& data, const QString& strSN, const QString& strPasswd);

private:
    void OnVpnReply(QNetworkReply* reply);
    void OnStatusReply(QNetworkReply* reply);

    stBoxData m_box;
};
