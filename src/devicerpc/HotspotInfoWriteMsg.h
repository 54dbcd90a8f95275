#pragma once

#include "DeviceWriteMsg.h"

// Writes the hotspot settings.
class HotspotInfoWriteMsg : public DeviceWriteMsg<HotspotInfoWriteMsg, stWifiHotspotInfo> {
    Q_OBJECT
public:
    HotspotInfoWriteMsg(DeviceRpcClient* client, int adapter, const stWifiHotspotInfo& info)
        : DeviceWriteMsg(client, adapter, info, &DeviceRpcClient::Set_WifiHotspotInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
