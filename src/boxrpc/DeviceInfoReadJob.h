#pragma once

#include "boxrpc/BoxJob.h"
#include "boxrpc/DeviceRecords.h"
#include "boxrpc/RunTimeInfoJob.h"
#include "boxrpc/SpaceInfoJob.h"
#include "boxrpc/SysInfoJob.h"

// Reads the system page: run-time, system and storage information, in this order, stopping at the first
// failure and reporting what was collected so far.
class DeviceInfoReadJob : public BoxJob {
    Q_OBJECT
public:
    explicit DeviceInfoReadJob(BoxRpcClient* client);
    void Execute() override;

signals:
    void Complete(bool bSuc, stConfInfo info);

protected slots:
    void CompleteRunTimeInfo(bool bSuc, stRunTimeInfo info);
    void CompleteSysInfo(bool bSuc, stSysInfo info);
    void CompleteSpaceInfo(bool bSuc, stSpaceInfo info);

private:
    RunTimeInfoJob m_runTimeInfoJob;
    SysInfoJob m_sysInfoJob;
    SpaceInfoJob m_spaceInfoJob;
    stConfInfo m_info;
};
