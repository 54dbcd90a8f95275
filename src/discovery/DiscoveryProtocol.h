#pragma once

// The discovery wire formats: the request a scan broadcasts, the reply a box sends back, and the ARP
// requests the capture fallback lists. Pure functions over bytes, so that they can be tested and fuzzed
// without a network. Integers on the wire are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discovery/DeviceInfo.h"

namespace DiscoveryProtocol {

constexpr std::uint16_t kPort = 43690;
constexpr std::uint8_t kCommand = 1;
constexpr std::size_t kHeaderSize = 9;       // request number, command, payload length
constexpr std::size_t kMaxDatagram = 1024;   // receive buffer of the scan
constexpr std::size_t kArpRequestSize = 42;  // Ethernet header + ARP for IPv4 over Ethernet
constexpr int kWaitMs = 100;
constexpr int kWindowMs = 600;
constexpr int kCaptureMs = 4000;

using MacAddress = std::array<unsigned char, 6>;

// Low 32 bits of the time in milliseconds since the epoch; never 0.
std::uint32_t RequestNumber(std::int64_t msSinceEpoch);

std::array<unsigned char, kHeaderSize> BuildRequest(std::uint32_t requestNumber);

// True when the datagram answers requestNumber and its payload reads completely; fills info then only.
bool ParseReply(const unsigned char* data, std::size_t size, std::uint32_t requestNumber, stDeviceInfo* info);

// True when a captured Ethernet frame is a broadcast ARP request for IPv4 that another host sent: its
// source is not ownMac and its sender address is neither 0.0.0.0 nor one of ownAddresses (dotted texts).
// senderIp gets the sender address in dotted text.
bool AcceptArpFrame(const unsigned char* frame, std::size_t size, const MacAddress& ownMac,
                    const std::vector<std::string>& ownAddresses, std::string* senderIp);

// Four bytes in network order as dotted text.
std::string DottedIPv4(const unsigned char* bytes);

// "AA:BB:CC:DD:EE:FF" (as QNetworkInterface gives it); all zeros when the text is not six hex bytes.
MacAddress ParseMac(const std::string& text);

}  // namespace DiscoveryProtocol
