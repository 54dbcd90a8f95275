#pragma once

#include "BoxJob.h"
#include "DeviceRecords.h"
#include "RunTimeInfoMsg.h"
#include "SpaceInfoMsg.h"
#include "SysInfoMsg.h"

// Reads the system page: run-time, system and storage information, in this order, stopping at the first
// failure and reporting what was collected so far.
class DeviceInfoReadMsg : public BoxJob {
    Q_OBJECT
public:
    explicit DeviceInfoReadMsg(BoxRpcClient* client);
    void Execute() override;

signals:
    void Complete(bool bSuc, stConfInfo info);

protected slots:
    void CompleteRunTimeInfo(bool bSuc, stRunTimeInfo info);
    void CompleteSysInfo(bool bSuc, stSysInfo info);
    void CompleteSpaceInfo(bool bSuc, stSpaceInfo info);

private:
    RunTimeInfoMsg m_runTimeInfoMsg;
    SysInfoMsg m_sysInfoMsg;
    SpaceInfoMsg m_spaceInfoMsg;
    stConfInfo m_info;
};
