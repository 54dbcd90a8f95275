#include "confpages/EthernetCheck.h"

#include <cstdint>

#include "confpages/IPAddressText.h"

namespace {
bool IsContiguousMask(std::uint32_t mask) {
    // Ones followed only by zeros: the inverted mask plus one is a power of two (or wraps to zero).
    const std::uint32_t hostBits = ~mask;
    return (hostBits & (hostBits + 1)) == 0;
}
}  // namespace

bool CheckEthernetAddressing(stAdapterCommonInfo& info) {
    if (info.strMask.empty()) info.strMask = "255.255.255.0";

    std::uint32_t ip = 0;
    if (!IPAddressText::ParseIPv4(info.strIP, &ip) || ip == 0xFFFFFFFFu) return false;

    // A mask that does not parse has no bits to check; it is refused rather than guessed.
    std::uint32_t mask = 0;
    const bool maskParsed = IPAddressText::ParseIPv4(info.strMask, &mask);

    std::uint32_t gateway = 0;
    if (!IPAddressText::ParseIPv4(info.strGateway, &gateway)) gateway = 0xFFFFFFFFu;
    if (ip != 0 && gateway != 0) {
        if (!maskParsed || ((ip ^ gateway) & mask) != 0) return false;
    }

    return maskParsed && IsContiguousMask(mask);
}
