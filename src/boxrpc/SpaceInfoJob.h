/*
 * Binds the space getter to the shared read job; sizes the call did not fill stay at -1.
 */
#pragma once

#include "boxrpc/DeviceReadJob.h"

// Storage and memory sizes.
class SpaceInfoJob : public DeviceReadJob<SpaceInfoJob, stSpaceInfo> {
    Q_OBJECT
public:
    explicit SpaceInfoJob(BoxRpcClient* client) : DeviceReadJob(client, &BoxRpcClient::GetSpaceInfo) {}

signals:
    void Complete(bool bSuc, stSpaceInfo info);
};
