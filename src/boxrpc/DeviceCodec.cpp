/*
 * Encodes and decodes the values of remote calls. Each record has one field list in ForEachField,
 * walked by FieldWriter or FieldReader, so writing and reading share the same order. Numbers and
 * flags pass through WriteRaw and ReadRaw as raw bytes, while texts use the library's own
 * serialisation. Reads fill a local value and assign it once everything has arrived; writes have
 * no such rollback, so a failed one can leave earlier bytes in the buffer. A null buffer makes
 * every Write and Read return false.
 */
#include "boxrpc/DeviceCodec.h"

#include "lumo/Serialize.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace DeviceCodec {

namespace {

using Lumo::utils::Deserialize;
using Lumo::utils::Serialize;

// The fold over && runs from left to right and stops at the first field that fails, so the
// argument order is the wire order and nothing after a failure is touched.
template <typename Fn, typename... Fields>
bool Each(Fn& fn, Fields&... fields) {
    return (fn(fields) && ...);
}

// The fields of each record in wire order, for writing and reading alike.
template <typename Record, typename Fn>
bool ForEachField(Record& r, Fn&& fn) {
    // Record is const when writing and plain when reading, so the const is removed before the
    // comparison. Reordering, adding or dropping a field in a list changes the wire format for
    // both directions.
    if constexpr (std::is_same_v<std::remove_const_t<Record>, stRunTimeInfo>) {
        return Each(fn, r.strAppVersion, r.strSN, r.strIPs, r.strAuxText, r.strProductNumber, r.strProductConf);
    } else if constexpr (std::is_same_v<std::remove_const_t<Record>, stSysInfo>) {
        return Each(fn, r.strSysVersion, r.strSysType, r.strPublishTime, r.strBuildVersion);
    } else if constexpr (std::is_same_v<std::remove_const_t<Record>, stSpaceInfo>) {
        return Each(fn, r.nDiskSize, r.nUsedDiskSize, r.nAvailDiskSize, r.nAvailMemory);
    } else if constexpr (std::is_same_v<std::remove_const_t<Record>, stAdapterCommonInfo>) {
        return Each(fn, r.bDhcp, r.nFlag, r.nType, r.strIP, r.strMask, r.strGateway, r.strDNS);
    } else if constexpr (std::is_same_v<std::remove_const_t<Record>, st4GConnectInfo>) {
        return Each(fn, r.nEnable, r.nState, r.dSignal, r.strParam1, r.strParam2, r.strParam3, r.strParam4,
                    r.strOnlineTime);
    } else if constexpr (std::is_same_v<std::remove_const_t<Record>, stWifiConnectInfo>) {
        return Each(fn, r.nEnable, r.nState, r.dSignal, r.strSSID, r.strPasswd, r.strOnlineTime);
    } else {
        // A record type without a branch of its own stops the build here instead of being encoded
        // with the hotspot fields.
        static_assert(std::is_same_v<std::remove_const_t<Record>, stWifiHotspotInfo>);
        return Each(fn, r.nEnable, r.nState, r.nClientCount, r.strSSID, r.strPasswd, r.strLocalIP);
    }
}

// Record fields: numbers by their raw bytes, texts through Serialize.
struct FieldWriter {
    IBuffer* buffer;
    bool operator()(const int& v) const { return Write(buffer, v); }
    bool operator()(const double& v) const { return Write(buffer, v); }
    bool operator()(const std::string& v) const { return Serialize(buffer, v); }
};

// The parameters are non-const references, so a record field must be exactly int, double or
// std::string to be readable; a bool field would not compile. A flag such as bDhcp therefore does
// not use the one-byte bool format.
struct FieldReader {
    IBuffer* buffer;
    bool operator()(int& v) const { return Read(buffer, v); }
    bool operator()(double& v) const { return Read(buffer, v); }
    bool operator()(std::string& v) const { return Deserialize(buffer, v); }
};

template <typename Record>
bool WriteRecord(IBuffer* buffer, const Record& value) {
    // The null test comes first because the text overload hands the buffer straight to Serialize.
    return buffer && ForEachField(value, FieldWriter{buffer});
}

// Filled in a local copy, handed over only when every field was read.
template <typename Record>
bool ReadRecord(IBuffer* buffer, Record& value) {
    if (!buffer) return false;
    // If the third field fails, the first two have changed only this copy, and the caller's record
    // keeps its old contents.
    Record local;
    if (!ForEachField(local, FieldReader{buffer})) return false;
    value = std::move(local);
    return true;
}

bool WriteRaw(IBuffer* buffer, const void* data, unsigned len) {
    return buffer && buffer->write(data, len, 0);
}
bool ReadRaw(IBuffer* buffer, void* data, unsigned len) {
    return buffer && buffer->read(data, len, 0);
}

// Smallest wire size of one element, so that a count larger than the bytes left fails before anything
// is reserved.
constexpr unsigned kMinTextBytes = 4;
// A text's 4 bytes plus the int's 4 make 8. With 40 bytes left, at most 5 pairs can follow, so a
// count of 6, needing at least 48, is refused.
constexpr unsigned kMinPairBytes = kMinTextBytes + 4;

}  // namespace

// Guards the literal lengths 4 and 8 passed to WriteRaw and ReadRaw below, which would otherwise
// copy too much or too little of a value.
static_assert(sizeof(int) == 4 && sizeof(double) == 8, "the wire widths are those of the PC's int and double");

bool Write(IBuffer* buffer, int value) {
    return WriteRaw(buffer, &value, 4);
}
bool Write(IBuffer* buffer, double value) {
    return WriteRaw(buffer, &value, 8);
}
bool Write(IBuffer* buffer, bool value) {
    // Converted to an explicit byte so that the wire holds exactly 0 or 1, whatever the size of
    // bool.
    const unsigned char byte = value ? 1 : 0;
    return WriteRaw(buffer, &byte, 1);
}
bool Write(IBuffer* buffer, const Lumo::utils::String& value) {
    return buffer && value.serialize(buffer);
}

bool Read(IBuffer* buffer, int& value) {
    int local = 0;
    if (!ReadRaw(buffer, &local, 4)) return false;
    value = local;
    return true;
}
bool Read(IBuffer* buffer, double& value) {
    double local = 0.0;
    if (!ReadRaw(buffer, &local, 8)) return false;
    value = local;
    return true;
}
bool Read(IBuffer* buffer, bool& value) {
    unsigned char byte = 0;
    if (!ReadRaw(buffer, &byte, 1)) return false;
    // Any non-zero byte counts as true, so 2 reads as true although Write sends 1.
    value = byte != 0;
    return true;
}
bool Read(IBuffer* buffer, Lumo::utils::String& value) {
    Lumo::utils::String local;
    if (!buffer || !local.deserialize(buffer)) return false;
    value = std::move(local);
    return true;
}

bool Write(IBuffer* buffer, const stRunTimeInfo& value) {
    return WriteRecord(buffer, value);
}
bool Write(IBuffer* buffer, const stSysInfo& value) {
    return WriteRecord(buffer, value);
}
bool Write(IBuffer* buffer, const stSpaceInfo& value) {
    return WriteRecord(buffer, value);
}
bool Write(IBuffer* buffer, const stAdapterCommonInfo& value) {
    return WriteRecord(buffer, value);
}
bool Write(IBuffer* buffer, const st4GConnectInfo& value) {
    return WriteRecord(buffer, value);
}
bool Write(IBuffer* buffer, const stWifiConnectInfo& value) {
    return WriteRecord(buffer, value);
}
bool Write(IBuffer* buffer, const stWifiHotspotInfo& value) {
    return WriteRecord(buffer, value);
}

bool Read(IBuffer* buffer, stRunTimeInfo& value) {
    return ReadRecord(buffer, value);
}
bool Read(IBuffer* buffer, stSysInfo& value) {
    return ReadRecord(buffer, value);
}
bool Read(IBuffer* buffer, stSpaceInfo& value) {
    return ReadRecord(buffer, value);
}
bool Read(IBuffer* buffer, stAdapterCommonInfo& value) {
    return ReadRecord(buffer, value);
}
bool Read(IBuffer* buffer, st4GConnectInfo& value) {
    return ReadRecord(buffer, value);
}
bool Read(IBuffer* buffer, stWifiConnectInfo& value) {
    return ReadRecord(buffer, value);
}
bool Read(IBuffer* buffer, stWifiHotspotInfo& value) {
    return ReadRecord(buffer, value);
}

bool Write(IBuffer* buffer, const AdapterList& value) {
    // The count goes out even for an empty list, which is then just four zero bytes. This call
    // also rejects a null buffer before Serialize gets it.
    if (!Write(buffer, static_cast<int>(value.size()))) return false;
    for (const auto& [name, number] : value) {
        if (!Serialize(buffer, name) || !Write(buffer, number)) return false;
    }
    return true;
}

bool Write(IBuffer* buffer, const NetworkNameList& value) {
    if (!Write(buffer, static_cast<int>(value.size()))) return false;
    for (const auto& name : value) {
        if (!Serialize(buffer, name)) return false;
    }
    return true;
}

// Reads the count, then that many text and number pairs. A count of 0 succeeds and replaces value
// with an empty list; a failure in any pair discards the pairs already read.
bool Read(IBuffer* buffer, AdapterList& value) {
    std::uint32_t count = 0;
    if (!buffer || !Lumo::utils::DeserializeCount(buffer, count, kMinPairBytes)) return false;
    AdapterList local;
    // Comes after the count check, so the memory reserved is bounded by the bytes in the buffer.
    local.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::pair<std::string, int> element;
        if (!Deserialize(buffer, element.first) || !Read(buffer, element.second)) return false;
        local.push_back(std::move(element));
    }
    value = std::move(local);
    return true;
}

bool Read(IBuffer* buffer, NetworkNameList& value) {
    std::uint32_t count = 0;
    // An element here is a text alone, so the minimum is 4 bytes: 40 bytes left allow at most 10
    // names.
    if (!buffer || !Lumo::utils::DeserializeCount(buffer, count, kMinTextBytes)) return false;
    NetworkNameList local;
    local.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string element;
        if (!Deserialize(buffer, element)) return false;
        local.push_back(std::move(element));
    }
    value = std::move(local);
    return true;
}

bool WriteTag(IBuffer* buffer, const char* tag) {
    return buffer && Lumo::utils::String(tag).serialize(buffer);
}

// The comparison is exact, so the adapter list's tag without its blank after the comma does not
// match, and ReadTagged then skips the value.
bool ReadTag(IBuffer* buffer, const char* expected) {
    Lumo::utils::String tag;
    return buffer && tag.deserialize(buffer) && tag.str() == expected;
}

}  // namespace DeviceCodec
