#pragma once

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boxrpc/AdapterReadJob.h"
#include "boxrpc/BoxJob.h"
#include "boxrpc/DeviceRecords.h"
#include "boxrpc/HotspotInfoReadJob.h"
#include "boxrpc/NetListJob.h"
#include "boxrpc/WifiInfoReadJob.h"
#include "boxrpc/WifiListJob.h"
#include "boxrpc/WifiModeReadJob.h"
#include "boxrpc/_4GInfoReadJob.h"

// Reads the network page: the adapter list when no adapter is named (the first adapter is then read), the
// adapter's addressing, and by its type the 4G connection, or the Wi-Fi work mode followed by the network list
// and client connection or the hotspot. Each run ends with exactly one of Complete(bool), the Ethernet adapter
// form, the 4G form, the hotspot form or the Wi-Fi client form, possibly after the list, network names and
// adapter forms as intermediate reports.
class NetConfPageReadJob : public BoxJob {
    Q_OBJECT
public:
    NetConfPageReadJob(BoxRpcClient* client, QString strAdapterName, QString strWifiName, int adapter);
    ~NetConfPageReadJob() override;
    void Execute() override;

signals:
    // The read ended without further data: a failure, or an empty list.
    void Complete(bool bSuc);
    void Complete(bool bSuc, std::vector<std::pair<std::string, int> > adapters);
    void Complete(bool bSuc, QString strAdapterName, std::vector<std::string> ssids);
    void Complete(bool bSuc, QString strAdapterName, stAdapterCommonInfo info);
    void Complete(bool bSuc, QString strAdapterName, st4GConnectInfo _4gInfo);
    void Complete(bool bSuc, QString strAdapterName, stWifiHotspotInfo hotspotInfo);
    void Complete(bool bSuc, QString strAdapterName, QString strWifiName, stWifiConnectInfo wifiInfo);

protected slots:
    void NetListReadComplete(bool bSuc, std::vector<std::pair<std::string, int> > adapters);
    void AdapterReadComplete(bool bSuc, stAdapterCommonInfo info);
    void _4GConnectInfoReadComplete(bool bSuc, st4GConnectInfo info);
    void WifiListReadComplete(bool bSuc, std::vector<std::string> ssids);
    void WifiModeReadComplete(bool bSuc, int mode);
    void WifiInfoReadComplete(bool bSuc, stWifiConnectInfo info);
    void HotspotReadComplete(bool bSuc, stWifiHotspotInfo info);

private:
    void ReadAdapter();
    void ReadWifiInfo();
    // Replaces the step's job with a new one, connects its Complete to slot and runs it.
    template <typename Job, typename Slot, typename... Args>
    void RunStep(std::unique_ptr<Job>& step, Slot slot, Args... args);

    BoxRpcClient* m_client;
    NetListJob m_netListJob;
    std::unique_ptr<AdapterReadJob> m_adapterReadJob;
    std::unique_ptr<_4GInfoReadJob> m_4GInfoReadJob;
    std::unique_ptr<WifiModeReadJob> m_wifiModeReadJob;
    std::unique_ptr<WifiListJob> m_wifiListJob;
    std::unique_ptr<WifiInfoReadJob> m_wifiInfoReadJob;
    std::unique_ptr<HotspotInfoReadJob> m_hotspotInfoReadJob;
    QString m_strAdapterName;
    QString m_strWifiName;
    int m_adapter;
    stAdapterCommonInfo m_adapterInfo;
};
