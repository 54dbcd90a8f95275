#pragma once

#include "DeviceReadMsg.h"

// The box's application and identity.
class RunTimeInfoMsg : public DeviceReadMsg<RunTimeInfoMsg, stRunTimeInfo> {
    Q_OBJECT
public:
    explicit RunTimeInfoMsg(DeviceRpcClient* client) : DeviceReadMsg(client, &DeviceRpcClient::GetRunTimeInfo) {}

signals:
    void Complete(bool bSuc, stRunTimeInfo info);
};
