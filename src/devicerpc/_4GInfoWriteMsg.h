/*
 * Passes the adapter number, the settings and the Set4GConnectInfo call to the base write job, and
 * declares Complete with an error text.
 */
#pragma once

#include "DeviceWriteMsg.h"

// Writes the 4G adapter's settings.
class _4GInfoWriteMsg : public DeviceWriteMsg<_4GInfoWriteMsg, st4GConnectInfo> {
    Q_OBJECT
public:
    _4GInfoWriteMsg(BoxRpcClient* client, int adapter, const st4GConnectInfo& info)
        : DeviceWriteMsg(client, adapter, info, &BoxRpcClient::Set4GConnectInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
