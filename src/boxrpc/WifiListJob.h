#pragma once

#include "boxrpc/DeviceReadJob.h"

// The Wi-Fi networks the box sees. The adapter is kept for the caller's sake; the box is not told.
class WifiListJob : public DeviceReadJob<WifiListJob, NetworkNameList> {
    Q_OBJECT
public:
    WifiListJob(BoxRpcClient* client, int adapter)
        : DeviceReadJob(client, &BoxRpcClient::GetWifiAdapters), m_adapter(adapter) {}

    int Adapter() const { return m_adapter; }

signals:
    void Complete(bool bSuc, std::vector<std::string> info);

private:
    int m_adapter;
};
