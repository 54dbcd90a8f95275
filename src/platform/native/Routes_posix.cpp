/*
 * Reads the kernel's text tables under /proc/net and turns their lines into SystemRoute entries,
 * IPv4 routes first and IPv6 after them. A table that cannot be opened yields no lines, so its
 * routes are simply absent and the other table still counts. Lines that do not parse are skipped.
 */
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/native/Routes.h"

namespace {

std::string Ipv4(uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr addr{};
    addr.s_addr = networkOrder;
    return inet_ntop(AF_INET, &addr, text, sizeof text) ? text : std::string();
}

int PrefixLength(uint32_t networkOrderMask) {
    int bits = 0;
    for (uint32_t m = ntohl(networkOrderMask); m & 0x80000000u; m <<= 1) ++bits;
    return bits;
}

// 32 hex digits as in /proc/net/ipv6_route.
std::string Ipv6(const std::string& hex) {
    if (hex.size() != 32) return std::string();
    in6_addr addr{};
    for (int i = 0; i < 16; ++i) {
        unsigned byte = 0;
        if (std::sscanf(hex.c_str() + 2 * i, "%2x", &byte) != 1) return std::string();
        addr.s6_addr[i] = static_cast<unsigned char>(byte);
    }
    char text[INET6_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET6, &addr, text, sizeof text) ? text : std::string();
}

}  // namespace

std::vector<SystemRoute> ListRoutes() {
    std::vector<SystemRoute> routes;
    // Linux: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", addresses in hex, network order.
    std::ifstream v4("/proc/net/route");
    std::string line;
    // Drops the heading; the IPv6 table below has none, so its first line is already a route.
    std::getline(v4, line);
    while (std::getline(v4, line)) {
        std::istringstream in(line);
        std::string iface;
        unsigned dest = 0, gateway = 0, flags = 0, refs = 0, use = 0, metric = 0, mask = 0;
        // The number base stays set until changed, so it is switched back to decimal for the three
        // counters and to hex again for the mask.
        if (!(in >> iface >> std::hex >> dest >> gateway >> flags >> std::dec >> refs >> use >> metric >> std::hex >>
              mask))
            continue;
        routes.push_back(
            {Ipv4(dest) + "/" + std::to_string(PrefixLength(mask)), gateway ? Ipv4(gateway) : "", iface, metric});
    }
    // "dest prefix-len src src-len next-hop metric refs use flags iface", all hex.
    std::ifstream v6("/proc/net/ipv6_route");
    while (std::getline(v6, line)) {
        std::istringstream in(line);
        std::string dest, src, next, iface;
        unsigned prefix = 0, srcLen = 0, metric = 0, refs = 0, use = 0, flags = 0;
        if (!(in >> dest >> std::hex >> prefix >> src >> srcLen >> next >> metric >> refs >> use >> flags >> iface))
            continue;
        if (iface == "lo") continue;  // the kernel's own local and multicast entries
        // An all-zero next hop prints as "::" and means on-link, which the report shows as an
        // empty gateway.
        const std::string hop = Ipv6(next);
        routes.push_back({Ipv6(dest) + "/" + std::to_string(prefix), hop == "::" ? "" : hop, iface, metric});
    }
    return routes;
}
