/*
 * Builds outgoing frames and holds the byte-level helpers for the length and id fields.
 * AppendCall, AppendError and AppendFrame each write the header through AppendHeader, with the
 * body length worked out beforehand, and then append the body to the same vector. They only ever
 * add at the end, so several frames can be queued in one buffer. Nothing here keeps state between
 * calls.
 */
#include "lumo/Wire.h"

#include <cstring>

namespace Lumo {
namespace Wire {

// A plain range check, which works because the FrameType values run from 1 to 5 without a gap: 0
// and 6 are refused. A type added after Pong needs the upper bound moved.
bool IsKnownType(unsigned char type) {
    return type >= static_cast<unsigned char>(FrameType::Call) && type <= static_cast<unsigned char>(FrameType::Pong);
}

// Shifts make the byte order independent of the host: 0x01020304 is stored as 04 03 02 01. The
// caller provides four writable bytes.
void PutU32(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

std::uint32_t GetU32(const unsigned char* in) {
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would not
    // fit after moving up 24 bits.
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

static void AppendHeader(std::vector<unsigned char>& out, FrameType type, std::uint32_t id, std::size_t bodySize) {
    unsigned char header[kHeaderSize];
    header[0] = kMagic0;
    header[1] = kMagic1;
    header[2] = kVersion;
    header[3] = static_cast<unsigned char>(type);
    PutU32(header + 4, id);
    PutU32(header + 8, static_cast<std::uint32_t>(bodySize));
    out.insert(out.end(), header, header + kHeaderSize);
}

void AppendFrame(std::vector<unsigned char>& out, FrameType type, std::uint32_t id, const void* body,
                 std::size_t bodySize) {
    AppendHeader(out, type, id, bodySize);
    // With a size of 0 the body pointer is never touched, so it may be null, as suits Ping and
    // Pong.
    if (bodySize > 0) {
        const auto* p = static_cast<const unsigned char*>(body);
        out.insert(out.end(), p, p + bodySize);
    }
}

void AppendCall(std::vector<unsigned char>& out, std::uint32_t id, const std::string& method, const void* args,
                std::size_t argsSize) {
    // The 4 is the length prefix of the name: method "add" with 5 argument bytes gives a body of 4
    // + 3 + 5 = 12 and a frame of 24 bytes. The arguments need no length of their own, being
    // whatever is left of the body.
    AppendHeader(out, FrameType::Call, id, 4 + method.size() + argsSize);
    unsigned char len[4];
    PutU32(len, static_cast<std::uint32_t>(method.size()));
    out.insert(out.end(), len, len + 4);
    out.insert(out.end(), method.begin(), method.end());
    if (argsSize > 0) {
        const auto* p = static_cast<const unsigned char*>(args);
        out.insert(out.end(), p, p + argsSize);
    }
}

void AppendError(std::vector<unsigned char>& out, std::uint32_t id, const std::string& reason) {
    AppendHeader(out, FrameType::ReplyError, id, 4 + reason.size());
    unsigned char len[4];
    PutU32(len, static_cast<std::uint32_t>(reason.size()));
    out.insert(out.end(), len, len + 4);
    out.insert(out.end(), reason.begin(), reason.end());
}

}  // namespace Wire
}  // namespace Lumo
