#pragma once

#include "boxrpc/DeviceReadJob.h"

// Wi-Fi work mode: 0 client of a network, 1 hotspot; 0 when the read failed.
class WifiModeReadJob : public DeviceReadJob<WifiModeReadJob, int> {
    Q_OBJECT
public:
    WifiModeReadJob(BoxRpcClient* client, int adapter)
        : DeviceReadJob(client, adapter, &BoxRpcClient::Get_Wifi_WorkMode) {}

signals:
    void Complete(bool bSuc, int mode);
};
