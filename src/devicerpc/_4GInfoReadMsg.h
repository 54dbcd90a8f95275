#pragma once

#include "DeviceReadMsg.h"

// The 4G adapter's connection.
class _4GInfoReadMsg : public DeviceReadMsg<_4GInfoReadMsg, st4GConnectInfo> {
    Q_OBJECT
public:
    _4GInfoReadMsg(DeviceRpcClient* client, int adapter)
        : DeviceReadMsg(client, adapter, &DeviceRpcClient::Get4GConnectInfo) {}

signals:
    void Complete(bool bSuc, st4GConnectInfo info);
};
