/*
 * Binds the adapter list getter, which needs no adapter number, to the shared read job.
 */
#pragma once

#include "boxrpc/DeviceReadJob.h"

// The box's network adapters (name, number).
class NetListJob : public DeviceReadJob<NetListJob, AdapterList> {
    Q_OBJECT
public:
    explicit NetListJob(BoxRpcClient* client) : DeviceReadJob(client, &BoxRpcClient::GetNetworkAdapters) {}

signals:
    void Complete(bool bSuc, std::vector<std::pair<std::string, int> > adapters);
};
