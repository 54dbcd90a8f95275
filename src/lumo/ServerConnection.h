#pragma once

#include <array>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "lumo/DispatchServer.h"
#include "lumo/FrameParser.h"

namespace Lumo {
namespace RPC {

// One accepted connection of a DispatchServer. Reads follow one another (the next is started from the
// previous one's handler); a call is run after the next read has been started, so that another I/O
// thread answers pings while the method runs; while too many calls wait for their answers no read is
// started, and the answer that brings them below the cap resumes the chain. Everything else on the socket
// is under one mutex.
class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual std::shared_ptr<const DispatchServer::Method> findMethod(const std::string& name) = 0;
        virtual void connectionClosed(const std::shared_ptr<ServerConnection>& connection) = 0;
        // Runs the call on this thread when a method slot is free, or leaves it to the thread that
        // frees one.
        virtual void runCall(const std::shared_ptr<ServerConnection>& connection, std::uint32_t id,
                             std::vector<unsigned char> body) = 0;
        // Calls read and not yet answered on one connection, after each call read.
        virtual void notePending(std::size_t calls, std::size_t bytes) = 0;
        // A connection stops or starts reading again because of its pending calls; under its mutex.
        virtual void noteHeld(bool held) = 0;
    };

    // Replies waiting to be written beyond this close the connection: the peer is not reading.
    static constexpr std::size_t kMaxQueuedBytes = 2 * Limits::kMaxFrameBody;

    ServerConnection(asio::ip::tcp::socket socket, Owner& owner, unsigned idleTimeOutMs);
    ~ServerConnection();

    void start();
    // Closes the socket; safe from any thread.
    void close();
    // Runs the call in body and sends its reply. Any thread.
    void execute(std::uint32_t id, const std::vector<unsigned char>& body);

private:
    struct PendingCall {
        std::uint32_t id;
        std::vector<unsigned char> body;
    };

    void read();
    void readLocked();
    void onRead(const asio::error_code& ec, std::size_t size);
    // Parses what m_rx holds past m_rxBegin, then reads on, or pauses while too many calls are pending.
    void consume();
    // Under m_mutex.
    bool tooManyPendingLocked() const;
    // Builds the reply frame of the call in body.
    void reply(std::uint32_t id, const std::vector<unsigned char>& body, std::vector<unsigned char>& out);
    void queueWrite(std::vector<unsigned char> bytes);
    // Under m_mutex: writes what it can of bytes at once; false when the connection failed.
    bool writeNowLocked(std::vector<unsigned char>& bytes);
    void writeNextLocked();
    void armIdleCheckLocked();
    // Under m_mutex; true when this call closed it (the owner is then told, outside the lock).
    bool closeLocked();

    Owner& m_owner;
    std::chrono::milliseconds m_idleTimeOut;
    std::atomic<std::chrono::steady_clock::rep> m_lastActivity;

    // Used by the read chain only, one handler after another.
    FrameParser m_parser;
    std::array<unsigned char, 64 * 1024> m_rx{};
    std::size_t m_rxBegin = 0;  // m_rx[m_rxBegin..m_rxEnd) is read but not parsed: kept while paused
    std::size_t m_rxEnd = 0;
    std::vector<PendingCall> m_calls;

    std::mutex m_mutex;  // the socket, the timer and what follows
    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_idleTimer;
    std::deque<std::vector<unsigned char>> m_writeQueue;
    std::size_t m_writeOffset = 0;  // bytes of the queue's front already written
    std::size_t m_queuedBytes = 0;
    std::size_t m_pendingCalls = 0;  // read, not yet answered
    std::size_t m_pendingBytes = 0;
    bool m_readPaused = false;
    bool m_closed = false;
};

}  // namespace RPC
}  // namespace Lumo
