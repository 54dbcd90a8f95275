/*
 * Binds the common read message to the client's hotspot call; NetConfPageReadMsg runs it when the
 * adapter's work mode reads as hotspot.
 */
#pragma once

#include "DeviceReadMsg.h"

// The Wi-Fi adapter as a hotspot.
class HotspotInfoReadMsg : public DeviceReadMsg<HotspotInfoReadMsg, stWifiHotspotInfo> {
    Q_OBJECT
public:
    HotspotInfoReadMsg(BoxRpcClient* client, int adapter)
        : DeviceReadMsg(client, adapter, &BoxRpcClient::Get_WifiHotspotInfo) {}

signals:
    void Complete(bool bSuc, stWifiHotspotInfo info);
};
