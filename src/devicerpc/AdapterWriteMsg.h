/*
 * Binds the common write message to the call that stores an adapter's addressing, and declares the
 * signal that carries success and a text for the user.
 */
#pragma once

#include "DeviceWriteMsg.h"

// Writes one adapter's addressing.
class AdapterWriteMsg : public DeviceWriteMsg<AdapterWriteMsg, stAdapterCommonInfo> {
    Q_OBJECT
public:
    AdapterWriteMsg(BoxRpcClient* client, int adapter, const stAdapterCommonInfo& info)
        : DeviceWriteMsg(client, adapter, info, &BoxRpcClient::SetNetworkAdapterCommonInfo) {}

signals:
    void Complete(bool bSuc, QString strErrMsg);
};
