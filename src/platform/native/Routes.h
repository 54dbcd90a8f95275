#pragma once

#include <string>
#include <vector>

// The system's routing table, for the diagnostic report: each route as text a person reads.
struct SystemRoute {
    std::string destination;  // "10.8.0.0/24", "::/0"
    std::string gateway;      // empty when on-link
    std::string adapter;      // the interface's name, or its index when it has none
    unsigned metric = 0;
};

// IPv4 and, where the system tells them, IPv6 routes; empty when they cannot be read.
std::vector<SystemRoute> ListRoutes();
