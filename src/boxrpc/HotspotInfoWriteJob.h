/*
 * Binds the hotspot setter to the shared write job, which keeps its own copy of the settings and
 * emits the Complete signal declared here.
 */
#pragma once

#include "boxrpc/DeviceWriteJob.h"

// Writes the hotspot settings.
class HotspotInfoWriteJob : public DeviceWriteJob<HotspotInfoWriteJob, stWifiHotspotInfo> {
    Q_OBJECT
public:
    HotspotInfoWriteJob(BoxRpcClient* client, int adapter, const stWifiHotspotInfo& info)
        : DeviceWriteJob(client, adapter, info, &BoxRpcClient::Set_WifiHotspotInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
