/*
 * Reads or changes a box's server address over a connection of its own, opened for the run.
 * Reading is one call; changing checks the address, connects, passes the password check if there
 * is one and then sends the new address. While the password is awaited, the worker blocks on a
 * semaphore that SetPasswd or Cancel releases. Each path ends with one Complete signal, and the
 * destructor closes a connection that an early return left open.
 */
#include "boxrpc/VPNRpcObject.h"

#include "lumo/DispatchClient.h"
#include "lumo/TCPClient.h"

#include <QCryptographicHash>
#include <QRegExp>
#include <memory>

#include "boxrpc/DeviceProxyCall.h"
#include "wire/BoxMethods.h"

namespace {

const char* const kAddressPattern =
    "((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])[\\.]){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])";

// The service's calls keep the library's default time-out.
constexpr unsigned kLibraryDefaultTimeOut = 0;

}  // namespace

VPNRpcObject::VPNRpcObject(QString server, QString device, int mode)
    : m_server(std::move(server)), m_device(std::move(device)), m_mode(mode) {
    // The static makes the registration run once, however many objects are created. GetPasswd
    // needs it to carry the pointer through a queued connection.
    static const int registered = qRegisterMetaType<VPNRpcObject*>("VPNRpcObject*");
    Q_UNUSED(registered);
}

VPNRpcObject::~VPNRpcObject() {
    m_semaphore.release();
    CloseConnection();
}

bool VPNRpcObject::IsIPv4Address(const QString& text) {
    // A local object: QRegExp keeps match state and must not be shared between threads.
    QRegExp pattern(QString::fromLatin1(kAddressPattern), Qt::CaseSensitive, QRegExp::RegExp);
    return pattern.exactMatch(text);
}

Lumo::Net::IClientFactory* VPNRpcObject::NewClientFactory() {
    return Lumo::Net::TCPClient::NewFactory();
}

bool VPNRpcObject::MakeConnection() {
    // A malformed device address fails here, before a connection is attempted.
    if (!IsIPv4Address(m_device)) return false;
    const Lumo::Net::Address address(m_device.toUtf8().toStdString(), kVpnServicePort);
    try {
        // The client owns the factory from the moment it is handed over, also when its constructor throws.
        m_connection = new Lumo::RPC::DispatchClient(address, NewClientFactory());
        return true;
    } catch (...) {
        m_connection = nullptr;
        return false;
    }
}

void VPNRpcObject::CloseConnection() {
    if (!m_connection) return;
    m_connection->stop();
    delete m_connection;
    m_connection = nullptr;
}

void VPNRpcObject::Execute() {
    // Any mode other than 0 reads, so an unknown value cannot change the box.
    if (m_mode != kChange)
        ReadServer();
    else
        ChangeServer();
}

void VPNRpcObject::ReadServer() {
    if (!MakeConnection()) {
        emit Complete(false, tr("连接设备失败"));
        return;
    }
    Lumo::utils::String address;
    const bool read = DeviceProxyCall(m_connection, kLibraryDefaultTimeOut, BoxMethods::GetServerIP, address);
    // Closing before the result is examined covers both outcomes.
    CloseConnection();
    // A box that did not answer is a failure, not a box without a server address.
    if (!read) {
        emit Complete(false, tr("连接设备失败"));
        return;
    }
    m_server = QString::fromUtf8(address.str().data(), static_cast<int>(address.size()));
    emit Complete(true, m_server);
}

void VPNRpcObject::ChangeServer() {
    // The new address is checked before connecting, so a malformed one never reaches the box.
    if (!IsIPv4Address(m_server)) {
        emit Complete(false, tr("服务器IP地址格式错误"));
        return;
    }
    if (!MakeConnection()) {
        emit Complete(false, tr("连接设备失败"));
        return;
    }

    bool hasPassword = true;
    if (!DeviceProxyCall(m_connection, kLibraryDefaultTimeOut, BoxMethods::HasPassword, hasPassword))
        hasPassword = true;
    if (hasPassword) {
        const std::string passwd = WaitForPasswd();
        // Empty text means cancelled, so an empty password is never sent for checking.
        if (passwd.empty()) {
            emit Complete(false, tr("取消连接成功"));
            return;
        }
        // The box is sent the MD5 digest as 32 lowercase hexadecimal characters, not the typed
        // text.
        const QByteArray digest =
            QCryptographicHash::hash(QByteArray::fromStdString(passwd), QCryptographicHash::Md5).toHex();
        bool right = false;
        // Both the call and its answer must succeed; a lost connection is reported with the same
        // text as a wrong password.
        if (!DeviceProxyCall(m_connection, kLibraryDefaultTimeOut, BoxMethods::CheckPassword, right,
                             Lumo::utils::String(digest.toStdString())) ||
            !right) {
            emit Complete(false, tr("密码错误，连接失败"));
            return;
        }
    }

    // Only 0 counts as success. A failed call is forced back to -1, so a value it left behind
    // cannot pass for one.
    int result = -1;
    if (!DeviceProxyCall(m_connection, kLibraryDefaultTimeOut, BoxMethods::ChangeServerIP, result,
                         Lumo::utils::String(m_server.toUtf8().toStdString())))
        result = -1;
    CloseConnection();
    if (result == 0)
        emit Complete(true, tr("修改设备服务器IP地址成功"));
    else
        emit Complete(false, tr("设备服务器IP地址无效"));
}

std::string VPNRpcObject::WaitForPasswd() {
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        cancelled = m_cancelled;
    }
    // Nobody is asked once the queue is stopping.
    if (!cancelled) {
        emit GetPasswd(this);
        // If Cancel comes between the check above and this line, its release is already counted
        // and the wait returns at once.
        m_semaphore.acquire();
    }
    std::lock_guard<std::mutex> guard(m_lock);
    std::string passwd;
    // A cancellation wins over a password already stored. The swap also empties the member, so the
    // password is not kept for another run.
    if (!m_cancelled) passwd.swap(m_passwd);
    return passwd;
}

void VPNRpcObject::SetPasswd(std::string strPasswd) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_passwd = std::move(strPasswd);
    // The worker may wake here, but it cannot read the password until this function gives up the
    // lock.
    m_semaphore.release();
}

void VPNRpcObject::Cancel() {
    std::lock_guard<std::mutex> guard(m_lock);
    // The flag is set before the release, so the woken worker sees the cancellation and returns
    // empty text.
    m_cancelled = true;
    m_semaphore.release();
}
