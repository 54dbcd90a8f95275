#pragma once

#include <string>

namespace Lumo {
namespace utils {

class IBuffer;

// A text as the library puts it on a buffer: a 4-byte little-endian length, then the bytes.
class String {
public:
    String() = default;
    String(const std::string& text) : m_text(text) {}        // NOLINT: implicit by design, as std::string
    String(std::string&& text) : m_text(std::move(text)) {}  // NOLINT
    String(const char* text) : m_text(text ? text : "") {}   // NOLINT

    // Appends the length and the bytes. False when the buffer refuses them (text past the cap).
    bool serialize(IBuffer* buffer) const;
    // Reads a text. False, with this String and the buffer's read position unchanged, on a null
    // buffer, a length above Limits::kMaxText or above the bytes left.
    bool deserialize(IBuffer* buffer);

    const std::string& str() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    operator const std::string&() const { return m_text; }  // NOLINT

    bool operator==(const String& other) const { return m_text == other.m_text; }
    bool operator!=(const String& other) const { return m_text != other.m_text; }

private:
    std::string m_text;
};

}  // namespace utils
}  // namespace Lumo
