#pragma once

#include <QSemaphore>
#include <QString>
#include <mutex>
#include <string>

#include "boxrpc/BoxJob.h"

namespace Lumo {
namespace Net {
class IClientFactory;
}
namespace RPC {
class DispatchClient;
}
}  // namespace Lumo

// Reads (mode not 0) or changes (mode 0) the address of the VPN server a box uses, through the box's VPN
// service. A change on a box with a password first asks for it with GetPasswd(this); the user-interface thread
// answers by calling SetPasswd directly, with an empty text when the prompt was cancelled.
class VPNRpcObject : public BoxJob {
    Q_OBJECT
public:
    static constexpr unsigned kVpnServicePort = 9009;
    enum Mode { kChange = 0, kRead = 1 };

    // server: the new address in change mode, empty to read; device: the box's IPv4 address.
    VPNRpcObject(QString server, QString device, int mode);
    ~VPNRpcObject() override;

    void Execute() override;
    void Cancel() override;

    // Whole-text match of a dotted IPv4 address, each number 0-255 without leading zeros.
    static bool IsIPv4Address(const QString& text);

signals:
    void GetPasswd(VPNRpcObject* obj);
    // Read mode: the address read; change mode: the result text.
    void Complete(bool bSuc, QString strServerIP);

public slots:
    void SetPasswd(std::string strPasswd);

protected:
    // The streams to the box; TCP unless a test substitutes its own.
    virtual Lumo::Net::IClientFactory* NewClientFactory();

private:
    void ReadServer();
    void ChangeServer();
    bool MakeConnection();
    void CloseConnection();
    // The password the user gave; empty when cancelled (also by a stopping queue).
    std::string WaitForPasswd();

    QString m_server;
    QString m_device;
    int m_mode;
    QSemaphore m_semaphore;
    // The semaphore wakes the worker; the lock publishes the password.
    std::mutex m_lock;
    std::string m_passwd;
    bool m_cancelled = false;
    Lumo::RPC::DispatchClient* m_connection = nullptr;
};
