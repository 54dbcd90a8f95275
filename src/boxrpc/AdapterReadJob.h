/*
 * Reads one adapter's addressing through the shared job template; Complete is declared here
 * because Qt's moc does not support class templates.
 */
#pragma once

#include "boxrpc/DeviceReadJob.h"

// Addressing of one adapter.
class AdapterReadJob : public DeviceReadJob<AdapterReadJob, stAdapterCommonInfo> {
    Q_OBJECT
public:
    AdapterReadJob(BoxRpcClient* client, int adapter)
        : DeviceReadJob(client, adapter, &BoxRpcClient::GetNetworkAdapterCommonInfo) {}

signals:
    void Complete(bool bSuc, stAdapterCommonInfo info);
};
