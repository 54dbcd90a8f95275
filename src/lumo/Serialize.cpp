/*
 * Converts ints, doubles, bools and texts to and from buffer bytes. Numbers are copied as they lie
 * in memory, while a text gets a 4-byte length in front. Lengths and counts are peeked and checked
 * before they are consumed, so a rejected one leaves the buffer where it was. The readers that
 * return a value throw on failure; the other functions report it as false.
 */
#include "lumo/Serialize.h"

#include <cstring>

#include "lumo/Wire.h"

namespace Lumo {
namespace utils {

bool Serialize(IBuffer* buffer, const std::string& text) {
    if (!buffer || text.size() > Limits::kMaxText) return false;
    unsigned char len[4];
    Wire::PutU32(len, static_cast<std::uint32_t>(text.size()));
    // Both parts or nothing: check the room through a single write of the whole record.
    std::string record(reinterpret_cast<const char*>(len), 4);
    record += text;
    return buffer->write(record.data(), static_cast<unsigned>(record.size()), 0);
}

bool Deserialize(IBuffer* buffer, std::string& text) {
    if (!buffer) return false;
    unsigned char len[4];
    if (!buffer->peek(len, 4)) return false;
    const std::uint32_t size = Wire::GetU32(len);
    // The peek proved that 4 bytes remain, so the subtraction cannot wrap; the check also comes
    // before the allocation, which a bad length would otherwise size.
    if (size > Limits::kMaxText || buffer->remaining() - 4 < size) return false;
    std::string value(size, '\0');
    buffer->read(len, 4, 0);
    if (size > 0 && !buffer->read(value.data(), size, 0)) return false;
    // Swapped in last, so a failure above leaves the caller's text as it was.
    text.swap(value);
    return true;
}

bool DeserializeCount(IBuffer* buffer, std::uint32_t& count, unsigned minElementBytes) {
    if (!buffer) return false;
    std::int32_t raw = 0;
    if (!buffer->peek(&raw, 4)) return false;
    // The sign is tested first, because the cast would turn -1 into 4294967295.
    if (raw < 0 || static_cast<std::uint32_t>(raw) > Limits::kMaxListCount) return false;
    const auto n = static_cast<std::uint64_t>(raw);
    // Multiplied in 64 bits so the product cannot wrap. A count of 3 at 8 bytes each needs 24
    // bytes after the count; with 20 left it fails.
    if (n * minElementBytes > buffer->remaining() - 4) return false;
    buffer->read(&raw, 4, 0);
    count = static_cast<std::uint32_t>(raw);
    return true;
}

void ReadOrThrow(IBuffer* buffer, void* data, unsigned len) {
    if (!buffer || !buffer->read(data, len, 0)) throw deserialize_block_error("deserialize failed");
}

std::int32_t ReadInt32(IBuffer* buffer) {
    std::int32_t value = 0;
    ReadOrThrow(buffer, &value, sizeof value);
    return value;
}

double ReadDouble(IBuffer* buffer) {
    double value = 0;
    ReadOrThrow(buffer, &value, sizeof value);
    return value;
}

bool ReadBool(IBuffer* buffer) {
    unsigned char value = 0;
    ReadOrThrow(buffer, &value, 1);
    return value != 0;
}

std::string ReadText(IBuffer* buffer) {
    std::string text;
    if (!Deserialize(buffer, text)) throw deserialize_block_error("deserialize failed");
    return text;
}

bool WriteInt32(IBuffer* buffer, std::int32_t value) {
    return buffer && buffer->write(&value, sizeof value, 0);
}

bool WriteDouble(IBuffer* buffer, double value) {
    return buffer && buffer->write(&value, sizeof value, 0);
}

bool WriteBool(IBuffer* buffer, bool value) {
    const unsigned char byte = value ? 1 : 0;
    return buffer && buffer->write(&byte, 1, 0);
}

bool WriteText(IBuffer* buffer, const std::string& text) {
    return Serialize(buffer, text);
}

}  // namespace utils
}  // namespace Lumo
