#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "lumo/Address.h"
#include "lumo/IBuffer.h"

namespace Lumo {
namespace RPC {

// The server side: listens on one address, answers calls of registered methods and the clients'
// keep-alive pings on its own I/O threads.
class DispatchServer {
public:
    // A method reads its arguments from args (positioned at their start) and writes its result into
    // result (empty). Returning false, or throwing (deserialize_block_error or any std::exception),
    // makes the caller's sync() fail; whatever was written to result is then dropped.
    using Method = std::function<bool(utils::IBuffer& args, utils::IBuffer& result)>;

    static constexpr unsigned kDefaultMaxConnections = 64;
    static constexpr unsigned kDefaultIdleTimeOutMs = 30000;
    // A connection with this many calls, or call bytes, read and not yet answered is not read from until
    // they drain below: a peer pipelining calls while the methods are busy waits in TCP, not in our memory.
    static constexpr std::size_t kMaxPendingCalls = 128;
    static constexpr std::size_t kMaxPendingBytes = 4u * 1024u * 1024u;

    DispatchServer();
    ~DispatchServer();  // stop()

    DispatchServer(const DispatchServer&) = delete;
    DispatchServer& operator=(const DispatchServer&) = delete;

    // Adds or replaces a method. Allowed at any time, from any thread.
    void registerMethod(const std::string& name, Method method);
    void unregisterMethod(const std::string& name);

    // Before start(): connections beyond the cap are closed at once; a connection silent for the
    // idle time-out is closed (clients ping twice a second while connected).
    void setMaxConnections(unsigned count);
    void setIdleTimeOut(unsigned ms);

    // Binds to address (port 0 picks a free port) and starts. False, with a reason in error when
    // given, if the address is invalid, cannot be bound, or already started. threads: how many
    // methods may run at once (1: never two at a time, for any number of connections). A call runs
    // on the I/O thread that read it; a spare thread joins the I/O threads while a method is slow and
    // keeps answering pings, so a slow method never makes its clients give the server up.
    bool start(const Net::Address& address, unsigned threads = 1, std::string* error = nullptr);

    // Closes the listener and every connection and joins the threads. Idempotent.
    void stop();

    bool isRunning() const;
    // The bound port (the one picked when started with port 0); 0 when not running.
    unsigned port() const;
    // Number of connections currently open.
    unsigned connectionCount() const;
    // The most calls, and the most call bytes, one connection has had read and not yet answered since
    // start(): at most kMaxPendingCalls, and kMaxPendingBytes plus one frame body.
    std::size_t peakPendingCalls() const;
    std::size_t peakPendingBytes() const;
    // Connections not read from now because of their pending calls.
    unsigned heldConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace RPC
}  // namespace Lumo
