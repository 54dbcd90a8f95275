#include "Adapters.h"

// clang-format off
#include <winsock2.h>
#include <iphlpapi.h>
// clang-format on

#include <cstdlib>
#include <memory>

std::vector<NetworkAdapter> ListAdapters() {
    std::vector<NetworkAdapter> adapters;
    ULONG size = 16 * 1024;
    std::unique_ptr<void, decltype(&std::free)> buffer(std::malloc(size), &std::free);
    DWORD result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the two calls: ask again with the size the last call gave.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        if (attempt > 0) buffer.reset(std::malloc(size));
        if (!buffer) return adapters;
        result = GetAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(buffer.get()), &size);
    }
    if (result != NO_ERROR) return adapters;
    for (auto* a = static_cast<const IP_ADAPTER_INFO*>(buffer.get()); a; a = a->Next)
        adapters.push_back(NetworkAdapter{static_cast<unsigned>(a->Index), a->AdapterName});
    return adapters;
}

std::string CaptureDeviceName(unsigned index) {
    for (const NetworkAdapter& adapter : ListAdapters()) {
        if (adapter.index == index) return "\\Device\\NPF_" + adapter.name;
    }
    return {};
}
