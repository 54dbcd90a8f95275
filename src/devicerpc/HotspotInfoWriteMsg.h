/*
 * Binds the common write message to the call that stores an adapter's hotspot settings, and
 * declares the signal that carries the outcome and its text.
 */
#pragma once

#include "DeviceWriteMsg.h"

// Writes the hotspot settings.
class HotspotInfoWriteMsg : public DeviceWriteMsg<HotspotInfoWriteMsg, stWifiHotspotInfo> {
    Q_OBJECT
public:
    HotspotInfoWriteMsg(BoxRpcClient* client, int adapter, const stWifiHotspotInfo& info)
        : DeviceWriteMsg(client, adapter, info, &BoxRpcClient::Set_WifiHotspotInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
