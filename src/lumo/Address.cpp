/*
 * Holds a host and port as given; nothing is checked until isValid() parses the host.
 */
#include "lumo/Address.h"

#include <asio/ip/address_v4.hpp>

namespace Lumo {
namespace Net {

// A null host becomes an empty one, since std::string must not be built from null.
Address::Address(const char* host, unsigned port) : m_host(host ? host : ""), m_port(port) {}

Address::Address(const std::string& host, unsigned port) : m_host(host), m_port(port) {}

std::string Address::toString() const {
    return m_host + ":" + std::to_string(m_port);
}

bool Address::isValid() const {
    asio::error_code ec;
    asio::ip::make_address_v4(m_host, ec);
    return m_port <= 65535 && !ec;
}

}  // namespace Net
}  // namespace Lumo
