#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "BoxState.h"
#include "DiscoveryResponder.h"

namespace Lumo {
namespace RPC {
class DispatchServer;
}
}  // namespace Lumo

// A simulated box: its configuration service, its VPN service and its discovery responder, all bound to one address
// only, over one shared state. Method handlers run on the services' I/O threads, one at a time per service as on a
// box; the state is guarded by one lock.
class BoxSimulator {
public:
    struct Options {
        std::string address;
        unsigned configPort = 127;
        unsigned vpnPort = 9009;
        QString statePath;  // empty: the state lives in memory only
        std::string sn;     // empty: from the state file, else a made-up one
        // Lower-case hex MD5 of the passwords; empty: as stored in the state (none by default).
        std::string projectPasswordMd5;
        std::string vpnPasswordMd5;
        unsigned discoveryPort = DiscoveryResponder::kDefaultPort;  // UDP
        // Calls of this configuration method take slowMs longer before they are answered.
        std::string slowMethod;
        unsigned slowMs = 0;
    };

    BoxSimulator();
    ~BoxSimulator();
    BoxSimulator(const BoxSimulator&) = delete;
    BoxSimulator& operator=(const BoxSimulator&) = delete;

    // Loads or creates the state, then starts both services. False with a reason on any failure.
    bool Start(const Options& options, QString* error);
    void Stop();

    unsigned ConfigPort() const;
    unsigned VpnPort() const;
    std::string SerialNumber() const;

    static std::string Md5Hex(const std::string& text);

private:
    template <typename Result, typename... Args, typename Fn>
    void Serve(Lumo::RPC::DispatchServer& server, const char* method, Fn fn);
    void RegisterConfigService();
    void RegisterVpnService();
    // Persists a change; a failure is logged and the change stays in memory.
    void SaveLocked();
    std::int64_t NowMs() const;
    static bool DigestMatches(const std::string& expected, const std::string& given);

    Options m_options;
    mutable std::mutex m_lock;
    BoxState m_state;
    std::string m_projectPasswordMd5;  // effective ones: option, else state
    std::string m_vpnPasswordMd5;
    std::chrono::steady_clock::time_point m_started;
    std::unique_ptr<Lumo::RPC::DispatchServer> m_config;
    std::unique_ptr<Lumo::RPC::DispatchServer> m_vpn;
    DiscoveryResponder m_discovery;
};
