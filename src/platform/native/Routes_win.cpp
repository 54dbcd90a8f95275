/*
 * Asks the IP Helper API for the IPv4 routing table and copies each row into a SystemRoute. A
 * failed allocation or call gives an empty list, never a partial one. The adapter is reported by
 * its index, as a row carries no name.
 */
#include "platform/native/Routes.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <cstdlib>
#include <memory>

namespace {

std::string Ipv4(DWORD networkOrder) {
    in_addr addr{};
    addr.s_addr = networkOrder;
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &addr, text, sizeof text) ? text : std::string();
}

int PrefixLength(DWORD networkOrderMask) {
    int bits = 0;
    for (unsigned long m = ntohl(networkOrderMask); m & 0x80000000ul; m = (m << 1) & 0xfffffffful) ++bits;
    return bits;
}

}  // namespace

std::vector<SystemRoute> ListRoutes() {
    std::vector<SystemRoute> routes;
    ULONG size = 16 * 1024;
    std::unique_ptr<void, decltype(&std::free)> buffer(std::malloc(size), &std::free);
    // Starts as "too small" so that the loop makes its first call.
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the two calls: ask again with the size the last call gave.
    for (int attempt = 0; attempt < 3 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        // The first round uses the 16 KB block; later ones replace it with a block of the size the
        // failed call wrote into size.
        if (attempt > 0) buffer.reset(std::malloc(size));
        if (!buffer) return routes;
        result = GetIpForwardTable(static_cast<MIB_IPFORWARDTABLE*>(buffer.get()), &size, TRUE);
    }
    if (result != NO_ERROR) return routes;
    const auto* table = static_cast<const MIB_IPFORWARDTABLE*>(buffer.get());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPFORWARDROW& row = table->table[i];
        // For a direct route the next hop is no gateway, so the field stays empty.
        const bool direct = row.dwForwardType == MIB_IPROUTE_TYPE_DIRECT;
        routes.push_back({Ipv4(row.dwForwardDest) + "/" + std::to_string(PrefixLength(row.dwForwardMask)),
                          direct ? std::string() : Ipv4(row.dwForwardNextHop), std::to_string(row.dwForwardIfIndex),
                          static_cast<unsigned>(row.dwForwardMetric1)});
    }
    return routes;
}
