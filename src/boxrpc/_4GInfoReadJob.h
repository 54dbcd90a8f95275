/*
 * Binds the shared read template to Get4GConnectInfo and declares the typed Complete signal that a
 * class template cannot carry.
 */
#pragma once

#include "boxrpc/DeviceReadJob.h"

// The 4G adapter's connection.
class _4GInfoReadJob : public DeviceReadJob<_4GInfoReadJob, st4GConnectInfo> {
    Q_OBJECT
public:
    _4GInfoReadJob(BoxRpcClient* client, int adapter)
        : DeviceReadJob(client, adapter, &BoxRpcClient::Get4GConnectInfo) {}

signals:
    void Complete(bool bSuc, st4GConnectInfo info);
};
