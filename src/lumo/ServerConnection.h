#pragma once

#include <array>
#include <asio.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "DispatchServer.h"
#include "FrameParser.h"

namespace Lumo {
namespace RPC {

// One accepted connection of a DispatchServer. Socket work runs on its strand; method calls run
// either inline (one I/O thread) or posted to the pool, so that pings are answered meanwhile.
class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual std::shared_ptr<const DispatchServer::Method> findMethod(const std::string& name) = 0;
        virtual void connectionClosed(const std::shared_ptr<ServerConnection>& connection) = 0;
    };

    // Replies waiting to be written beyond this close the connection: the peer is not reading.
    static constexpr std::size_t kMaxQueuedBytes = 2 * Limits::kMaxFrameBody;

    ServerConnection(asio::ip::tcp::socket socket, Owner& owner, bool inlineCalls, unsigned idleTimeOutMs);

    void start();
    // Closes the socket; safe from any thread.
    void close();

private:
    using Strand = asio::strand<asio::any_io_executor>;

    void read();
    void onRead(const asio::error_code& ec, std::size_t size);
    bool handleFrame();
    void runCall(std::uint32_t id, std::vector<unsigned char> body);
    // Runs the call in body and leaves the reply frame in reply.
    void execute(std::uint32_t id, const std::vector<unsigned char>& body, std::vector<unsigned char>& reply);
    void queueWrite(std::vector<unsigned char> bytes);
    // Writes what it can of bytes at once; false when the connection failed. Leaves the rest in bytes.
    bool writeNow(std::vector<unsigned char>& bytes);
    void writeNext();
    void armIdleCheck();
    void closeOnStrand();

    asio::ip::tcp::socket m_socket;
    Strand m_strand;
    asio::steady_timer m_idleTimer;
    Owner& m_owner;
    bool m_inlineCalls;
    std::chrono::milliseconds m_idleTimeOut;
    std::chrono::steady_clock::time_point m_lastActivity;
    FrameParser m_parser;
    std::array<unsigned char, 64 * 1024> m_rx{};
    std::vector<unsigned char> m_reply;  // reused for inline calls
    std::deque<std::vector<unsigned char>> m_writeQueue;
    std::size_t m_queuedBytes = 0;
    bool m_closed = false;
};

}  // namespace RPC
}  // namespace Lumo
