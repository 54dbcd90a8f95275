#pragma once

#include "boxlink/ServerSequence.h"

// Takes a box out of the PC's VPN at the server: find it in the list, read its status, switch its VPN off.
class BoxReleaseSequence : public ServerSequence {
    Q_OBJECT
public:
    BoxReleaseSequence();

    void Start(const stSignInState& data, const stBoxData& box);

private:
    void OnListReply(QNetworkReply* reply);
    void OnStatusReply(QNetworkReply* reply);
    void OnVpnOffReply(QNetworkReply* reply);
};
