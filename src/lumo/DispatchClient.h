#pragma once

#include <memory>
#include <string>

#include "lumo/Address.h"
#include "lumo/IClientFactory.h"

namespace Lumo {
namespace utils {
class MemoryBuffer;
}

namespace RPC {

// One RPC connection to a server. The constructor connects (bounded by the connect time-out) and
// never throws; online() tells whether that worked and whether the peer still answers. While no
// call is under way a keep-alive thread pings the peer; calls are made through SyncProxy, on the
// caller's thread, one at a time per connection (concurrent callers queue up within their time-out).
class DispatchClient {
public:
    static constexpr unsigned kDefaultConnectTimeOutMs = 3000;
    static constexpr unsigned kDefaultPingIntervalMs = 500;
    static constexpr unsigned kDefaultDeadAfterMs = 2500;
    static constexpr unsigned kDefaultRetryMaxTimes = 1;

    // Takes ownership of factory (may be null: the client then stays offline), also when it throws.
    DispatchClient(const Net::Address& address, Net::IClientFactory* factory);
    // Same, with a connect time-out other than the default.
    DispatchClient(const Net::Address& address, Net::IClientFactory* factory, unsigned connectTimeOutMs);
    ~DispatchClient();  // stop()

    DispatchClient(const DispatchClient&) = delete;
    DispatchClient& operator=(const DispatchClient&) = delete;

    // How often a call made while the connection is down may reconnect first (0: never).
    void setRetryMaxTimes(unsigned times);

    // True while connected and the peer has answered within the dead-after time. Any thread.
    bool online() const;

    // Closes the connection and ends the keep-alive thread; later calls fail. Idempotent.
    void stop();

    const Net::Address& address() const;

    // Keep-alive tuning: ping after intervalMs without traffic, give the peer up after deadAfterMs
    // of silence. Takes effect from the next keep-alive tick.
    void setKeepAlive(unsigned intervalMs, unsigned deadAfterMs);

    // Performs one call: sends method and args, waits at most timeOutMs for the reply and puts its
    // bytes into result. Throws Net::Exception on any failure (offline, time-out, peer gone, peer
    // refused the call, malformed reply); result is then unchanged. SyncProxy is the usual way in.
    void call(const std::string& method, const utils::MemoryBuffer& args, utils::MemoryBuffer& result,
              unsigned timeOutMs);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace RPC
}  // namespace Lumo
