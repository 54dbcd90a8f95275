#pragma once

#include <string>

namespace Lumo {
namespace Net {

// An IPv4 endpoint: dotted host text and TCP port. Copyable; the default one is empty.
class Address {
public:
    Address() = default;
    Address(const char* host, unsigned port);
    Address(const std::string& host, unsigned port);

    // "host:port"; an empty Address gives ":0".
    std::string toString() const;

    const std::string& host() const { return m_host; }
    unsigned port() const { return m_port; }
    // True when no host was given.
    bool isEmpty() const { return m_host.empty(); }
    // True when the host is a dotted IPv4 address and the port fits in 16 bits.
    bool isValid() const;

    bool operator==(const Address& other) const { return m_host == other.m_host && m_port == other.m_port; }
    bool operator!=(const Address& other) const { return !(*this == other); }

private:
    std::string m_host;
    unsigned m_port = 0;
};

}  // namespace Net
}  // namespace Lumo
