/*
 * Hands the settings and Set4GConnectInfo to the shared write template; Complete reports success
 * and an error text, not the settings.
 */
#pragma once

#include "boxrpc/DeviceWriteJob.h"

// Writes the 4G adapter's settings.
class _4GInfoWriteJob : public DeviceWriteJob<_4GInfoWriteJob, st4GConnectInfo> {
    Q_OBJECT
public:
    _4GInfoWriteJob(BoxRpcClient* client, int adapter, const st4GConnectInfo& info)
        : DeviceWriteJob(client, adapter, info, &BoxRpcClient::Set4GConnectInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
