/*
 * Reads the network page as a chain of steps, where each step's Complete goes directly to a slot
 * that reports, then starts the next step or ends the run. The path is adapter list, addressing,
 * then the 4G record or the Wi-Fi mode with its client or hotspot record. A name given to the
 * constructor skips the matching list. The chosen adapter's number is shared by the steps through
 * m_adapter.
 */
#include "NetConfPageReadMsg.h"

namespace {
// These values are matched against the box's records and repeated in NetConfPageWriteMsg.cpp, so
// change both together.
enum AdapterType { kEthernet = 0, k4G = 1, kWifi = 2 };
enum WifiMode { kWifiClient = 0, kWifiHotspot = 1 };
}  // namespace

NetConfPageReadMsg::NetConfPageReadMsg(BoxRpcClient* client, QString strAdapterName, QString strWifiName, int adapter)
    : m_client(client),
      m_netListMsg(client),
      m_strAdapterName(std::move(strAdapterName)),
      m_strWifiName(std::move(strWifiName)),
      m_adapter(adapter) {}

NetConfPageReadMsg::~NetConfPageReadMsg() = default;

// The member keeps the message alive while its Complete is being handled. A slot may start another
// step but must not restart its own, as that would delete the message still emitting.
template <typename Msg, typename Slot, typename... Args>
void NetConfPageReadMsg::RunStep(std::unique_ptr<Msg>& step, Slot slot, Args... args) {
    step = std::make_unique<Msg>(m_client, args...);
    connect(step.get(), &Msg::Complete, this, slot, Qt::DirectConnection);
    step->Execute();
}

void NetConfPageReadMsg::Execute() {
    if (!m_strAdapterName.isEmpty()) {
        ReadAdapter();
        return;
    }
    connect(&m_netListMsg, &NetListMsg::Complete, this, &NetConfPageReadMsg::NetListReadComplete, Qt::DirectConnection);
    m_netListMsg.Execute();
}

void NetConfPageReadMsg::NetListReadComplete(bool bSuc, std::vector<std::pair<std::string, int> > adapters) {
    // An empty list ends the run with Complete(true), a failed read with Complete(false).
    if (!bSuc || adapters.empty()) {
        emit Complete(bSuc);
        return;
    }
    // The first entry replaces both name and number: for a list of ("eth0", 3) and ("wlan0", 5),
    // the steps that follow read adapter 3.
    m_strAdapterName = QString::fromStdString(adapters.front().first);
    m_adapter = adapters.front().second;
    // Sent before the adapter is read, so the receiver has the list before any record that refers
    // to it.
    emit Complete(true, adapters);
    ReadAdapter();
}

void NetConfPageReadMsg::ReadAdapter() {
    RunStep(m_adapterReadMsg, &NetConfPageReadMsg::AdapterReadComplete, m_adapter);
}

void NetConfPageReadMsg::AdapterReadComplete(bool bSuc, stAdapterCommonInfo info) {
    if (!bSuc) {
        emit Complete(false);
        return;
    }
    m_adapterInfo = info;
    // Ethernet ends with this report. For 4G and Wi-Fi the same form is an interim one, so a
    // receiver has to look at nType to know whether more follows.
    switch (info.nType) {
        case kEthernet:
            emit Complete(true, m_strAdapterName, info);
            break;
        case k4G:
            emit Complete(true, m_strAdapterName, info);
            RunStep(m_4GInfoReadMsg, &NetConfPageReadMsg::_4GConnectInfoReadComplete, m_adapter);
            break;
        case kWifi:
            emit Complete(true, m_strAdapterName, info);
            RunStep(m_wifiModeReadMsg, &NetConfPageReadMsg::WifiModeReadComplete, m_adapter);
            break;
        // An unknown type ends the run as a failure although the read itself succeeded.
        default:
            emit Complete(false);
            break;
    }
}

void NetConfPageReadMsg::_4GConnectInfoReadComplete(bool bSuc, st4GConnectInfo info) {
    if (bSuc)
        emit Complete(true, m_strAdapterName, info);
    else
        emit Complete(false);
}

void NetConfPageReadMsg::WifiModeReadComplete(bool bSuc, int mode) {
    if (!bSuc) {
        emit Complete(false);
        return;
    }
    switch (mode) {
        case kWifiClient:
            // With a name at hand the network list is not read.
            if (!m_strWifiName.isEmpty())
                ReadWifiInfo();
            else
                RunStep(m_wifiListMsg, &NetConfPageReadMsg::WifiListReadComplete, m_adapter);
            break;
        case kWifiHotspot:
            RunStep(m_hotspotInfoReadMsg, &NetConfPageReadMsg::HotspotReadComplete, m_adapter);
            break;
        default:
            emit Complete(false);
            break;
    }
}

void NetConfPageReadMsg::WifiListReadComplete(bool bSuc, std::vector<std::string> ssids) {
    if (!bSuc || ssids.empty()) {
        emit Complete(bSuc);
        return;
    }
    // The name goes out with the final report; the connection read itself is asked for by adapter
    // number alone.
    m_strWifiName = QString::fromStdString(ssids.front());
    emit Complete(true, m_strAdapterName, ssids);
    ReadWifiInfo();
}

void NetConfPageReadMsg::ReadWifiInfo() {
    RunStep(m_wifiInfoReadMsg, &NetConfPageReadMsg::WifiInfoReadComplete, m_adapter);
}

void NetConfPageReadMsg::WifiInfoReadComplete(bool bSuc, stWifiConnectInfo info) {
    if (bSuc)
        emit Complete(true, m_strAdapterName, m_strWifiName, info);
    else
        emit Complete(false);
}

void NetConfPageReadMsg::HotspotReadComplete(bool bSuc, stWifiHotspotInfo info) {
    if (bSuc)
        emit Complete(true, m_strAdapterName, info);
    else
        emit Complete(false);
}
