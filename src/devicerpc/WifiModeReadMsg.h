#pragma once

#include "DeviceReadMsg.h"

// Wi-Fi work mode: 0 client of a network, 1 hotspot; 0 when the read failed.
class WifiModeReadMsg : public DeviceReadMsg<WifiModeReadMsg, int> {
    Q_OBJECT
public:
    WifiModeReadMsg(BoxRpcClient* client, int adapter)
        : DeviceReadMsg(client, adapter, &BoxRpcClient::Get_Wifi_WorkMode) {}

signals:
    void Complete(bool bSuc, int mode);
};
