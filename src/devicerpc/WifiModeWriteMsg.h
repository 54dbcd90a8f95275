#pragma once

#include "DeviceWriteMsg.h"

// Switches the Wi-Fi adapter between client (0) and hotspot (1).
class WifiModeWriteMsg : public DeviceWriteMsg<WifiModeWriteMsg, int> {
    Q_OBJECT
public:
    WifiModeWriteMsg(BoxRpcClient* client, int adapter, int mode)
        : DeviceWriteMsg(client, adapter, mode, &BoxRpcClient::Set_Wifi_WorkMode) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
