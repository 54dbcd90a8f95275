#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Checks and conversions for the texts that arrive in requests. Every text item is checked here
// before it reaches the database or a reply.
class TextRules {
public:
    static bool IsValidUtf8(const std::string& text);
    // Length as the client counts it (UTF-16 code units); valid UTF-8 only.
    static std::size_t ClientLength(const std::string& text);
    // Valid UTF-8 of 1..maxLength client characters (0..maxLength when allowEmpty).
    static bool IsPlainText(const std::string& text, std::size_t maxLength, bool allowEmpty);
    static bool IsHex32(const std::string& text);
    static bool IsSerialNumber(const std::string& text);
    static bool IsIPv4(const std::string& text);
    static std::optional<int32_t> ParseInt32(const std::string& text);
    static std::optional<double> ParseSeconds(const std::string& text);
    static std::string ToUpperAscii(std::string text);
    // MD5 of the UTF-8 bytes in 32 upper-case hex digits: the form in which clients send passwords.
    static std::string Md5Upper(const std::string& text);
};
