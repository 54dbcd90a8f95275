#pragma once

#include "DeviceReadMsg.h"

// The Wi-Fi networks the box sees. The adapter is kept for the caller's sake; the box is not told.
class WifiListMsg : public DeviceReadMsg<WifiListMsg, NetworkNameList> {
    Q_OBJECT
public:
    WifiListMsg(BoxRpcClient* client, int adapter)
        : DeviceReadMsg(client, &BoxRpcClient::GetWifiAdapters), m_adapter(adapter) {}

    int Adapter() const { return m_adapter; }

signals:
    void Complete(bool bSuc, std::vector<std::string> info);

private:
    int m_adapter;
};
