/*
 * Passes the adapter number and the Get4GConnectInfo call to the base read job, and declares
 * Complete with an st4GConnectInfo.
 */
#pragma once

#include "DeviceReadMsg.h"

// The 4G adapter's connection.
class _4GInfoReadMsg : public DeviceReadMsg<_4GInfoReadMsg, st4GConnectInfo> {
    Q_OBJECT
public:
    _4GInfoReadMsg(BoxRpcClient* client, int adapter)
        : DeviceReadMsg(client, adapter, &BoxRpcClient::Get4GConnectInfo) {}

signals:
    void Complete(bool bSuc, st4GConnectInfo info);
};
