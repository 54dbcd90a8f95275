/*
 * Binds the system information getter to the shared read job and declares the signal it emits.
 */
#pragma once

#include "boxrpc/DeviceReadJob.h"

// The box's operating system.
class SysInfoJob : public DeviceReadJob<SysInfoJob, stSysInfo> {
    Q_OBJECT
public:
    explicit SysInfoJob(BoxRpcClient* client) : DeviceReadJob(client, &BoxRpcClient::GetSysInfo) {}

signals:
    void Complete(bool bSuc, stSysInfo info);
};
