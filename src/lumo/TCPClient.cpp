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

    // Waits on this thread until the socket is ready for `what` or the deadline passes. A plain poll
    // of the one descriptor, through Asio's portable wrapper: going through the io_context's reactor
    // costs a re-arm and a spurious wake-up per wait, a third of a loopback round trip.
    WaitResult wait(asio::socket_base::wait_type what, Deadline deadline) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return WaitResult::TimedOut;
            const int msec = static_cast<int>(std::min<long long>(left, 60000));
            asio::error_code ec;
            const auto fd = socket.native_handle();
            const int ready = what == asio::socket_base::wait_write
                                  ? asio::detail::socket_ops::poll_write(fd, 0, msec, ec)
                                  : asio::detail::socket_ops::poll_read(fd, 0, msec, ec);
            if (ready > 0) return WaitResult::Ready;
            if (ready < 0 && ec != asio::error::interrupted) return WaitResult::Failed;
        }
    }
};

TCPClient::TCPClient(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TCPClient::~TCPClient() {
    close();
}

bool TCPClient::CheckConnection(const Address& address, unsigned timeoutMs) {
    return Connect(address, timeoutMs) != nullptr;
}

IClientFactory* TCPClient::NewFactory() {
    return new TCPClientFactory();
}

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
    // A non-blocking descriptor: every read and write tries first and then waits in poll (select on
    // Windows) until the caller's deadline, the same on every platform. A descriptor with a receive
    // time-out would not do: Windows takes that option in another form and never times out on ours.
    impl->socket.set_option(asio::ip::tcp::no_delay(true), ec);
    if (!ec) impl->socket.native_non_blocking(true, ec);
    if (ec) return nullptr;
    return std::unique_ptr<TCPClient>(new TCPClient(std::move(impl)));
}

bool TCPClient::send(const void* data, std::size_t size, Deadline deadline) {
    if (!isOpen()) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        asio::error_code ec;
        const auto n = asio::detail::socket_ops::send1(m_impl->socket.native_handle(), p + sent, size - sent, 0, ec);
        if (n >= 0 && !ec) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (ec == asio::error::interrupted) continue;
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
    // A caller waiting for a reply usually finds nothing there yet: wait first, then read, two system
    // calls. A deadline already passed only polls.
    if (Clock::now() < deadline) {
        const WaitResult r = m_impl->wait(asio::socket_base::wait_read, deadline);
        if (r == WaitResult::TimedOut) return 0;
    }
    for (;;) {
        asio::error_code ec;
        const auto n = asio::detail::socket_ops::recv1(m_impl->socket.native_handle(), data, size, 0, ec);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 && ec == asio::error::interrupted) continue;
        if (n < 0 && (ec == asio::error::would_block || ec == asio::error::try_again)) {
            const WaitResult r = m_impl->wait(asio::socket_base::wait_read, deadline);
            if (r == WaitResult::TimedOut) return 0;
            if (r == WaitResult::Ready) continue;
        }
        close();  // end of stream or a socket error
        return -1;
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

bool TCPClient::isOpen() const {
    return m_impl && m_impl->socket.is_open();
}

}  // namespace Net
}  // namespace Lumo
