// ListAdapters / CaptureDeviceName: the adapters carry their interface index, and the capture device name
// made from it is one the capture library lists.

#include <set>

#include "platform/native/Adapters.h"
#include "PlainTest.h"
#include "platform/native/SystemLibrary.h"

namespace {

// The start of the capture library's device record, as its header declares it.
struct CaptureDevice {
    CaptureDevice* next;
    char* name;
};
using FindAllDevs = int (*)(CaptureDevice**, char*);
using FreeAllDevs = void (*)(CaptureDevice*);

// The capture library's device names (wine's wpcap.dll passes on the host's libpcap); empty without it.
std::set<std::string> CaptureDeviceNames() {
#ifdef _WIN32
    void* library = OpenSystemLibrary("wpcap.dll");
#else
    void* library = OpenSystemLibrary("libpcap.so.0.8");
#endif
    std::set<std::string> names;
    if (!library) return names;
    auto findAll = reinterpret_cast<FindAllDevs>(SystemLibrarySymbol(library, "pcap_findalldevs"));
    auto freeAll = reinterpret_cast<FreeAllDevs>(SystemLibrarySymbol(library, "pcap_freealldevs"));
    CHECK(findAll && freeAll);
    char error[256] = {};
    CaptureDevice* devices = nullptr;
    CHECK_EQ(findAll(&devices, error), 0);
    for (CaptureDevice* d = devices; d; d = d->next) names.insert(d->name ? d->name : "");
    freeAll(devices);
    CloseSystemLibrary(library);
    return names;
}

}  // namespace

PLAIN_TEST(listsAdaptersWithIndexAndName) {
    const std::vector<NetworkAdapter> adapters = ListAdapters();
    CHECK(!adapters.empty());
    std::set<unsigned> indexes;
    for (const NetworkAdapter& adapter : adapters) {
        CHECK(adapter.index != 0);
        CHECK(!adapter.name.empty());
        CHECK(indexes.insert(adapter.index).second);
    }
}

PLAIN_TEST(captureDeviceNameIsOneTheCaptureLibraryLists) {
    const std::set<std::string> devices = CaptureDeviceNames();
    CHECK(!devices.empty());
    for (const NetworkAdapter& adapter : ListAdapters()) {
        const std::string name = CaptureDeviceName(adapter.index);
        CHECK(!name.empty());
        if (devices.count(name) == 0) PLAIN_FAIL("the capture library does not list " + name);
    }
}

PLAIN_TEST(unknownIndexHasNoCaptureDevice) {
    CHECK(CaptureDeviceName(0).empty());
    CHECK(CaptureDeviceName(0x7FFFFFF0u).empty());
}

PLAIN_TEST_MAIN()
