#pragma once

#include "DeviceReadMsg.h"

// Addressing of one adapter.
class AdapterReadMsg : public DeviceReadMsg<AdapterReadMsg, stAdapterCommonInfo> {
    Q_OBJECT
public:
    AdapterReadMsg(DeviceRpcClient* client, int adapter)
        : DeviceReadMsg(client, adapter, &DeviceRpcClient::GetNetworkAdapterCommonInfo) {}

signals:
    void Complete(bool bSuc, stAdapterCommonInfo info);
};
