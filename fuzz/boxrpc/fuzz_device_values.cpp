// Feeds arbitrary bytes to the readers of the box's replies and calls: each tagged result type, and the
// argument lists the box's services read. A read that fails must leave its destination as it was; one
// that succeeds must write back to exactly the bytes it consumed (bools aside: any non-zero byte is true).
//   fuzz_device_values -max_len=4096 seeds/

#include "lumo/MemoryBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "boxrpc/DeviceCodec.h"

using Lumo::utils::MemoryBuffer;

namespace {

template <typename T>
bool SameBytes(const T& value, const std::uint8_t* data, std::size_t size) {
    MemoryBuffer out;
    if (!DeviceCodec::WriteTagged(&out, value)) return false;
    return out.size() == size && std::memcmp(out.data(), data, size) == 0;
}

template <typename T>
void ReadOne(const std::uint8_t* data, std::size_t size, bool exactBytes = true) {
    MemoryBuffer buffer(data, size);
    const T initial{};
    T value{};
    if (DeviceCodec::ReadTagged(&buffer, value)) {
        const std::size_t consumed = size - buffer.remaining();
        if (exactBytes && !SameBytes(value, data, consumed)) std::abort();
    } else if (!(value == initial)) {
        std::abort();
    }
}

template <typename... Args>
void ReadArgs(const std::uint8_t* data, std::size_t size) {
    MemoryBuffer buffer(data, size);
    std::tuple<Args...> args;
    std::apply([&](Args&... a) { DeviceCodec::ReadArgs(&buffer, a...); }, args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadOne<int>(data, size);
    ReadOne<bool>(data, size, false);
    ReadOne<Lumo::utils::String>(data, size);
    ReadOne<stRunTimeInfo>(data, size);
    ReadOne<stSysInfo>(data, size);
    ReadOne<stSpaceInfo>(data, size);
    ReadOne<stAdapterCommonInfo>(data, size);
    ReadOne<st4GConnectInfo>(data, size);
    ReadOne<stWifiConnectInfo>(data, size);
    ReadOne<stWifiHotspotInfo>(data, size);
    ReadOne<AdapterList>(data, size);
    ReadOne<NetworkNameList>(data, size);
    // The argument shapes the services take.
    ReadArgs<>(data, size);
    ReadArgs<int>(data, size);
    ReadArgs<Lumo::utils::String>(data, size);
    ReadArgs<Lumo::utils::String, Lumo::utils::String>(data, size);
    ReadArgs<int, stAdapterCommonInfo>(data, size);
    ReadArgs<int, st4GConnectInfo>(data, size);
    ReadArgs<int, stWifiConnectInfo>(data, size);
    ReadArgs<int, stWifiHotspotInfo>(data, size);
    ReadArgs<int, int>(data, size);
    return 0;
}
