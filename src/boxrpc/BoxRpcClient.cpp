/*
 * Holds one connection to a box and turns each remote method into a blocking call on it. The calls
 * end in Invoke, most of them by way of Call, which adds the locking. m_callLock serialises calls,
 * Connect, Disconnect and time-out changes, while m_connLock covers just the pointer, so IsOnline
 * can answer during a long call. Where both are needed, m_callLock is taken first. Without a
 * connection installed by Connect, every remote method returns false.
 */
#include "boxrpc/BoxRpcClient.h"

#include "lumo/DispatchClient.h"
#include "lumo/Exception.h"
#include "lumo/SyncProxy.h"
#include "lumo/TCPClient.h"

#include <QCryptographicHash>
#include <new>

#include "boxrpc/DeviceCodec.h"
#include "boxrpc/DeviceProxyCall.h"
#include "wire/BoxMethods.h"

// Keeps the client together with the address it was made for, which Connect compares to decide on
// reuse. The client is stopped before its unique_ptr deletes it; the null check covers a
// Connection dropped because the client could not be allocated.
struct BoxRpcClient::Connection {
    Lumo::Net::Address address;
    std::unique_ptr<Lumo::RPC::DispatchClient> client;

    ~Connection() {
        if (client) client->stop();
    }
};

BoxRpcClient::BoxRpcClient() = default;

// Waits for a call in progress, because Disconnect needs m_callLock.
BoxRpcClient::~BoxRpcClient() {
    Disconnect();
}

// Moving out of the unique_ptr leaves m_connection null, so the caller alone owns the old
// connection and can destroy it after the lock is released.
std::unique_ptr<BoxRpcClient::Connection> BoxRpcClient::TakeConnection() {
    std::lock_guard<std::mutex> guard(m_connLock);
    return std::move(m_connection);
}

bool BoxRpcClient::Connect(Lumo::Net::Address address) {
    std::lock_guard<std::mutex> call(m_callLock);
    {
        std::lock_guard<std::mutex> guard(m_connLock);
        // client is not null here, since Connect installs a Connection only once its client
        // exists.
        if (m_connection && m_connection->client->online() && m_connection->address == address) return true;
    }
    // Stopped and deleted outside m_connLock, so that IsOnline never waits for the teardown.
    TakeConnection().reset();

    try {
        // The old connection is already gone, so a failed check leaves this object without one.
        if (!Lumo::Net::TCPClient::CheckConnection(address, kCheckConnectionMs)) return false;

        auto connection = std::make_unique<Connection>();
        connection->address = address;
        connection->client.reset(new (std::nothrow)
                                     Lumo::RPC::DispatchClient(address, Lumo::Net::TCPClient::NewFactory()));
        if (!connection->client) return false;
        connection->client->setRetryMaxTimes(0);
        // Taken before the move below empties connection. It stays valid after m_connLock is
        // released, because replacing the connection needs m_callLock, held until the return.
        Lumo::RPC::DispatchClient* client = connection->client.get();
        {
            std::lock_guard<std::mutex> guard(m_connLock);
            m_connection = std::move(connection);
        }
        return client->online();
    } catch (...) {
        return false;
    }
}

void BoxRpcClient::Disconnect() {
    std::lock_guard<std::mutex> call(m_callLock);
    TakeConnection().reset();
}

bool BoxRpcClient::IsOnline() const {
    std::lock_guard<std::mutex> guard(m_connLock);
    return m_connection && m_connection->client->online();
}

void BoxRpcClient::SetCallTimeOut(unsigned ms) {
    std::lock_guard<std::mutex> call(m_callLock);
    m_callTimeOutMs = ms;
}

template <typename Result, typename... Args>
bool BoxRpcClient::Invoke(const char* method, Result& result, const Args&... args) {
    // Only this thread (holding m_callLock) replaces the connection, so the pointer stays valid for the call.
    Lumo::RPC::DispatchClient* client = m_connection ? m_connection->client.get() : nullptr;
    // A null client makes this return false without a call.
    return DeviceProxyCall(client, m_callTimeOutMs, method, result, args...);
}

template <typename Result, typename... Args>
bool BoxRpcClient::Call(const char* method, Result& result, const Args&... args) {
    // std::mutex is not recursive, so a method that already holds m_callLock must use Invoke
    // instead.
    std::lock_guard<std::mutex> call(m_callLock);
    return Invoke(method, result, args...);
}

bool BoxRpcClient::projectHasPassword() {
    // Held across the connection test and the call, so both see the same connection.
    std::lock_guard<std::mutex> call(m_callLock);
    if (!m_connection) return false;
    bool hasPassword = true;
    if (!Invoke(BoxMethods::ProjectHasPassword, hasPassword)) return true;
    return hasPassword;
}

bool BoxRpcClient::projectCheckPassword(const std::string& password) {
    // MD5 yields 16 bytes, so the digest is 32 characters: abc becomes
    // 900150983cd24fb0d6963f7d28e17f72. A false return means either a wrong password or a failed
    // call.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(password), QCryptographicHash::Md5).toHex();
    bool right = false;
    return Call(BoxMethods::ProjectCheckPassword, right, Lumo::utils::String(digest.toStdString())) && right;
}

bool BoxRpcClient::GetRunTimeInfo(stRunTimeInfo& info) {
    return Call(BoxMethods::GetRunTimeInfo, info);
}
bool BoxRpcClient::GetSysInfo(stSysInfo& info) {
    return Call(BoxMethods::GetSysInfo, info);
}
bool BoxRpcClient::GetSpaceInfo(stSpaceInfo& info) {
    return Call(BoxMethods::GetSpaceInfo, info);
}
bool BoxRpcClient::GetNetworkAdapters(AdapterList& adapters) {
    return Call(BoxMethods::GetNetworkAdapters, adapters);
}
bool BoxRpcClient::GetWifiAdapters(NetworkNameList& ssids) {
    return Call(BoxMethods::GetWifiAdapters, ssids);
}

// The output comes first in Call; only what follows it is sent, here the adapter number.
bool BoxRpcClient::GetNetworkAdapterCommonInfo(int adapter, stAdapterCommonInfo& info) {
    return Call(BoxMethods::GetNetworkAdapterCommonInfo, info, adapter);
}
// Sends adapter, then info. A refused change still returns true, with the refusal in result.
bool BoxRpcClient::SetNetworkAdapterCommonInfo(int adapter, const stAdapterCommonInfo& info, int& result) {
    return Call(BoxMethods::SetNetworkAdapterCommonInfo, result, adapter, info);
}
bool BoxRpcClient::Get4GConnectInfo(int adapter, st4GConnectInfo& info) {
    return Call(BoxMethods::Get4GConnectInfo, info, adapter);
}
bool BoxRpcClient::Set4GConnectInfo(int adapter, const st4GConnectInfo& info, int& result) {
    return Call(BoxMethods::Set4GConnectInfo, result, adapter, info);
}
bool BoxRpcClient::Get_Wifi_WorkMode(int adapter, int& mode) {
    return Call(BoxMethods::GetWifiWorkMode, mode, adapter);
}
bool BoxRpcClient::Set_Wifi_WorkMode(int adapter, int mode, int& result) {
    return Call(BoxMethods::SetWifiWorkMode, result, adapter, mode);
}
bool BoxRpcClient::GetWifiConnectInfo(int adapter, stWifiConnectInfo& info) {
    return Call(BoxMethods::GetWifiConnectInfo, info, adapter);
}
bool BoxRpcClient::SetWifiConnectInfo(int adapter, const stWifiConnectInfo& info, int& result) {
    return Call(BoxMethods::SetWifiConnectInfo, result, adapter, info);
}
bool BoxRpcClient::Get_WifiHotspotInfo(int adapter, stWifiHotspotInfo& info) {
    return Call(BoxMethods::GetWifiHotspotInfo, info, adapter);
}
bool BoxRpcClient::Set_WifiHotspotInfo(int adapter, const stWifiHotspotInfo& info, int& result) {
    return Call(BoxMethods::SetWifiHotspotInfo, result, adapter, info);
}
