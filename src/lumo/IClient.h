#pragma once

#include <chrono>
#include <cstddef>

namespace Lumo {
namespace Net {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// A connected byte stream driven by the calling thread: every operation returns by its deadline.
// One thread at a time; the RPC client serialises its own use.
class IClient {
public:
    virtual ~IClient() = default;

    // Sends every byte before the deadline. False on an error or when the deadline passes; the
    // stream may then hold a partial message and is closed.
    virtual bool send(const void* data, std::size_t size, Deadline deadline) = 0;

    // Reads what is there, up to size bytes, waiting until the deadline for the first byte.
    // Returns the number of bytes read (> 0), 0 when the deadline passed with nothing to read
    // (a deadline in the past polls), or -1 when the peer closed the stream or it failed.
    virtual long receive(void* data, std::size_t size, Deadline deadline) = 0;

    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

}  // namespace Net
}  // namespace Lumo
