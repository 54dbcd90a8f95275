/*
 * Passes the adapter number, the settings and the SetWifiConnectInfo call to the base write job,
 * and declares Complete with an error text.
 */
#pragma once

#include "DeviceWriteMsg.h"

// Writes the Wi-Fi client settings.
class WifiInfoWriteMsg : public DeviceWriteMsg<WifiInfoWriteMsg, stWifiConnectInfo> {
    Q_OBJECT
public:
    WifiInfoWriteMsg(BoxRpcClient* client, int adapter, const stWifiConnectInfo& info)
        : DeviceWriteMsg(client, adapter, info, &BoxRpcClient::SetWifiConnectInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
