#pragma once

#include "lumo/Address.h"

#include <memory>
#include <mutex>
#include <string>

#include "boxrpc/DeviceRecords.h"

namespace Lumo {
namespace RPC {
class DispatchClient;
}
}  // namespace Lumo

// The connection to one box's configuration service, with one blocking method per remote method. The
// methods, Connect and Disconnect run on the queue's worker; IsOnline may be called from any thread
// meanwhile. Every method returns true only when the call went through and its reply was read completely;
// a failed call leaves its output parameters untouched.
class BoxRpcClient {
public:
    static constexpr unsigned kCheckConnectionMs = 1000;
    static constexpr unsigned kCallTimeOutMs = 6000;

    BoxRpcClient();
    ~BoxRpcClient();
    BoxRpcClient(const BoxRpcClient&) = delete;
    BoxRpcClient& operator=(const BoxRpcClient&) = delete;

    // Keeps an online connection to the same address; otherwise drops the old one and connects anew.
    bool Connect(Lumo::Net::Address address);
    void Disconnect();
    bool IsOnline() const;

    // False without a connection; true when the call fails on a connection (a box that cannot answer is
    // treated as protected).
    bool projectHasPassword();
    // password: the UTF-8 bytes typed; the box receives their MD5 in lower-case hex.
    bool projectCheckPassword(const std::string& password);

    bool GetRunTimeInfo(stRunTimeInfo& info);
    bool GetSysInfo(stSysInfo& info);
    bool GetSpaceInfo(stSpaceInfo& info);
    bool GetNetworkAdapters(AdapterList& adapters);
    bool GetWifiAdapters(NetworkNameList& ssids);

    // For the Set... methods result receives the box's answer: 0 applied, anything else refused.
    bool GetNetworkAdapterCommonInfo(int adapter, stAdapterCommonInfo& info);
    bool SetNetworkAdapterCommonInfo(int adapter, const stAdapterCommonInfo& info, int& result);
    bool Get4GConnectInfo(int adapter, st4GConnectInfo& info);
    bool Set4GConnectInfo(int adapter, const st4GConnectInfo& info, int& result);
    bool Get_Wifi_WorkMode(int adapter, int& mode);
    bool Set_Wifi_WorkMode(int adapter, int mode, int& result);
    bool GetWifiConnectInfo(int adapter, stWifiConnectInfo& info);
    bool SetWifiConnectInfo(int adapter, const stWifiConnectInfo& info, int& result);
    bool Get_WifiHotspotInfo(int adapter, stWifiHotspotInfo& info);
    bool Set_WifiHotspotInfo(int adapter, const stWifiHotspotInfo& info, int& result);

    // Time-out of each remote call; tests shorten it.
    void SetCallTimeOut(unsigned ms);

private:
    struct Connection;

    // The one proxy call every remote method goes through. Expects m_callLock to be held.
    template <typename Result, typename... Args>
    bool Invoke(const char* method, Result& result, const Args&... args);
    template <typename Result, typename... Args>
    bool Call(const char* method, Result& result, const Args&... args);

    // Unhooks the connection under m_connLock, so IsOnline never sees it again, and returns it.
    std::unique_ptr<Connection> TakeConnection();

    // One call, Connect or Disconnect at a time, even if callers forget that they must not overlap.
    std::mutex m_callLock;
    // Guards m_connection itself: held only to read, swap or ask online(), never during a call.
    mutable std::mutex m_connLock;
    std::unique_ptr<Connection> m_connection;
    unsigned m_callTimeOutMs = kCallTimeOutMs;
};
