/*
 * Binds the hotspot getter and an adapter number to the shared read job, whose Execute emits the
 * Complete signal declared here.
 */
#pragma once

#include "boxrpc/DeviceReadJob.h"

// The Wi-Fi adapter as a hotspot.
class HotspotInfoReadJob : public DeviceReadJob<HotspotInfoReadJob, stWifiHotspotInfo> {
    Q_OBJECT
public:
    HotspotInfoReadJob(BoxRpcClient* client, int adapter)
        : DeviceReadJob(client, adapter, &BoxRpcClient::Get_WifiHotspotInfo) {}

signals:
    void Complete(bool bSuc, stWifiHotspotInfo info);
};
