#pragma once

#include <array>
#include <string>
#include <vector>

// One address of an adapter with the length of its network's prefix.
struct AdapterAddress {
    bool v6 = false;
    std::array<unsigned char, 16> bytes{};  // network order; IPv4 in the first four
    int prefix = 0;
};

// The network adapters as the system numbers and names them.
struct NetworkAdapter {
    // The interface index (the one QNetworkInterface::index() gives).
    unsigned index = 0;
    // Windows: the adapter's GUID name "{...}"; elsewhere the interface name ("eth0").
    std::string name;
    // What the user knows it by (UTF-8): Windows' friendly name ("Ethernet 2"); elsewhere the interface name.
    std::string label;
    std::vector<AdapterAddress> addresses;
};

// Every adapter with an IPv4 or IPv6 address, in the system's order; empty when they cannot be read.
std::vector<NetworkAdapter> ListAdapters();

// The capture library's name of the adapter with this interface index: "\Device\NPF_{GUID}" on Windows,
// the interface name elsewhere; empty when no such adapter exists.
std::string CaptureDeviceName(unsigned index);
