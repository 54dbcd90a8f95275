#pragma once

// Records the box's configuration service exchanges with the client. Integers start at -1, doubles at
// 0.0 and texts empty, so that a read that failed leaves recognisable values behind. Texts hold UTF-8.

#include <QMetaType>
#include <string>
#include <utility>
#include <vector>

struct stRunTimeInfo {
    std::string strAppVersion;
    std::string strSN;
    std::string strIPs;
    std::string strAuxText;
    std::string strProductNumber;
    std::string strProductConf;
};

struct stSysInfo {
    std::string strSysVersion;
    std::string strSysType;
    std::string strPublishTime;
    std::string strBuildVersion;
};

// Sizes in megabytes.
struct stSpaceInfo {
    int nDiskSize = -1;
    int nUsedDiskSize = -1;
    int nAvailDiskSize = -1;
    int nAvailMemory = -1;
};

// The system page's whole content; assembled by the client, never sent.
struct stConfInfo {
    stRunTimeInfo runTime;
    stSysInfo sysInfo;
    stSpaceInfo spaceInfo;
};

struct stAdapterCommonInfo {
    int bDhcp = -1;  // 0 static, anything else DHCP
    int nFlag = -1;
    int nType = -1;  // 0 Ethernet, 1 4G, 2 Wi-Fi, -1 none or invalid
    std::string strIP;
    std::string strMask;
    std::string strGateway;
    std::string strDNS;
};

struct st4GConnectInfo {
    int nEnable = -1;
    int nState = -1;
    double dSignal = 0.0;
    // Opaque to the client: kept from the last read and written back unchanged.
    std::string strParam1;
    std::string strParam2;
    std::string strParam3;
    std::string strParam4;
    std::string strOnlineTime;
};

struct stWifiConnectInfo {
    int nEnable = -1;
    int nState = -1;
    double dSignal = 0.0;
    std::string strSSID;
    std::string strPasswd;
    std::string strOnlineTime;
};

struct stWifiHotspotInfo {
    int nEnable = -1;
    int nState = -1;
    int nClientCount = -1;
    std::string strSSID;
    std::string strPasswd;
    std::string strLocalIP;
};

// Adapter name and adapter number; the number is what every adapter method takes.
using AdapterList = std::vector<std::pair<std::string, int>>;
// Wi-Fi network names the box sees.
using NetworkNameList = std::vector<std::string>;

bool operator==(const stRunTimeInfo& a, const stRunTimeInfo& b);
bool operator==(const stSysInfo& a, const stSysInfo& b);
bool operator==(const stSpaceInfo& a, const stSpaceInfo& b);
bool operator==(const stConfInfo& a, const stConfInfo& b);
bool operator==(const stAdapterCommonInfo& a, const stAdapterCommonInfo& b);
bool operator==(const st4GConnectInfo& a, const st4GConnectInfo& b);
bool operator==(const stWifiConnectInfo& a, const stWifiConnectInfo& b);
bool operator==(const stWifiHotspotInfo& a, const stWifiHotspotInfo& b);

// Registers every record and list under the names the signals spell them with, so that they can travel
// through queued connections. Safe to call more than once.
void RegisterDeviceMetaTypes();

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(stRunTimeInfo)
Q_DECLARE_METATYPE(stSysInfo)
Q_DECLARE_METATYPE(stSpaceInfo)
Q_DECLARE_METATYPE(stConfInfo)
Q_DECLARE_METATYPE(stAdapterCommonInfo)
Q_DECLARE_METATYPE(st4GConnectInfo)
Q_DECLARE_METATYPE(stWifiConnectInfo)
Q_DECLARE_METATYPE(stWifiHotspotInfo)
