#include "Adapters.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

std::vector<NetworkAdapter> ListAdapters() {
    std::vector<NetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
        const std::string name = a->ifa_name;
        // One entry per interface, however many addresses it has.
        const bool known = std::any_of(adapters.begin(), adapters.end(),
                                       [&name](const NetworkAdapter& known) { return known.name == name; });
        const unsigned index = if_nametoindex(a->ifa_name);
        if (!known && index != 0) adapters.push_back(NetworkAdapter{index, name});
    }
    freeifaddrs(list);
    return adapters;
}

std::string CaptureDeviceName(unsigned index) {
    char name[IF_NAMESIZE] = {};
    return if_indextoname(index, name) ? std::string(name) : std::string();
}
