/*
 * Chains three reads: each slot stores its record in m_info and starts the next read, and a
 * failure ends the chain. Direct connections run the slots on the thread that calls Execute, even
 * when the message was created on another one. An object is meant for one run, as a second Execute
 * would connect the slots again.
 */
#include "DeviceInfoReadMsg.h"

DeviceInfoReadMsg::DeviceInfoReadMsg(BoxRpcClient* client)
    : m_runTimeInfoMsg(client), m_sysInfoMsg(client), m_spaceInfoMsg(client) {}

void DeviceInfoReadMsg::Execute() {
    connect(&m_runTimeInfoMsg, &RunTimeInfoMsg::Complete, this, &DeviceInfoReadMsg::CompleteRunTimeInfo,
            Qt::DirectConnection);
    m_runTimeInfoMsg.Execute();
}

void DeviceInfoReadMsg::CompleteRunTimeInfo(bool bSuc, stRunTimeInfo info) {
    if (!bSuc) {
        emit Complete(false, m_info);
        return;
    }
    m_info.runTime = info;
    connect(&m_sysInfoMsg, &SysInfoMsg::Complete, this, &DeviceInfoReadMsg::CompleteSysInfo, Qt::DirectConnection);
    m_sysInfoMsg.Execute();
}

void DeviceInfoReadMsg::CompleteSysInfo(bool bSuc, stSysInfo info) {
    if (!bSuc) {
        emit Complete(false, m_info);
        return;
    }
    m_info.sysInfo = info;
    connect(&m_spaceInfoMsg, &SpaceInfoMsg::Complete, this, &DeviceInfoReadMsg::CompleteSpaceInfo,
            Qt::DirectConnection);
    m_spaceInfoMsg.Execute();
}

void DeviceInfoReadMsg::CompleteSpaceInfo(bool bSuc, stSpaceInfo info) {
    // On failure the run-time and system records already in m_info still go out with the report.
    if (bSuc) m_info.spaceInfo = info;
    emit Complete(bSuc, m_info);
}
