#pragma once

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AdapterReadMsg.h"
#include "BoxJob.h"
#include "DeviceRecords.h"
#include "HotspotInfoReadMsg.h"
#include "NetListMsg.h"
#include "WifiInfoReadMsg.h"
#include "WifiListMsg.h"
#include "WifiModeReadMsg.h"
#include "_4GInfoReadMsg.h"

// Reads the network page: the adapter list when no adapter is named (the first adapter is then read), the
// adapter's addressing, and by its type the 4G connection, or the Wi-Fi work mode followed by the network list
// and client connection or the hotspot. Each run ends with exactly one of Complete(bool), the Ethernet adapter
// form, the 4G form, the hotspot form or the Wi-Fi client form, possibly after the list, network names and
// adapter forms as intermediate reports.
class NetConfPageReadMsg : public BoxJob {
    Q_OBJECT
public:
    NetConfPageReadMsg(BoxRpcClient* client, QString strAdapterName, QString strWifiName, int adapter);
    ~NetConfPageReadMsg() override;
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
    // Replaces the step's message with a new one, connects its Complete to slot and runs it.
    template <typename Msg, typename Slot, typename... Args>
    void RunStep(std::unique_ptr<Msg>& step, Slot slot, Args... args);

    BoxRpcClient* m_client;
    NetListMsg m_netListMsg;
    std::unique_ptr<AdapterReadMsg> m_adapterReadMsg;
    std::unique_ptr<_4GInfoReadMsg> m_4GInfoReadMsg;
    std::unique_ptr<WifiModeReadMsg> m_wifiModeReadMsg;
    std::unique_ptr<WifiListMsg> m_wifiListMsg;
    std::unique_ptr<WifiInfoReadMsg> m_wifiInfoReadMsg;
    std::unique_ptr<HotspotInfoReadMsg> m_hotspotInfoReadMsg;
    QString m_strAdapterName;
    QString m_strWifiName;
    int m_adapter;
    stAdapterCommonInfo m_adapterInfo;
};
