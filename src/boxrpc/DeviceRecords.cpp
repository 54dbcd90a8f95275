/*
 * Gives the box's records value equality and makes them known to Qt's meta-type system. Each
 * Fields overload lists one record's members as a tuple of references, and the matching operator==
 * compares two such tuples, so the list decides what equality means. The page record has no list
 * and relies on the operators of its three parts. Registration is separate and has to run before a
 * queued connection carries one of these types.
 */
#include "boxrpc/DeviceRecords.h"

#include <tuple>

namespace {

// std::tie copies no text, so the tuple is valid only while r lives. A member added to the record
// must be added here too, or two records differing only in it compare equal.
auto Fields(const stRunTimeInfo& r) {
    return std::tie(r.strAppVersion, r.strSN, r.strIPs, r.strAuxText, r.strProductNumber, r.strProductConf);
}
auto Fields(const stSysInfo& r) {
    return std::tie(r.strSysVersion, r.strSysType, r.strPublishTime, r.strBuildVersion);
}
auto Fields(const stSpaceInfo& r) {
    return std::tie(r.nDiskSize, r.nUsedDiskSize, r.nAvailDiskSize, r.nAvailMemory);
}
auto Fields(const stAdapterCommonInfo& r) {
    return std::tie(r.bDhcp, r.nFlag, r.nType, r.strIP, r.strMask, r.strGateway, r.strDNS);
}
// dSignal is compared exactly, so a signal change from 0.50 to 0.51 alone makes two records
// unequal.
auto Fields(const st4GConnectInfo& r) {
    return std::tie(r.nEnable, r.nState, r.dSignal, r.strParam1, r.strParam2, r.strParam3, r.strParam4,
                    r.strOnlineTime);
}
auto Fields(const stWifiConnectInfo& r) {
    return std::tie(r.nEnable, r.nState, r.dSignal, r.strSSID, r.strPasswd, r.strOnlineTime);
}
auto Fields(const stWifiHotspotInfo& r) {
    return std::tie(r.nEnable, r.nState, r.nClientCount, r.strSSID, r.strPasswd, r.strLocalIP);
}

}  // namespace

bool operator==(const stRunTimeInfo& a, const stRunTimeInfo& b) {
    return Fields(a) == Fields(b);
}
bool operator==(const stSysInfo& a, const stSysInfo& b) {
    return Fields(a) == Fields(b);
}
bool operator==(const stSpaceInfo& a, const stSpaceInfo& b) {
    return Fields(a) == Fields(b);
}
bool operator==(const stConfInfo& a, const stConfInfo& b) {
    return a.runTime == b.runTime && a.sysInfo == b.sysInfo && a.spaceInfo == b.spaceInfo;
}
bool operator==(const stAdapterCommonInfo& a, const stAdapterCommonInfo& b) {
    return Fields(a) == Fields(b);
}
bool operator==(const st4GConnectInfo& a, const st4GConnectInfo& b) {
    return Fields(a) == Fields(b);
}
bool operator==(const stWifiConnectInfo& a, const stWifiConnectInfo& b) {
    return Fields(a) == Fields(b);
}
bool operator==(const stWifiHotspotInfo& a, const stWifiHotspotInfo& b) {
    return Fields(a) == Fields(b);
}

// The name strings matter: a queued connection looks an argument type up by the spelling in the
// signal's signature.
void RegisterDeviceMetaTypes() {
    qRegisterMetaType<stConfInfo>("stConfInfo");
    qRegisterMetaType<stRunTimeInfo>("stRunTimeInfo");
    qRegisterMetaType<stSysInfo>("stSysInfo");
    qRegisterMetaType<stSpaceInfo>("stSpaceInfo");
    qRegisterMetaType<stAdapterCommonInfo>("stAdapterCommonInfo");
    qRegisterMetaType<st4GConnectInfo>("st4GConnectInfo");
    qRegisterMetaType<stWifiConnectInfo>("stWifiConnectInfo");
    qRegisterMetaType<stWifiHotspotInfo>("stWifiHotspotInfo");
    qRegisterMetaType<std::string>("std::string");
    // The signals spell the lists out; register the normalised spellings as aliases.
    qRegisterMetaType<AdapterList>("std::vector<std::pair<std::string,int>>");
    qRegisterMetaType<NetworkNameList>("std::vector<std::string>");
}
