#pragma once

#include <memory>

#include "lumo/Address.h"
#include "lumo/IClient.h"
#include "lumo/IClientFactory.h"

namespace Lumo {
namespace Net {

// A TCP stream (Nagle off) on standalone Asio, driven by the calling thread.
class TCPClient : public IClient {
public:
    ~TCPClient() override;

    // True when a TCP connection to address opens within timeoutMs; the connection is closed again.
    static bool CheckConnection(const Address& address, unsigned timeoutMs);

    // A factory of TCP streams; the caller owns it (a DispatchClient takes it over).
    static IClientFactory* NewFactory();

    // Connects within timeoutMs; null on failure (bad address, refused, time-out).
    static std::unique_ptr<TCPClient> Connect(const Address& address, unsigned timeoutMs);

    bool send(const void* data, std::size_t size, Deadline deadline) override;
    long receive(void* data, std::size_t size, Deadline deadline) override;
    void close() override;
    bool isOpen() const override;

private:
    struct Impl;
    explicit TCPClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Net
}  // namespace Lumo
