#include "TCPClient.h"

#include <asio.hpp>

namespace Lumo {
namespace Net {

namespace {

class TCPClientFactory : public IClientFactory {
public:
    std::unique_ptr<IClient> connect(const Address& address, unsigned timeoutMs) override {
        return TCPClient::Connect(address, timeoutMs);
    }
};

enum class WaitResult { Ready, TimedOut, Failed };

}  // namespace

struct TCPClient::Impl {
    asio::io_context io{1};
    asio::ip::tcp::socket socket{io};

    // Runs the io_context on this thread until the socket is ready for `what` or the deadline passes.
    WaitResult wait(asio::socket_base::wait_type what, Deadline deadline) {
        bool done = false;
        asio::error_code result;
        io.restart();
        socket.async_wait(what, [&](const asio::error_code& ec) {
            done = true;
            result = ec;
        });
        io.run_until(deadline);
        if (!done) {
            asio::error_code ignored;
            socket.cancel(ignored);
            io.restart();
            io.run();  // lets the cancelled wait complete so nothing refers to this frame
            return WaitResult::TimedOut;
        }
        return result ? WaitResult::Failed : WaitResult::Ready;
    }
};

TCPClient::TCPClient(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TCPClient::~TCPClient() { close(); }

bool TCPClient::CheckConnection(const Address& address, unsigned timeoutMs) {
    return Connect(address, timeoutMs) != nullptr;
}

IClientFactory* TCPClient::NewFactory() { return new TCPClientFactory(); }

std::unique_ptr<TCPClient> TCPClient::Connect(const Address& address, unsigned timeoutMs) {
    if (!address.isValid()) return nullptr;
    asio::error_code ec;
    const auto ip = asio::ip::make_address_v4(address.host(), ec);
    if (ec) return nullptr;
    const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(address.port()));

    auto impl = std::make_unique<Impl>();
    bool done = false;
    asio::error_code result;
    impl->socket.async_connect(endpoint, [&](const asio::error_code& e) {
        done = true;
        result = e;
    });
    impl->io.run_for(std::chrono::milliseconds(timeoutMs));
    if (!done) {
        impl->socket.close(ec);
        impl->io.restart();
        impl->io.run();
        return nullptr;
    }
    if (result) return nullptr;
    impl->socket.set_option(asio::ip::tcp::no_delay(true), ec);
    impl->socket.non_blocking(true, ec);
    if (ec) return nullptr;
    return std::unique_ptr<TCPClient>(new TCPClient(std::move(impl)));
}

bool TCPClient::send(const void* data, std::size_t size, Deadline deadline) {
    if (!isOpen()) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        asio::error_code ec;
        const std::size_t n = m_impl->socket.write_some(asio::buffer(p + sent, size - sent), ec);
        if (!ec) {
            sent += n;
            continue;
        }
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            if (m_impl->wait(asio::socket_base::wait_write, deadline) == WaitResult::Ready) continue;
        }
        close();
        return false;
    }
    return true;
}

long TCPClient::receive(void* data, std::size_t size, Deadline deadline) {
    if (!isOpen()) return -1;
    for (;;) {
        asio::error_code ec;
        const std::size_t n = m_impl->socket.read_some(asio::buffer(data, size), ec);
        if (!ec) return static_cast<long>(n);
        if (ec != asio::error::would_block && ec != asio::error::try_again) {
            close();
            return -1;
        }
        if (Clock::now() >= deadline) return 0;
        const WaitResult r = m_impl->wait(asio::socket_base::wait_read, deadline);
        if (r == WaitResult::TimedOut) return 0;
        if (r == WaitResult::Failed) {
            close();
            return -1;
        }
    }
}

void TCPClient::close() {
    if (!m_impl) return;
    asio::error_code ignored;
    if (m_impl->socket.is_open()) {
        m_impl->socket.shutdown(asio::socket_base::shutdown_both, ignored);
        m_impl->socket.close(ignored);
    }
}

bool TCPClient::isOpen() const { return m_impl && m_impl->socket.is_open(); }

}  // namespace Net
}  // namespace Lumo
