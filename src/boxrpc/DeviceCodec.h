#pragma once

// How the box's services put values on call and reply buffers. Both the client and the box simulator use
// these, so the two sides cannot drift apart.
//
//   int     4 bytes as held in memory          bool  1 byte, non-zero is true
//   double  8 bytes IEEE 754 as held in memory
//   text    a record's field or a list element: Lumo::utils::Serialize; a "Lumo::utils::String" argument
//           or result, and every type tag: Lumo::utils::String::serialize
//   record  its fields in order, no tag per field
//   list    element count (int), then the elements; a pair is its text, then its int
//
// Arguments: their count (int, also when 0), then per argument its type tag and value.
// Reply: the result's type tag, then the value.
//
// Every Read leaves its output untouched when it fails; the buffer position is then unspecified.

#include "lumo/IBuffer.h"
#include "lumo/String.h"

#include <string>

#include "boxrpc/DeviceRecords.h"

namespace DeviceCodec {

using Lumo::utils::IBuffer;

template <typename T>
struct TypeTag;
template <>
struct TypeTag<int> {
    static constexpr const char* text = "int";
};
template <>
struct TypeTag<bool> {
    static constexpr const char* text = "bool";
};
template <>
struct TypeTag<Lumo::utils::String> {
    static constexpr const char* text = "Lumo::utils::String";
};
template <>
struct TypeTag<stRunTimeInfo> {
    static constexpr const char* text = "stRunTimeInfo";
};
template <>
struct TypeTag<stSysInfo> {
    static constexpr const char* text = "stSysInfo";
};
template <>
struct TypeTag<stSpaceInfo> {
    static constexpr const char* text = "stSpaceInfo";
};
template <>
struct TypeTag<stAdapterCommonInfo> {
    static constexpr const char* text = "stAdapterCommonInfo";
};
template <>
struct TypeTag<st4GConnectInfo> {
    static constexpr const char* text = "st4GConnectInfo";
};
template <>
struct TypeTag<stWifiConnectInfo> {
    static constexpr const char* text = "stWifiConnectInfo";
};
template <>
struct TypeTag<stWifiHotspotInfo> {
    static constexpr const char* text = "stWifiHotspotInfo";
};
// On the wire the adapter list's tag has a blank after the comma.
template <>
struct TypeTag<AdapterList> {
    static constexpr const char* text = "std::vector<std::pair<std::string, int>>";
};
template <>
struct TypeTag<NetworkNameList> {
    static constexpr const char* text = "std::vector<std::string>";
};

bool Write(IBuffer* buffer, int value);
bool Write(IBuffer* buffer, bool value);
bool Write(IBuffer* buffer, double value);
bool Write(IBuffer* buffer, const Lumo::utils::String& value);
bool Write(IBuffer* buffer, const stRunTimeInfo& value);
bool Write(IBuffer* buffer, const stSysInfo& value);
bool Write(IBuffer* buffer, const stSpaceInfo& value);
bool Write(IBuffer* buffer, const stAdapterCommonInfo& value);
bool Write(IBuffer* buffer, const st4GConnectInfo& value);
bool Write(IBuffer* buffer, const stWifiConnectInfo& value);
bool Write(IBuffer* buffer, const stWifiHotspotInfo& value);
bool Write(IBuffer* buffer, const AdapterList& value);
bool Write(IBuffer* buffer, const NetworkNameList& value);

bool Read(IBuffer* buffer, int& value);
bool Read(IBuffer* buffer, bool& value);
bool Read(IBuffer* buffer, double& value);
bool Read(IBuffer* buffer, Lumo::utils::String& value);
bool Read(IBuffer* buffer, stRunTimeInfo& value);
bool Read(IBuffer* buffer, stSysInfo& value);
bool Read(IBuffer* buffer, stSpaceInfo& value);
bool Read(IBuffer* buffer, stAdapterCommonInfo& value);
bool Read(IBuffer* buffer, st4GConnectInfo& value);
bool Read(IBuffer* buffer, stWifiConnectInfo& value);
bool Read(IBuffer* buffer, stWifiHotspotInfo& value);
bool Read(IBuffer* buffer, AdapterList& value);
bool Read(IBuffer* buffer, NetworkNameList& value);

bool WriteTag(IBuffer* buffer, const char* tag);
// True only when the tag read equals expected byte for byte and in length.
bool ReadTag(IBuffer* buffer, const char* expected);

template <typename T>
bool WriteTagged(IBuffer* buffer, const T& value) {
    return WriteTag(buffer, TypeTag<T>::text) && Write(buffer, value);
}

template <typename T>
bool ReadTagged(IBuffer* buffer, T& value) {
    return ReadTag(buffer, TypeTag<T>::text) && Read(buffer, value);
}

template <typename... Args>
bool WriteArgs(IBuffer* buffer, const Args&... args) {
    return Write(buffer, static_cast<int>(sizeof...(Args))) && (WriteTagged(buffer, args) && ...);
}

// Reads exactly the arguments given, in order; a different count or any other tag fails.
template <typename... Args>
bool ReadArgs(IBuffer* buffer, Args&... args) {
    int count = -1;
    return Read(buffer, count) && count == static_cast<int>(sizeof...(Args)) && (ReadTagged(buffer, args) && ...);
}

}  // namespace DeviceCodec
