/*
 * Passes the adapter number, the new addressing and the client's setter to the shared write job;
 * Complete carries the outcome and its text.
 */
#pragma once

#include "boxrpc/DeviceWriteJob.h"

// Writes one adapter's addressing.
class AdapterWriteJob : public DeviceWriteJob<AdapterWriteJob, stAdapterCommonInfo> {
    Q_OBJECT
public:
    AdapterWriteJob(BoxRpcClient* client, int adapter, const stAdapterCommonInfo& info)
        : DeviceWriteJob(client, adapter, info, &BoxRpcClient::SetNetworkAdapterCommonInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
