#pragma once

#include "DeviceReadMsg.h"

// The Wi-Fi adapter as a client of a network.
class WifiInfoReadMsg : public DeviceReadMsg<WifiInfoReadMsg, stWifiConnectInfo> {
    Q_OBJECT
public:
    WifiInfoReadMsg(BoxRpcClient* client, int adapter)
        : DeviceReadMsg(client, adapter, &BoxRpcClient::GetWifiConnectInfo) {}

signals:
    void Complete(bool bSuc, stWifiConnectInfo info);
};
