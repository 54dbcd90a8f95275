// Feeds arbitrary bytes to the scan's readers of peer input: the reply parser (with the request number
// taken from the input itself, so that the payload reader is reached) and the ARP frame rules.
//   fuzz_discovery_reply -max_len=1024 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "discovery/DiscoveryProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t number = 1;
    if (size >= 4) number = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    stDeviceInfo info;
    if (DiscoveryProtocol::ParseReply(data, size, number, &info)) {
        // What was accepted lies inside the datagram, where the layout puts it.
        if (info.strInfo.size() + info.strIP.size() + 12 > size - 9) std::abort();
        if (std::memcmp(data + 13, info.strInfo.data(), info.strInfo.size()) != 0) std::abort();
        if (std::memcmp(data + 17 + info.strInfo.size(), info.strIP.data(), info.strIP.size()) != 0) std::abort();
    }
    // Only the request number decides between these two.
    if (DiscoveryProtocol::ParseReply(data, size, number + 1, nullptr)) std::abort();

    const DiscoveryProtocol::MacAddress own{0x02, 0, 0, 0, 0, 0x01};
    std::string sender;
    if (DiscoveryProtocol::AcceptArpFrame(data, size, own, {"10.0.0.1"}, &sender) &&
        (size < DiscoveryProtocol::kArpRequestSize || sender == "0.0.0.0" || sender == "10.0.0.1"))
        std::abort();
    return 0;
}
