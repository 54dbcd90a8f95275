#pragma once

#include <array>
#include <cstdint>
#include <string>

// IPv4 and IPv6 addresses and networks, as the routes and adapters name them. Plain C++: the route reading and
// the clash check are tested without a network.
namespace Tunnel {

struct IpAddr {
    bool v6 = false;
    std::array<uint8_t, 16> bytes{};  // network order; IPv4 in the first four

    bool operator==(const IpAddr& o) const { return v6 == o.v6 && bytes == o.bytes; }
    bool operator!=(const IpAddr& o) const { return !(*this == o); }
};

// Dotted IPv4 ("10.8.0.6") or IPv6 text ("fd00::1", "::ffff:1.2.3.4"); nothing else (no names, no zone).
bool ParseIp(const std::string& text, IpAddr& out);
std::string ToString(const IpAddr& addr);

// A network: its address with the host bits cleared, and the prefix length.
struct IpNet {
    IpAddr addr;
    int prefix = 0;

    int Bits() const { return addr.v6 ? 128 : 32; }
    bool operator==(const IpNet& o) const { return addr == o.addr && prefix == o.prefix; }
    bool operator!=(const IpNet& o) const { return !(*this == o); }
};

// The network of `addr` with `prefix` bits (clamped to the family's width).
IpNet MakeNet(const IpAddr& addr, int prefix);
// "a.b.c.d/n", "x::/n", or an address alone (a host route).
bool ParseNet(const std::string& text, IpNet& out);
// A contiguous IPv4 mask ("255.255.255.0") as its prefix length; false for any other text.
bool MaskPrefix(const std::string& mask, int& prefix);
// "192.168.1.0/24", "fd00::/64".
std::string ToString(const IpNet& net);

// The first address a device of the network can have: the one after the network's own, or the address itself
// for a host route or a /31 (/127).
IpAddr FirstHost(const IpNet& net);

bool Contains(const IpNet& outer, const IpAddr& addr);
bool Contains(const IpNet& outer, const IpNet& inner);
bool Overlaps(const IpNet& a, const IpNet& b);

}  // namespace Tunnel
