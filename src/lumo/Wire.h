#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {
namespace Wire {

// Frame header: magic "LM", version, type, call id (u32 LE), body length (u32 LE).
constexpr std::size_t kHeaderSize = 12;
constexpr unsigned char kMagic0 = 'L';
constexpr unsigned char kMagic1 = 'M';
constexpr unsigned char kVersion = 1;

enum class FrameType : unsigned char {
    Call = 1,        // body: method name (u32 LE length + bytes), then the argument bytes
    ReplyOk = 2,     // body: the result bytes
    ReplyError = 3,  // body: reason text (u32 LE length + bytes)
    Ping = 4,        // empty body
    Pong = 5,        // empty body, id of the ping
};

bool IsKnownType(unsigned char type);

void PutU32(unsigned char* out, std::uint32_t value);
std::uint32_t GetU32(const unsigned char* in);

// Appends a whole frame (header + body parts) to out.
void AppendFrame(std::vector<unsigned char>& out, FrameType type, std::uint32_t id, const void* body,
                 std::size_t bodySize);
void AppendCall(std::vector<unsigned char>& out, std::uint32_t id, const std::string& method, const void* args,
                std::size_t argsSize);
void AppendError(std::vector<unsigned char>& out, std::uint32_t id, const std::string& reason);

}  // namespace Wire
}  // namespace Lumo
