#pragma once

#include <memory>

#include "lumo/Address.h"
#include "lumo/IClient.h"

namespace Lumo {
namespace Net {

// Makes the transport streams of an RPC connection (and its reconnections).
class IClientFactory {
public:
    virtual ~IClientFactory() = default;

    // Opens a stream to address within timeoutMs; null when that fails.
    virtual std::unique_ptr<IClient> connect(const Address& address, unsigned timeoutMs) = 0;
};

}  // namespace Net
}  // namespace Lumo
