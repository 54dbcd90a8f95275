/*
 * Saves the network page by writing just the parts that fit the adapter's type: addressing for
 * Ethernet, the connection for 4G, and for Wi-Fi the work mode followed by that mode's settings.
 * Each step's slot starts the next write or passes the outcome and its text on through Complete.
 * The first failure ends the run, and earlier writes are not undone.
 */
#include "NetConfPageWriteMsg.h"

namespace {
enum AdapterType { kEthernet = 0, k4G = 1, kWifi = 2 };
enum WifiMode { kWifiClient = 0, kWifiHotspot = 1 };
}  // namespace

// All five writes are prepared up front from the caller's records, though a run sends two at most.
NetConfPageWriteMsg::NetConfPageWriteMsg(BoxRpcClient* client, stAdapterCommonInfo adapterInfo, st4GConnectInfo _4gInfo,
                                         stWifiConnectInfo wifiInfo, stWifiHotspotInfo hotspotInfo, int adapter,
                                         int wifiMode)
    : m_adapterWriteMsg(client, adapter, adapterInfo),
      m_4GInfoWriteMsg(client, adapter, _4gInfo),
      m_wifiModeWriteMsg(client, adapter, wifiMode),
      m_wifiInfoWriteMsg(client, adapter, wifiInfo),
      m_hotspotInfoWriteMsg(client, adapter, hotspotInfo),
      m_adapterInfo(adapterInfo),
      m_wifiMode(wifiMode) {}

// Unlike the read message's steps, these are members built once, so each run adds its connections
// again; use one object per save.
template <typename Msg, typename Slot>
void NetConfPageWriteMsg::RunStep(Msg& step, Slot slot) {
    connect(&step, &Msg::Complete, this, slot, Qt::DirectConnection);
    step.Execute();
}

void NetConfPageWriteMsg::Execute() {
    // Only an Ethernet adapter's addressing is written; the others keep what the box gives them.
    if (m_adapterInfo.nType != kEthernet) {
        // Enters the slot as if the addressing had been saved, so that the choice by type stays in
        // one place.
        AdapterCommInfoWriteComplete(true, tr("保存成功"));
        return;
    }
    RunStep(m_adapterWriteMsg, &NetConfPageWriteMsg::AdapterCommInfoWriteComplete);
}

// For a Wi-Fi record (type 2) with mode 0, this starts the mode write, and WifiModeWriteComplete
// then sends the client settings; the hotspot record stays unsent.
void NetConfPageWriteMsg::AdapterCommInfoWriteComplete(bool bSuc, QString strErrMsg) {
    if (bSuc && m_adapterInfo.nType == k4G)
        RunStep(m_4GInfoWriteMsg, &NetConfPageWriteMsg::_4GInfoWriteComplete);
    else if (bSuc && m_adapterInfo.nType == kWifi)
        RunStep(m_wifiModeWriteMsg, &NetConfPageWriteMsg::WifiModeWriteComplete);
    else
        emit Complete(bSuc, strErrMsg);
}

// The mode goes first, and its settings follow once the box has accepted it.
void NetConfPageWriteMsg::WifiModeWriteComplete(bool bSuc, QString strErrMsg) {
    if (bSuc && m_wifiMode == kWifiClient)
        RunStep(m_wifiInfoWriteMsg, &NetConfPageWriteMsg::WifiInfoWriteComplete);
    else if (bSuc && m_wifiMode == kWifiHotspot)
        RunStep(m_hotspotInfoWriteMsg, &NetConfPageWriteMsg::HotspotInfoWriteComplete);
    else
        emit Complete(bSuc, strErrMsg);
}

// Last step of the 4G path, so its outcome is that of the whole save.
void NetConfPageWriteMsg::_4GInfoWriteComplete(bool bSuc, QString strErrMsg) {
    emit Complete(bSuc, strErrMsg);
}

void NetConfPageWriteMsg::WifiInfoWriteComplete(bool bSuc, QString strErrMsg) {
    emit Complete(bSuc, strErrMsg);
}

void NetConfPageWriteMsg::HotspotInfoWriteComplete(bool bSuc, QString strErrMsg) {
    emit Complete(bSuc, strErrMsg);
}
