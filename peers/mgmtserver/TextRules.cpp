/*
 * Checks and converts the text that comes from requests, options and the seed file. Failure is
 * reported by false or an empty optional, not by an exception. IsPlainText builds on IsValidUtf8
 * and ClientLength, in that order, because ClientLength counts correctly only on valid UTF-8.
 */
#include "TextRules.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <cmath>
#include <cstdlib>

bool TextRules::IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == 0) return false;  // a NUL would cut the text short in SQLite and in the client
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence must end inside the text: a lone 0xC3 has i 0, extra 1 and n 1, and is
        // refused before p[1] is read.
        if (i + extra >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point for each sequence length, which rules out overlong forms: C0 80
        // decodes to 0, below 0x80. Surrogates are refused too.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Counts UTF-16 units by looking at lead bytes only. A two-byte letter followed by a four-byte
// emoji is 6 bytes and gives 1 + 2 = 3.
std::size_t TextRules::ClientLength(const std::string& text) {
    std::size_t length = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        length += (c & 0xF8) == 0xF0 ? 2 : 1;  // outside the BMP: a surrogate pair
    }
    return length;
}

bool TextRules::IsPlainText(const std::string& text, std::size_t maxLength, bool allowEmpty) {
    if (text.empty()) return allowEmpty;
    // Cheap bound first so a huge item is never walked.
    if (text.size() > maxLength * 4) return false;
    return IsValidUtf8(text) && ClientLength(text) <= maxLength;
}

bool TextRules::IsHex32(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

bool TextRules::IsSerialNumber(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

bool TextRules::IsIPv4(const std::string& text) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        int value = 0;
        // Stopping at 4 digits keeps value at 9999 or less, so it cannot overflow, and still lets
        // the check below see that there were too many.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        // A dot after the fourth part is refused, and a trailing dot after an earlier part fails
        // on the next round with no digits.
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

std::optional<int32_t> TextRules::ParseInt32(const std::string& text) {
    // The longest valid input is "-2147483648", 11 characters; this also keeps strtoll far from
    // its own limits.
    if (text.empty() || text.size() > 11) return std::nullopt;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    }
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<double> TextRules::ParseSeconds(const std::string& text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would look like a
    // failure.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The end check refuses trailing characters, as in "5s", and the finite check refuses "inf"
    // and "nan".
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

std::string TextRules::ToUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string TextRules::Md5Upper(const std::string& text) {
    const QByteArray bytes(text.data(), static_cast<int>(text.size()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper().toStdString();
}
