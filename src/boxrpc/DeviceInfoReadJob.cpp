/*
 * Chains three reads by having each one's Complete signal start the next, all nested inside
 * Execute(). The direct connections matter: the slots run within the emit, so the final Complete
 * is emitted before Execute() returns and the queue deletes the job. Results gather in m_info on
 * the way.
 */
#include "boxrpc/DeviceInfoReadJob.h"

DeviceInfoReadJob::DeviceInfoReadJob(BoxRpcClient* client)
    : m_runTimeInfoJob(client), m_sysInfoJob(client), m_spaceInfoJob(client) {}

void DeviceInfoReadJob::Execute() {
    connect(&m_runTimeInfoJob, &RunTimeInfoJob::Complete, this, &DeviceInfoReadJob::CompleteRunTimeInfo,
            Qt::DirectConnection);
    m_runTimeInfoJob.Execute();
}

void DeviceInfoReadJob::CompleteRunTimeInfo(bool bSuc, stRunTimeInfo info) {
    if (!bSuc) {
        emit Complete(false, m_info);
        return;
    }
    m_info.runTime = info;
    connect(&m_sysInfoJob, &SysInfoJob::Complete, this, &DeviceInfoReadJob::CompleteSysInfo, Qt::DirectConnection);
    m_sysInfoJob.Execute();
}

void DeviceInfoReadJob::CompleteSysInfo(bool bSuc, stSysInfo info) {
    if (!bSuc) {
        emit Complete(false, m_info);
        return;
    }
    m_info.sysInfo = info;
    connect(&m_spaceInfoJob, &SpaceInfoJob::Complete, this, &DeviceInfoReadJob::CompleteSpaceInfo,
            Qt::DirectConnection);
    m_spaceInfoJob.Execute();
}

void DeviceInfoReadJob::CompleteSpaceInfo(bool bSuc, stSpaceInfo info) {
    // After a failed storage read, m_info still carries the run-time and system parts.
    if (bSuc) m_info.spaceInfo = info;
    emit Complete(bSuc, m_info);
}
