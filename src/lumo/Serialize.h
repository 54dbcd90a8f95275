#pragma once

#include <cstdint>
#include <string>

#include "lumo/DeserializeBlockError.h"
#include "lumo/IBuffer.h"
#include "lumo/Limits.h"

namespace Lumo {
namespace utils {

// Text fields of records and texts inside lists: same bytes as String::serialize.
bool Serialize(IBuffer* buffer, const std::string& text);
// False, with text and the read position unchanged, on a null buffer or a bad length.
bool Deserialize(IBuffer* buffer, std::string& text);

// Reads a list's element count (a 4-byte signed int, as written by the peer) and checks it before
// anything is reserved: negative, above Limits::kMaxListCount, or more elements than the bytes left
// could hold at minElementBytes each, fail. The read position is unchanged on failure.
bool DeserializeCount(IBuffer* buffer, std::uint32_t& count, unsigned minElementBytes = 1);

// Throwing readers for server-side handlers: a failed read raises deserialize_block_error.
void ReadOrThrow(IBuffer* buffer, void* data, unsigned len);
std::int32_t ReadInt32(IBuffer* buffer);
double ReadDouble(IBuffer* buffer);
bool ReadBool(IBuffer* buffer);
std::string ReadText(IBuffer* buffer);

// Writers matching the readers above (4-byte int, 8-byte double, 1-byte bool, text). False when the
// buffer refuses the bytes.
bool WriteInt32(IBuffer* buffer, std::int32_t value);
bool WriteDouble(IBuffer* buffer, double value);
bool WriteBool(IBuffer* buffer, bool value);
bool WriteText(IBuffer* buffer, const std::string& text);

}  // namespace utils
}  // namespace Lumo
