#pragma once

#include "boxrpc/DeviceWriteJob.h"

// Switches the Wi-Fi adapter between client (0) and hotspot (1).
class WifiModeWriteJob : public DeviceWriteJob<WifiModeWriteJob, int> {
    Q_OBJECT
public:
    WifiModeWriteJob(BoxRpcClient* client, int adapter, int mode)
        : DeviceWriteJob(client, adapter, mode, &BoxRpcClient::Set_Wifi_WorkMode) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
