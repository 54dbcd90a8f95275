/*
 * Binds the shared write template to SetWifiConnectInfo; Complete is declared here because Qt's
 * moc cannot process class templates.
 */
#pragma once

#include "boxrpc/DeviceWriteJob.h"

// Writes the Wi-Fi client settings.
class WifiInfoWriteJob : public DeviceWriteJob<WifiInfoWriteJob, stWifiConnectInfo> {
    Q_OBJECT
public:
    WifiInfoWriteJob(BoxRpcClient* client, int adapter, const stWifiConnectInfo& info)
        : DeviceWriteJob(client, adapter, info, &BoxRpcClient::SetWifiConnectInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
