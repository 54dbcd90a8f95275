#pragma once

#include <QString>

#include "boxrpc/AdapterWriteJob.h"
#include "boxrpc/BoxJob.h"
#include "boxrpc/DeviceRecords.h"
#include "boxrpc/HotspotInfoWriteJob.h"
#include "boxrpc/WifiInfoWriteJob.h"
#include "boxrpc/WifiModeWriteJob.h"
#include "boxrpc/_4GInfoWriteJob.h"

// Writes the network page: an Ethernet adapter's addressing; a 4G adapter's settings; or a Wi-Fi adapter's
// work mode followed by its client or hotspot settings. The first failure ends the chain with its text.
class NetConfPageWriteJob : public BoxJob {
    Q_OBJECT
public:
    // wifiMode: 0 Wi-Fi client, 1 hotspot, -1 not a Wi-Fi adapter.
    NetConfPageWriteJob(BoxRpcClient* client, stAdapterCommonInfo adapterInfo, st4GConnectInfo _4gInfo,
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
    template <typename Job, typename Slot>
    void RunStep(Job& step, Slot slot);

    AdapterWriteJob m_adapterWriteJob;
    _4GInfoWriteJob m_4GInfoWriteJob;
    WifiModeWriteJob m_wifiModeWriteJob;
    WifiInfoWriteJob m_wifiInfoWriteJob;
    HotspotInfoWriteJob m_hotspotInfoWriteJob;
    stAdapterCommonInfo m_adapterInfo;
    int m_wifiMode;
};
