#pragma once

#include "boxlink/ServerSequence.h"

// Networks a box with the PC at the server: switch the box's VPN on, then read its status.
class BoxConnectSequence : public ServerSequence {
    Q_OBJECT
public:
    BoxConnectSequence();

    // The box's serial number and password are asked for; the rest of `box` is completed by the replies.
    void Start(const stSignInState& data, const stBoxData& box);

signals:
    // The server networked the box (its VPN server's address is in `box`); the status read follows.
    void Networked(stSignInState data, stBoxData box);

private:
    void OnVpnReply(QNetworkReply* reply);
    void OnStatusReply(QNetworkReply* reply);

    stBoxData m_asked;
};
