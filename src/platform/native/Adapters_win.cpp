/*
 * Lists the network adapters from one GetAdaptersAddresses snapshot, copying the names and unicast
 * addresses out of the system's linked structures before the buffer is freed. CaptureDeviceName
 * takes a new list on each call and searches it by index, so it finds just the adapters that
 * ListAdapters keeps.
 */
#include "platform/native/Adapters.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// With length -1 the size includes the terminating null: "Ethernet 2" gives 11, and the last
// resize cuts it to 10. Null, empty and unconvertible text all give an empty string.
std::string Utf8(const wchar_t* text) {
    if (!text || !*text) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(size_t(size - 1));
    return out;
}
}  // namespace

std::vector<NetworkAdapter> ListAdapters() {
    std::vector<NetworkAdapter> adapters;
    // In and out: the call reads the buffer's size here and, on overflow, stores the size it
    // needs.
    ULONG size = 16 * 1024;
    std::unique_ptr<void, decltype(&std::free)> buffer(std::malloc(size), &std::free);
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the two calls: ask again with the size the last call gave.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        if (attempt > 0) buffer.reset(std::malloc(size));
        if (!buffer) return adapters;
        result =
            GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, static_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
    }
    // Still an overflow after three attempts, or any other error, ends as an empty list.
    if (result != NO_ERROR) return adapters;
    for (auto* a = static_cast<const IP_ADAPTER_ADDRESSES*>(buffer.get()); a; a = a->Next) {
        NetworkAdapter adapter;
        // IfIndex is 0 when the adapter has no IPv4 interface; the IPv6 index then stands in.
        adapter.index = a->IfIndex ? static_cast<unsigned>(a->IfIndex) : static_cast<unsigned>(a->Ipv6IfIndex);
        adapter.name = a->AdapterName ? a->AdapterName : "";
        adapter.label = Utf8(a->FriendlyName);
        if (adapter.label.empty()) adapter.label = adapter.name;
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next) {
            const sockaddr* sa = u->Address.lpSockaddr;
            if (!sa) continue;
            AdapterAddress address;
            // The system gives the prefix length itself, so no mask has to be counted.
            address.prefix = u->OnLinkPrefixLength;
            if (sa->sa_family == AF_INET) {
                std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
            } else if (sa->sa_family == AF_INET6) {
                address.v6 = true;
                std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, 16);
            } else {
                continue;
            }
            adapter.addresses.push_back(address);
        }
        // An adapter without an index could not be looked up later, and one whose addresses were
        // all skipped has nothing to report.
        if (adapter.index != 0 && !adapter.addresses.empty()) adapters.push_back(std::move(adapter));
    }
    return adapters;
}

std::string CaptureDeviceName(unsigned index) {
    for (const NetworkAdapter& adapter : ListAdapters()) {
        if (adapter.index == index) return "\\Device\\NPF_" + adapter.name;
    }
    return {};
}
