/*
 * Reads the network page as a chain of small jobs in which each step's completion slot reports its
 * data and chooses the next step. The slots are connected directly, so the whole chain runs nested
 * inside Execute, one request after another. The adapter number and the two names are the shared
 * state: they come from the constructor or are filled from the first entry of a list. A failed
 * step ends the chain with Complete(false).
 */
#include "boxrpc/NetConfPageReadJob.h"

namespace {
// These values are matched against nType as the box reports it, so they must not be renumbered.
enum AdapterType { kEthernet = 0, k4G = 1, kWifi = 2 };
enum WifiMode { kWifiClient = 0, kWifiHotspot = 1 };
}  // namespace

NetConfPageReadJob::NetConfPageReadJob(BoxRpcClient* client, QString strAdapterName, QString strWifiName, int adapter)
    : m_client(client),
      m_netListJob(client),
      m_strAdapterName(std::move(strAdapterName)),
      m_strWifiName(std::move(strWifiName)),
      m_adapter(adapter) {}

NetConfPageReadJob::~NetConfPageReadJob() = default;

template <typename Job, typename Slot, typename... Args>
void NetConfPageReadJob::RunStep(std::unique_ptr<Job>& step, Slot slot, Args... args) {
    // The assignment destroys the step's previous job, so a slot must not restart the step that is
    // calling it.
    step = std::make_unique<Job>(m_client, args...);
    // A direct connection runs the slot before step->Execute() returns, on the same thread. The
    // connection has to be made first, since the job emits Complete during Execute.
    connect(step.get(), &Job::Complete, this, slot, Qt::DirectConnection);
    step->Execute();
}

void NetConfPageReadJob::Execute() {
    // With a name given, the list is skipped and the adapter number from the constructor is used
    // as it is.
    if (!m_strAdapterName.isEmpty()) {
        ReadAdapter();
        return;
    }
    connect(&m_netListJob, &NetListJob::Complete, this, &NetConfPageReadJob::NetListReadComplete, Qt::DirectConnection);
    m_netListJob.Execute();
}

void NetConfPageReadJob::NetListReadComplete(bool bSuc, std::vector<std::pair<std::string, int> > adapters) {
    // An empty list from a successful call ends the run with Complete(true), so true here does not
    // mean that an adapter was read.
    if (!bSuc || adapters.empty()) {
        emit Complete(bSuc);
        return;
    }
    // For the list {("a", 3), ("b", 5)} the name becomes "a" and adapter 3 is read next.
    m_strAdapterName = QString::fromStdString(adapters.front().first);
    m_adapter = adapters.front().second;
    emit Complete(true, adapters);
    ReadAdapter();
}

void NetConfPageReadJob::ReadAdapter() {
    RunStep(m_adapterReadJob, &NetConfPageReadJob::AdapterReadComplete, m_adapter);
}

void NetConfPageReadJob::AdapterReadComplete(bool bSuc, stAdapterCommonInfo info) {
    if (!bSuc) {
        emit Complete(false);
        return;
    }
    m_adapterInfo = info;
    switch (info.nType) {
        case kEthernet:
            emit Complete(true, m_strAdapterName, info);
            break;
        case k4G:
            emit Complete(true, m_strAdapterName, info);
            RunStep(m_4GInfoReadJob, &NetConfPageReadJob::_4GConnectInfoReadComplete, m_adapter);
            break;
        case kWifi:
            emit Complete(true, m_strAdapterName, info);
            RunStep(m_wifiModeReadJob, &NetConfPageReadJob::WifiModeReadComplete, m_adapter);
            break;
        // A type outside 0 to 2, such as -1, ends the run as a failure although the read itself
        // succeeded.
        default:
            emit Complete(false);
            break;
    }
}

void NetConfPageReadJob::_4GConnectInfoReadComplete(bool bSuc, st4GConnectInfo info) {
    if (bSuc)
        emit Complete(true, m_strAdapterName, info);
    else
        emit Complete(false);
}

void NetConfPageReadJob::WifiModeReadComplete(bool bSuc, int mode) {
    if (!bSuc) {
        emit Complete(false);
        return;
    }
    switch (mode) {
        case kWifiClient:
            // The network name only labels the final report; the connection is read by adapter
            // number alone. Without a name, the network list is read first to supply one.
            if (!m_strWifiName.isEmpty())
                ReadWifiInfo();
            else
                RunStep(m_wifiListJob, &NetConfPageReadJob::WifiListReadComplete, m_adapter);
            break;
        case kWifiHotspot:
            RunStep(m_hotspotInfoReadJob, &NetConfPageReadJob::HotspotReadComplete, m_adapter);
            break;
        default:
            emit Complete(false);
            break;
    }
}

void NetConfPageReadJob::WifiListReadComplete(bool bSuc, std::vector<std::string> ssids) {
    if (!bSuc || ssids.empty()) {
        emit Complete(bSuc);
        return;
    }
    m_strWifiName = QString::fromStdString(ssids.front());
    emit Complete(true, m_strAdapterName, ssids);
    ReadWifiInfo();
}

void NetConfPageReadJob::ReadWifiInfo() {
    RunStep(m_wifiInfoReadJob, &NetConfPageReadJob::WifiInfoReadComplete, m_adapter);
}

void NetConfPageReadJob::WifiInfoReadComplete(bool bSuc, stWifiConnectInfo info) {
    if (bSuc)
        emit Complete(true, m_strAdapterName, m_strWifiName, info);
    else
        emit Complete(false);
}

void NetConfPageReadJob::HotspotReadComplete(bool bSuc, stWifiHotspotInfo info) {
    if (bSuc)
        emit Complete(true, m_strAdapterName, info);
    else
        emit Complete(false);
}
