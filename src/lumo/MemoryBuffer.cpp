/*
 * Appends at the end of one vector and consumes by moving a read position, so bytes already read
 * stay held and still count against the cap until clear() or assign() drops them. The read
 * position never passes the end, which keeps the subtraction in remaining() from wrapping. A
 * refused write sets an overflow mark that stays set through later writes that fit, so a caller
 * can write many fields and check overflowed() once.
 */
#include "lumo/MemoryBuffer.h"

#include <algorithm>
#include <cstring>

namespace Lumo {
namespace utils {

MemoryBuffer::MemoryBuffer(std::size_t capacityLimit) : m_limit(capacityLimit) {}

MemoryBuffer::MemoryBuffer(const void* data, std::size_t size, std::size_t capacityLimit) : m_limit(capacityLimit) {
    assign(data, size);
}

bool MemoryBuffer::write(const void* data, unsigned len, unsigned) {
    if (len == 0) return true;
    // Compares len with the room left rather than adding sizes, so nothing can wrap: with a cap of
    // 10 and 8 bytes held, a len of 3 exceeds the room of 2.
    if (!data || len > m_limit - std::min(m_limit, m_bytes.size())) {
        m_overflowed = true;
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), p, p + len);
    return true;
}

bool MemoryBuffer::read(void* data, unsigned len, unsigned) {
    if (len > remaining()) return false;
    if (len == 0) return true;
    if (!data) return false;
    std::memcpy(data, m_bytes.data() + m_readPos, len);
    m_readPos += len;
    return true;
}

bool MemoryBuffer::peek(void* data, unsigned len) const {
    if (len > remaining()) return false;
    if (len == 0) return true;
    if (!data) return false;
    std::memcpy(data, m_bytes.data() + m_readPos, len);
    return true;
}

std::size_t MemoryBuffer::remaining() const {
    return m_bytes.size() - m_readPos;
}

std::size_t MemoryBuffer::size() const {
    return m_bytes.size();
}

void MemoryBuffer::rewindTo(std::size_t pos) {
    m_readPos = std::min(pos, m_readPos);
}

void MemoryBuffer::clear() {
    m_bytes.clear();
    m_readPos = 0;
    m_overflowed = false;
}

bool MemoryBuffer::assign(const void* data, std::size_t size) {
    clear();
    // The old content is already gone here, so an oversized input leaves an empty buffer with the
    // mark set.
    if (size > m_limit) {
        m_overflowed = true;
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    if (size > 0) m_bytes.assign(p, p + size);
    return true;
}

std::string MemoryBuffer::toString() const {
    return std::string(m_bytes.begin(), m_bytes.end());
}

}  // namespace utils
}  // namespace Lumo
