#pragma once

#include "boxrpc/DeviceReadJob.h"

// The Wi-Fi adapter as a client of a network.
class WifiInfoReadJob : public DeviceReadJob<WifiInfoReadJob, stWifiConnectInfo> {
    Q_OBJECT
public:
    WifiInfoReadJob(BoxRpcClient* client, int adapter)
        : DeviceReadJob(client, adapter, &BoxRpcClient::GetWifiConnectInfo) {}

signals:
    void Complete(bool bSuc, stWifiConnectInfo info);
};
