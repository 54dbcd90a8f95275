/*
 * Binds the run-time information getter to the shared read job and declares the signal that job
 * emits.
 */
#pragma once

#include "boxrpc/DeviceReadJob.h"

// The box's application and identity.
class RunTimeInfoJob : public DeviceReadJob<RunTimeInfoJob, stRunTimeInfo> {
    Q_OBJECT
public:
    explicit RunTimeInfoJob(BoxRpcClient* client) : DeviceReadJob(client, &BoxRpcClient::GetRunTimeInfo) {}

signals:
    void Complete(bool bSuc, stRunTimeInfo info);
};
