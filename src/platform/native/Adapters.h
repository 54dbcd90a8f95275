#pragma once

#include <string>
#include <vector>

// The network adapters as the system numbers and names them.
struct NetworkAdapter {
    // The interface index (the one QNetworkInterface::index() gives).
    unsigned index = 0;
    // Windows: the adapter's GUID name "{...}"; elsewhere the interface name ("eth0").
    std::string name;
};

// Every adapter with an IPv4 address, in the system's order; empty when they cannot be read.
std::vector<NetworkAdapter> ListAdapters();

// The capture library's name of the adapter with this interface index: "\Device\NPF_{GUID}" on Windows,
// the interface name elsewhere; empty when no such adapter exists.
std::string CaptureDeviceName(unsigned index);
