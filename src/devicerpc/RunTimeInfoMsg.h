/*
 * Gives the base read job the GetRunTimeInfo call to make and declares the Complete signal for its
 * stRunTimeInfo.
 */
#pragma once

#include "DeviceReadMsg.h"

// The box's application and identity.
class RunTimeInfoMsg : public DeviceReadMsg<RunTimeInfoMsg, stRunTimeInfo> {
    Q_OBJECT
public:
    explicit RunTimeInfoMsg(BoxRpcClient* client) : DeviceReadMsg(client, &BoxRpcClient::GetRunTimeInfo) {}

signals:
    void Complete(bool bSuc, stRunTimeInfo info);
};
