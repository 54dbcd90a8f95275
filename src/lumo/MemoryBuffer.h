#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lumo/IBuffer.h"
#include "lumo/Limits.h"

namespace Lumo {
namespace utils {

// The IBuffer of the library: a growable byte vector with a read position and a size cap.
class MemoryBuffer : public IBuffer {
public:
    explicit MemoryBuffer(std::size_t capacityLimit = Limits::kMaxFrameBody);
    MemoryBuffer(const void* data, std::size_t size, std::size_t capacityLimit = Limits::kMaxFrameBody);

    bool write(const void* data, unsigned len, unsigned flags = 0) override;
    bool read(void* data, unsigned len, unsigned flags = 0) override;
    bool peek(void* data, unsigned len) const override;
    std::size_t remaining() const override;
    std::size_t size() const override;

    const unsigned char* data() const { return m_bytes.data(); }
    std::size_t readPosition() const { return m_readPos; }
    // Moves the read position back to pos (at most the current one); used to undo a partial read.
    void rewindTo(std::size_t pos);
    // Drops every byte and the overflow mark.
    void clear();
    bool overflowed() const { return m_overflowed; }
    std::size_t capacityLimit() const { return m_limit; }

    // Replaces the content (read position 0). False when size exceeds the cap.
    bool assign(const void* data, std::size_t size);
    std::string toString() const;

private:
    std::vector<unsigned char> m_bytes;
    std::size_t m_readPos = 0;
    std::size_t m_limit;
    bool m_overflowed = false;
};

}  // namespace utils
}  // namespace Lumo
