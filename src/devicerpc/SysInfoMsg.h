/*
 * Ties the base read job to GetSysInfo and declares the Complete signal that carries an stSysInfo.
 */
#pragma once

#include "DeviceReadMsg.h"

// The box's operating system.
class SysInfoMsg : public DeviceReadMsg<SysInfoMsg, stSysInfo> {
    Q_OBJECT
public:
    explicit SysInfoMsg(BoxRpcClient* client) : DeviceReadMsg(client, &BoxRpcClient::GetSysInfo) {}

signals:
    void Complete(bool bSuc, stSysInfo info);
};
