#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lumo/Limits.h"
#include "lumo/Wire.h"

namespace Lumo {

// Cuts a byte stream into frames. The body buffer grows only with bytes actually received, never to
// the announced length up front, so a peer must send what it claims before we hold it.
class FrameParser {
public:
    enum class Status { NeedMore, Frame, Error };

    explicit FrameParser(std::uint32_t maxBody = Limits::kMaxFrameBody) : m_maxBody(maxBody) {}

    // Consumes bytes from data[0..size) up to the end of the next frame at most; consumed says how
    // many. Frame: type(), id() and body() describe it until the next feed(). Error: the stream is
    // malformed (bad magic, version, type or a length past the cap); error() says why, and the
    // parser stays in error.
    Status feed(const unsigned char* data, std::size_t size, std::size_t& consumed);

    Wire::FrameType type() const { return m_type; }
    std::uint32_t id() const { return m_id; }
    const std::vector<unsigned char>& body() const { return m_body; }
    // Hands the body of the frame just completed over to the caller; body() is then empty.
    std::vector<unsigned char> takeBody() { return std::move(m_body); }
    const std::string& error() const { return m_error; }
    // True when a frame has been started but not completed.
    bool midFrame() const { return m_headerFill > 0 || m_inBody; }

private:
    std::uint32_t m_maxBody;
    unsigned char m_header[Wire::kHeaderSize] = {};
    std::size_t m_headerFill = 0;
    bool m_inBody = false;
    bool m_failed = false;
    std::uint32_t m_bodyLength = 0;
    Wire::FrameType m_type = Wire::FrameType::Ping;
    std::uint32_t m_id = 0;
    std::vector<unsigned char> m_body;
    std::string m_error;
};

}  // namespace Lumo
