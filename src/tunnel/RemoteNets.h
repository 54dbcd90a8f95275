#pragma once

#include <string>
#include <vector>

#include "tunnel/IpNet.h"

struct NetworkAdapter;

// The networks a tunnel routes to the box's side, read from the tunnel configuration and from the server's
// push reply as the program logs it, and what on the PC they clash with. Plain C++, tested on recorded lines.
namespace Tunnel {

struct RemoteNet {
    IpNet net;
    bool pushed = false;  // from the server's push reply; else from the configuration
};

struct TunnelNets {
    std::vector<RemoteNet> routes;  // the configuration's first, then the pushed ones; each network once
    std::string local4;             // the tunnel's own addresses, empty when none is known
    std::string local6;
    std::string routeGateway;
    bool fullTunnel4 = false;  // redirect-gateway, or a route to 0.0.0.0/0: all IPv4 traffic goes to the box
    bool fullTunnel6 = false;
};

class NetsReader {
public:
    // The server's push reply is logged with this in front, the options in single quotes after it.
    static constexpr const char* kPushPrefix = "PUSH: Received control message: 'PUSH_REPLY,";

    void ReadConfig(const std::string& text);
    // One log message of the program; true when it was (a piece of) the server's push reply. A reply after a
    // complete one (a reconnect) replaces it.
    bool ReadLog(const std::string& message);
    void ClearPushed();
    TunnelNets Nets() const;

private:
    struct Part {
        std::vector<IpNet> routes;
        std::string local4, local6, gateway;
        bool full4 = false, full6 = false;
    };
    static void Apply(const std::vector<std::string>& words, Part& part);

    Part m_config;
    Part m_pushed;
    bool m_noPull = false;     // route-nopull: pushed routes are not set
    bool m_continues = false;  // the last reply said more follows
};

// One network of an adapter of the PC.
struct AdapterNet {
    std::string adapter;  // as the user knows it
    IpAddr address;
    IpNet net;
};

// Every address of every adapter, with its network.
std::vector<AdapterNet> AdapterNets(const std::vector<NetworkAdapter>& adapters);

struct Clash {
    enum class Kind {
        FullTunnel,  // all traffic of a family goes to the box (`v6` says which)
        Adapter,     // `remote` overlaps the network `other` of the PC's adapter `adapter`
        Route        // `remote` overlaps the tunnel's other route `other`
    };
    Kind kind = Kind::Adapter;
    IpNet remote;
    IpNet other;
    std::string adapter;
    bool v6 = false;

    bool operator==(const Clash& o) const {
        return kind == o.kind && remote == o.remote && other == o.other && adapter == o.adapter && v6 == o.v6;
    }
};

// Full tunnels first, then each route's clashes with the adapters (the tunnel's own adapter, the one holding
// its local address, left out), then the routes that overlap each other. A route to /0 is a full tunnel, not
// a clash with every adapter.
std::vector<Clash> FindClashes(const TunnelNets& nets, const std::vector<AdapterNet>& adapters);

}  // namespace Tunnel
