/*
 * Builds the scan's request and checks the datagrams and frames that come in, with no state kept
 * between calls. The number from RequestNumber goes into BuildRequest and again into ParseReply,
 * which uses it to refuse answers to other scans. Request and reply integers are little-endian,
 * while the ARP fields are read in network order. ParseReply and AcceptArpFrame write their output
 * argument on success only.
 */
#include "discovery/DiscoveryProtocol.h"

#include <algorithm>
#include <cstring>

namespace DiscoveryProtocol {

namespace {

std::uint32_t ReadLE32(const unsigned char* p) {
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
    // overflow when moved up 24 bits.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteLE32(unsigned char* p, std::uint32_t value) {
    // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads a length-prefixed text from [*p, *p + *left); the length is checked against what is left, so a
// hostile length can neither overrun the datagram nor make us allocate more than it holds.
bool ReadText(const unsigned char** p, std::size_t* left, std::string* text) {
    // The count is unsigned, so it must be tested before 4 is taken off, or it would wrap to a
    // huge value.
    if (*left < 4) return false;
    const std::uint32_t length = ReadLE32(*p);
    *p += 4;
    *left -= 4;
    if (length > *left) return false;
    text->assign(reinterpret_cast<const char*>(*p), length);
    *p += length;
    *left -= length;
    return true;
}

std::uint16_t ReadBE16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

}  // namespace

std::uint32_t RequestNumber(std::int64_t msSinceEpoch) {
    const auto number = static_cast<std::uint32_t>(static_cast<std::uint64_t>(msSinceEpoch) & 0xFFFFFFFFu);
    // The low 32 bits pass through 0 about every 49.7 days: 4294967296 ms gives 0, which is sent
    // as 1.
    return number == 0 ? 1 : number;
}

std::array<unsigned char, kHeaderSize> BuildRequest(std::uint32_t requestNumber) {
    std::array<unsigned char, kHeaderSize> request{};
    WriteLE32(request.data(), requestNumber);
    request[4] = kCommand;
    // A request has no payload, so the stated length is 0 and the datagram is the 9 header bytes.
    WriteLE32(request.data() + 5, 0);
    return request;
}

bool ParseReply(const unsigned char* data, std::size_t size, std::uint32_t requestNumber, stDeviceInfo* info) {
    if (!data || size < kHeaderSize) return false;
    if (ReadLE32(data) != requestNumber || data[4] != kCommand) return false;
    // In 64 bits, so that a stated length near 4 GiB cannot wrap around to match.
    const std::uint64_t stated = ReadLE32(data + 5);
    // The size must match exactly: a header stating 20 bytes needs a datagram of 29, and a shorter
    // or longer one is refused.
    if (static_cast<std::uint64_t>(size) != kHeaderSize + stated) return false;

    const unsigned char* p = data + kHeaderSize;
    std::size_t left = static_cast<std::size_t>(stated);
    stDeviceInfo parsed;
    if (!ReadText(&p, &left, &parsed.strInfo) || !ReadText(&p, &left, &parsed.strIP)) return false;
    // The smallest valid payload is 12 bytes, two empty texts and the integer. Bytes after the
    // integer are ignored as long as the stated length covers them.
    if (left < 4) return false;
    // Read as signed, so FF FF FF FF becomes -1.
    parsed.nInfo = static_cast<std::int32_t>(ReadLE32(p));
    if (info) *info = std::move(parsed);
    return true;
}

// Offsets count from the start of the Ethernet header: destination at 0, source at 6, the ARP part
// from 14 and the sender's IPv4 address at 28.
bool AcceptArpFrame(const unsigned char* frame, std::size_t size, const MacAddress& ownMac,
                    const std::vector<std::string>& ownAddresses, std::string* senderIp) {
    // Shorter frames cannot hold every field tested below.
    if (!frame || size < kArpRequestSize) return false;
    static const unsigned char kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (std::memcmp(frame, kBroadcast, 6) != 0) return false;
    if (std::memcmp(frame + 6, ownMac.data(), 6) == 0) return false;
    if (ReadBE16(frame + 14) != 1) return false;       // hardware type: Ethernet
    if (ReadBE16(frame + 16) != 0x0800) return false;  // protocol type: IPv4
    if (ReadBE16(frame + 20) != 1) return false;       // operation: request
    std::string sender = DottedIPv4(frame + 28);
    if (sender == "0.0.0.0") return false;  // a probe: the host has no address yet
    // A request sent through another adapter of this PC has a source other than ownMac, so the
    // sender address is compared too.
    if (std::find(ownAddresses.begin(), ownAddresses.end(), sender) != ownAddresses.end()) return false;
    if (senderIp) *senderIp = std::move(sender);
    return true;
}

std::string DottedIPv4(const unsigned char* bytes) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i) text += '.';
        text += std::to_string(bytes[i]);
    }
    return text;
}

MacAddress ParseMac(const std::string& text) {
    MacAddress mac{};
    // Filled byte by byte, while the failing paths return the untouched mac, so a half-read
    // address never gets out.
    MacAddress parsed{};
    if (text.size() != 17) return mac;
    for (int i = 0; i < 6; ++i) {
        // Byte i starts at i * 3 with its colon just before it: byte 2 is at 6 and 7, its colon at
        // 5. Six pairs and five colons make the 17 characters.
        if (i > 0 && text[i * 3 - 1] != ':') return mac;
        unsigned value = 0;
        for (int j = 0; j < 2; ++j) {
            const char c = text[i * 3 + j];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return mac;
            // For "1F" the value goes from 1 to 1 * 16 + 15 = 31.
            value = value * 16 + digit;
        }
        parsed[i] = static_cast<unsigned char>(value);
    }
    return parsed;
}

}  // namespace DiscoveryProtocol
