#pragma once

#include <cstdint>

namespace Lumo {

// Caps on everything read from a peer. A frame is fully bounded before it is buffered, and every
// length or count inside it is checked against these and against the bytes actually left.
namespace Limits {
constexpr std::uint32_t kMaxFrameBody = 4u * 1024u * 1024u;  // bytes after the frame header
constexpr std::uint32_t kMaxText = 1u * 1024u * 1024u;       // one serialized text
constexpr std::uint32_t kMaxMethodName = 256u;               // method name in a call frame
constexpr std::uint32_t kMaxListCount = 1u * 1024u * 1024u;  // elements of one serialized list
}  // namespace Limits

}  // namespace Lumo
