/*
 * Writes the network page as a chain of jobs in which each completion slot either starts the next
 * step or emits the final Complete. The adapter type picks the branch after the first step, and
 * for Wi-Fi the work mode picks the second. Direct connections keep the chain inside Execute, so
 * one step has finished before the next begins.
 */
#include "boxrpc/NetConfPageWriteJob.h"

namespace {
enum AdapterType { kEthernet = 0, k4G = 1, kWifi = 2 };
enum WifiMode { kWifiClient = 0, kWifiHotspot = 1 };
}  // namespace

// The five write jobs are built up front with their own copies of the values, though only those on
// the chosen path run. The type and mode are kept separately to choose that path.
NetConfPageWriteJob::NetConfPageWriteJob(BoxRpcClient* client, stAdapterCommonInfo adapterInfo, st4GConnectInfo _4gInfo,
                                         stWifiConnectInfo wifiInfo, stWifiHotspotInfo hotspotInfo, int adapter,
                                         int wifiMode)
    : m_adapterWriteJob(client, adapter, adapterInfo),
      m_4GInfoWriteJob(client, adapter, _4gInfo),
      m_wifiModeWriteJob(client, adapter, wifiMode),
      m_wifiInfoWriteJob(client, adapter, wifiInfo),
      m_hotspotInfoWriteJob(client, adapter, hotspotInfo),
      m_adapterInfo(adapterInfo),
      m_wifiMode(wifiMode) {}

template <typename Job, typename Slot>
void NetConfPageWriteJob::RunStep(Job& step, Slot slot) {
    // The slot runs inside step.Execute(), so the steps that follow are nested in this call.
    // Connecting afterwards would miss the signal.
    connect(&step, &Job::Complete, this, slot, Qt::DirectConnection);
    step.Execute();
}

void NetConfPageWriteJob::Execute() {
    // Only an Ethernet adapter's addressing is written; the others keep what the box gives them.
    if (m_adapterInfo.nType != kEthernet) {
        // Calling the slot as if a write had succeeded lets the other types enter the chain at the
        // same point. With type 2 and mode 1, the mode is written next and then the hotspot
        // settings.
        AdapterCommInfoWriteComplete(true, tr("保存成功"));
        return;
    }
    RunStep(m_adapterWriteJob, &NetConfPageWriteJob::AdapterCommInfoWriteComplete);
}

void NetConfPageWriteJob::AdapterCommInfoWriteComplete(bool bSuc, QString strErrMsg) {
    // A failed step falls through to the last branch, which passes its text on unchanged. A
    // successful Ethernet write ends there too.
    if (bSuc && m_adapterInfo.nType == k4G)
        RunStep(m_4GInfoWriteJob, &NetConfPageWriteJob::_4GInfoWriteComplete);
    else if (bSuc && m_adapterInfo.nType == kWifi)
        RunStep(m_wifiModeWriteJob, &NetConfPageWriteJob::WifiModeWriteComplete);
    else
        emit Complete(bSuc, strErrMsg);
}

void NetConfPageWriteJob::WifiModeWriteComplete(bool bSuc, QString strErrMsg) {
    if (bSuc && m_wifiMode == kWifiClient)
        RunStep(m_wifiInfoWriteJob, &NetConfPageWriteJob::WifiInfoWriteComplete);
    else if (bSuc && m_wifiMode == kWifiHotspot)
        RunStep(m_hotspotInfoWriteJob, &NetConfPageWriteJob::HotspotInfoWriteComplete);
    else
        emit Complete(bSuc, strErrMsg);
}

void NetConfPageWriteJob::_4GInfoWriteComplete(bool bSuc, QString strErrMsg) {
    emit Complete(bSuc, strErrMsg);
}

void NetConfPageWriteJob::WifiInfoWriteComplete(bool bSuc, QString strErrMsg) {
    emit Complete(bSuc, strErrMsg);
}

void NetConfPageWriteJob::HotspotInfoWriteComplete(bool bSuc, QString strErrMsg) {
    emit Complete(bSuc, strErrMsg);
}
