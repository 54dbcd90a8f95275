/*
 * Binds the common read message to the client's addressing call; the signal is declared here
 * because Qt does not allow Q_OBJECT in a class template.
 */
#pragma once

#include "DeviceReadMsg.h"

// Addressing of one adapter.
class AdapterReadMsg : public DeviceReadMsg<AdapterReadMsg, stAdapterCommonInfo> {
    Q_OBJECT
public:
    AdapterReadMsg(BoxRpcClient* client, int adapter)
        : DeviceReadMsg(client, adapter, &BoxRpcClient::GetNetworkAdapterCommonInfo) {}

signals:
    void Complete(bool bSuc, stAdapterCommonInfo info);
};
