#pragma once

#include <QString>

#include "AdapterWriteMsg.h"
#include "BoxJob.h"
#include "DeviceRecords.h"
#include "HotspotInfoWriteMsg.h"
#include "WifiInfoWriteMsg.h"
#include "WifiModeWriteMsg.h"
#include "_4GInfoWriteMsg.h"

// Writes the network page: an Ethernet adapter's addressing; a 4G adapter's settings; or a Wi-Fi adapter's
// work mode followed by its client or hotspot settings. The first failure ends the chain with its text.
class NetConfPageWriteMsg : public BoxJob {
    Q_OBJECT
public:
    // wifiMode: 0 Wi-Fi client, 1 hotspot, -1 not a Wi-Fi adapter.
    NetConfPageWriteMsg(BoxRpcClient* client, stAdapterCommonInfo adapterInfo, st4GConnectInfo _4gInfo,
                        stWifiConnectInfo wifiInfo, stWifiHotspotInfo hotspotInfo, int adapter, int wifiMode);
    void Execute() override;

signals:
    void Complete(bool bSuc, QString strErrMsg);

protected slots:
    void AdapterCommInfoWriteComplete(bool bSuc, QString strErrMsg);
    void _4GInfoWriteComplete(bool bSuc, QString strErrMsg);
    void WifiModeWriteComplete(bool bSuc, QString strErrMsg);
    void WifiInfoWriteComplete(bool bSuc, QString strErrMsg);
    void HotspotInfoWriteComplete(bool bSuc, QString strErrMsg);

private:
    template <typename Msg, typename Slot>
    void RunStep(Msg& step, Slot slot);

    AdapterWriteMsg m_adapterWriteMsg;
    _4GInfoWriteMsg m_4GInfoWriteMsg;
    WifiModeWriteMsg m_wifiModeWriteMsg;
    WifiInfoWriteMsg m_wifiInfoWriteMsg;
    HotspotInfoWriteMsg m_hotspotInfoWriteMsg;
    stAdapterCommonInfo m_adapterInfo;
    int m_wifiMode;
};
