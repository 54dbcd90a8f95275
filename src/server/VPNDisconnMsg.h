#pragma once

#include "VPNStepMsg.h"

// Takes a box out of the PC's VPN at the server: find it in the list, read its status, switch its VPN off.
class VPNDisconnMsg : public VPNStepMsg {
    Q_OBJECT
public:
    VPNDisconnMsg();

    void Start(const stSignInState& data);

private:
    void OnListReply(QNetworkReply* reply);
    void OnStatusReply(QNetworkReply* reply);
    void OnVpnOffReply(QNetworkReply* reply);
};
