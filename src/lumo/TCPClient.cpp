#include "lumo/TCPClient.h"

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

#ifndef _WIN32
// POSIX: a caller waiting for a reply sleeps in recv() itself on a blocking descriptor with a receive
// time-out of this slice, one system call per reply where poll and read would be two (a tenth of a
// loopback round trip). Windows takes that option in another form and never times out on ours, so there
// the descriptor is non-blocking and every wait goes through select.
constexpr std::chrono::milliseconds kReceiveSlice(20);

// SO_RCVTIMEO as an Asio socket option.
class ReceiveTimeout {
public:
    explicit ReceiveTimeout(std::chrono::milliseconds ms) {
        m_value.tv_sec = static_cast<decltype(m_value.tv_sec)>(ms.count() / 1000);
        m_value.tv_usec = static_cast<decltype(m_value.tv_usec)>((ms.count() % 1000) * 1000);
    }
    template <class P>
    int level(const P&) const {
        return SOL_SOCKET;
    }
    template <class P>
    int name(const P&) const {
        return SO_RCVTIMEO;
    }
    template <class P>
    const void* data(const P&) const {
        return &m_value;
    }
    template <class P>
    std::size_t size(const P&) const {
        return sizeof m_value;
    }

private:
    timeval m_value{};
};

constexpr int kNoWait = MSG_DONTWAIT;
#else
constexpr int kNoWait = 0;  // the descriptor itself never blocks
#endif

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
    // Writes and polling reads never block: they try first and then wait in poll (select on Windows) until
    // the caller's deadline.
    impl->socket.set_option(asio::ip::tcp::no_delay(true), ec);
#ifndef _WIN32
    if (!ec) impl->socket.native_non_blocking(false, ec);
    if (!ec) impl->socket.set_option(ReceiveTimeout(kReceiveSlice), ec);
#else
    if (!ec) impl->socket.native_non_blocking(true, ec);
#endif
    if (ec) return nullptr;
    return std::unique_ptr<TCPClient>(new TCPClient(std::move(impl)));
}

bool TCPClient::send(const void* data, std::size_t size, Deadline deadline) {
    if (!isOpen()) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        asio::error_code ec;
        const auto n =
            asio::detail::socket_ops::send1(m_impl->socket.native_handle(), p + sent, size - sent, kNoWait, ec);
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
#ifndef _WIN32
    for (;;) {
        const auto now = Clock::now();
        int flags = 0;  // blocks for up to one slice
        if (deadline <= now) {
            flags = kNoWait;
        } else if (deadline - now < kReceiveSlice) {
            const WaitResult r = m_impl->wait(asio::socket_base::wait_read, deadline);
            if (r == WaitResult::TimedOut) return 0;
            flags = kNoWait;  // a failed wait shows up in the read
        }
        asio::error_code ec;
        const auto n = asio::detail::socket_ops::recv1(m_impl->socket.native_handle(), data, size, flags, ec);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 &&
            (ec == asio::error::would_block || ec == asio::error::try_again || ec == asio::error::interrupted)) {
            if (Clock::now() >= deadline) return 0;
            continue;
        }
        close();  // end of stream or a socket error
        return -1;
    }
#else
    // A caller waiting for a reply usually finds nothing there yet: wait first, then read. A deadline
    // already passed only polls.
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
#endif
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
