#include "Address.h"

#include <arpa/inet.h>

namespace Lumo {
namespace Net {

Address::Address(const char* host, unsigned port) : m_host(host ? host : ""), m_port(port) {}

Address::Address(const std::string& host, unsigned port) : m_host(host), m_port(port) {}

std::string Address::toString() const { return m_host + ":" + std::to_string(m_port); }

bool Address::isValid() const {
    in_addr parsed{};
    return m_port <= 65535 && inet_pton(AF_INET, m_host.c_str(), &parsed) == 1;
}

}  // namespace Net
}  // namespace Lumo
