/*
 * Collects header bytes, checks them once complete, then collects the body, keeping its place
 * between calls so that input may be split anywhere. Each call stops at a frame's end, so the
 * caller passes the unconsumed rest again. A rejected header is final.
 */
#include "lumo/FrameParser.h"

#include <algorithm>

namespace Lumo {

FrameParser::Status FrameParser::feed(const unsigned char* data, std::size_t size, std::size_t& consumed) {
    consumed = 0;
    if (m_failed) return Status::Error;
    while (consumed < size) {
        if (!m_inBody) {
            const std::size_t take = std::min(Wire::kHeaderSize - m_headerFill, size - consumed);
            std::copy(data + consumed, data + consumed + take, m_header + m_headerFill);
            m_headerFill += take;
            consumed += take;
            if (m_headerFill < Wire::kHeaderSize) return Status::NeedMore;
            m_headerFill = 0;
            if (m_header[0] != Wire::kMagic0 || m_header[1] != Wire::kMagic1) {
                m_error = "bad frame magic";
            } else if (m_header[2] != Wire::kVersion) {
                m_error = "unsupported frame version";
            } else if (!Wire::IsKnownType(m_header[3])) {
                m_error = "unknown frame type";
            } else if (Wire::GetU32(m_header + 8) > m_maxBody) {
                m_error = "frame too large";
            }
            if (!m_error.empty()) {
                m_failed = true;
                return Status::Error;
            }
            m_type = static_cast<Wire::FrameType>(m_header[3]);
            m_id = Wire::GetU32(m_header + 4);
            m_bodyLength = Wire::GetU32(m_header + 8);
            // m_body.size() doubles as the body's fill count, so it must restart at zero, also
            // after takeBody() has moved the vector out.
            m_body.clear();
            m_inBody = true;
        }
        // With a length of 10, 4 bytes held and 20 at hand, this takes 6 and leaves 14 for the
        // next call.
        const std::size_t take = std::min<std::size_t>(m_bodyLength - m_body.size(), size - consumed);
        m_body.insert(m_body.end(), data + consumed, data + consumed + take);
        consumed += take;
        // A zero-length body completes here in the same pass as its header, even with no input
        // left.
        if (m_body.size() == m_bodyLength) {
            m_inBody = false;
            return Status::Frame;
        }
    }
    return Status::NeedMore;
}

}  // namespace Lumo
