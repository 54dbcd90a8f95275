/*
 * Binds the base read job to the client's GetNetworkAdapters call and declares the Complete signal
 * carrying the name and number pairs.
 */
#pragma once

#include "DeviceReadMsg.h"

// The box's network adapters (name, number).
class NetListMsg : public DeviceReadMsg<NetListMsg, AdapterList> {
    Q_OBJECT
public:
    explicit NetListMsg(BoxRpcClient* client) : DeviceReadMsg(client, &BoxRpcClient::GetNetworkAdapters) {}

signals:
    void Complete(bool bSuc, std::vector<std::pair<std::string, int> > adapters);
};
