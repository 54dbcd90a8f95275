#pragma once

#include <cstddef>

namespace Lumo {
namespace utils {

// A byte buffer that values are appended to (write) and consumed from, front to back (read).
class IBuffer {
public:
    virtual ~IBuffer() = default;

    // Appends len bytes. False when the buffer would grow past its cap; nothing is appended then and
    // the buffer remembers the overflow, so that a call made with it fails instead of sending a
    // truncated record. flags is reserved and must be 0.
    virtual bool write(const void* data, unsigned len, unsigned flags = 0) = 0;

    // Consumes len bytes into data. False, with nothing consumed, when fewer than len bytes remain.
    // flags is reserved and must be 0.
    virtual bool read(void* data, unsigned len, unsigned flags = 0) = 0;

    // Copies the next len bytes into data without consuming them; false when fewer remain.
    virtual bool peek(void* data, unsigned len) const = 0;

    // Bytes not yet consumed by read().
    virtual std::size_t remaining() const = 0;

    // All bytes held, consumed or not.
    virtual std::size_t size() const = 0;
};

}  // namespace utils
}  // namespace Lumo
