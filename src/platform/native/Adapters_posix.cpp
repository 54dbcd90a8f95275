/*
 * Lists the network interfaces by folding the system's flat list, which has one entry per address,
 * into one adapter per interface name. ReadAddress copies an IPv4 or IPv6 address and turns its
 * netmask into a prefix length through PrefixOf. CaptureDeviceName needs no listing: it asks the
 * system for the name directly.
 */
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "platform/native/Adapters.h"

namespace {
int PrefixOf(const unsigned char* mask, size_t size) {
    int prefix = 0;
    for (size_t i = 0; i < size; ++i)
        for (int bit = 7; bit >= 0 && (mask[i] >> bit & 1); --bit) ++prefix;
    return prefix;
}

// False for other families, such as link-layer entries. Without a netmask the prefix keeps its
// default 0.
bool ReadAddress(const ifaddrs& a, AdapterAddress& out) {
    if (a.ifa_addr->sa_family == AF_INET) {
        out.v6 = false;
        std::memcpy(out.bytes.data(), &reinterpret_cast<const sockaddr_in*>(a.ifa_addr)->sin_addr, 4);
        if (a.ifa_netmask)
            out.prefix = PrefixOf(
                reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(a.ifa_netmask)->sin_addr),
                4);
        return true;
    }
    if (a.ifa_addr->sa_family == AF_INET6) {
        out.v6 = true;
        std::memcpy(out.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(a.ifa_addr)->sin6_addr, 16);
        if (a.ifa_netmask)
            out.prefix = PrefixOf(reinterpret_cast<const unsigned char*>(
                                      &reinterpret_cast<const sockaddr_in6*>(a.ifa_netmask)->sin6_addr),
                                  16);
        return true;
    }
    return false;
}
}  // namespace

std::vector<NetworkAdapter> ListAdapters() {
    std::vector<NetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        AdapterAddress address;
        // getifaddrs gives a null address for an interface that has none.
        if (!a->ifa_addr || !a->ifa_name || !ReadAddress(*a, address)) continue;
        const std::string name = a->ifa_name;
        // One entry per interface, however many addresses it has.
        auto known = std::find_if(adapters.begin(), adapters.end(),
                                  [&name](const NetworkAdapter& known) { return known.name == name; });
        if (known == adapters.end()) {
            const unsigned index = if_nametoindex(a->ifa_name);
            // The interface may have gone since the list was taken; 0 is no valid index.
            if (index == 0) continue;
            // The insertion may move the vector's storage, so the iterator is taken from its
            // result.
            known = adapters.insert(adapters.end(), NetworkAdapter{index, name, name, {}});
        }
        known->addresses.push_back(address);
    }
    freeifaddrs(list);
    return adapters;
}

std::string CaptureDeviceName(unsigned index) {
    char name[IF_NAMESIZE] = {};
    return if_indextoname(index, name) ? std::string(name) : std::string();
}
