#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "boxrpc/DeviceRecords.h"

// Everything a simulated box knows about itself, and the rules by which it accepts new settings. Reads
// that change over time (storage, signal, connection duration) take the simulator's clock in
// milliseconds. Not thread-safe: the simulator serialises access.
class BoxState {
public:
    // Answers of the write methods.
    enum Result : int {
        kApplied = 0,
        kNoSuchAdapter = 1,    // unknown number, or not the kind of adapter the method is for
        kInvalidSettings = 2,  // a value out of range or malformed
    };
    enum AdapterType : int { kEthernet = 0, k4G = 1, kWifi = 2 };
    enum WifiMode : int { kWifiClient = 0, kWifiHotspot = 1 };

    struct Adapter {
        std::string name;
        int number = 0;
        int type = kEthernet;
        int dhcp = 0;
        int flag = 1;
        std::string ip, mask, gateway, dns;
    };
    struct WifiNetwork {
        std::string ssid;
        int signal = 0;  // 0..31
        std::string passwd;
    };

    // A box with the three usual adapters ("eth0" 0, "4G" 1, "wlan0" 2); its Ethernet address is the one
    // the simulator listens on.
    static BoxState Defaults(const std::string& address, const std::string& sn);

    // Missing keys keep the current values; keys of the wrong type fail with a reason.
    bool FromJson(const QJsonObject& json, QString* error);
    QJsonObject ToJson() const;
    bool Load(const QString& path, QString* error);
    // Written atomically, readable by the owner only (it may hold password digests).
    bool Save(const QString& path, QString* error) const;

    const std::string& SerialNumber() const { return m_sn; }
    void SetSerialNumber(const std::string& sn) { m_sn = sn; }

    stRunTimeInfo RunTimeInfo(std::int64_t nowMs) const;
    stSysInfo SysInfo() const;
    stSpaceInfo SpaceInfo(std::int64_t nowMs) const;
    AdapterList Adapters() const;
    NetworkNameList WifiNetworkNames() const;
    stAdapterCommonInfo AdapterInfo(int adapter) const;
    st4GConnectInfo LteInfo(int adapter, std::int64_t nowMs) const;
    // -1 for an adapter that is not Wi-Fi.
    int WifiWorkMode(int adapter) const;
    stWifiConnectInfo WifiInfo(int adapter, std::int64_t nowMs) const;
    stWifiHotspotInfo HotspotInfo(int adapter) const;
    const std::string& VpnServer() const { return m_vpnServer; }

    int SetAdapterInfo(int adapter, const stAdapterCommonInfo& info);
    int SetLteInfo(int adapter, const st4GConnectInfo& info, std::int64_t nowMs);
    int SetWifiWorkMode(int adapter, int mode, std::int64_t nowMs);
    int SetWifiInfo(int adapter, const stWifiConnectInfo& info, std::int64_t nowMs);
    int SetHotspotInfo(int adapter, const stWifiHotspotInfo& info);
    int SetVpnServer(const std::string& address);

    // Lower-case hex MD5 digests of the passwords; empty when the box has none.
    const std::string& ProjectPasswordMd5() const { return m_projectPasswordMd5; }
    const std::string& VpnPasswordMd5() const { return m_vpnPasswordMd5; }
    void SetProjectPasswordMd5(const std::string& md5) { m_projectPasswordMd5 = md5; }
    void SetVpnPasswordMd5(const std::string& md5) { m_vpnPasswordMd5 = md5; }

    static bool IsDottedIPv4(const std::string& text, std::uint32_t* value = nullptr);

private:
    const Adapter* FindAdapter(int number, int type) const;
    Adapter* FindAdapter(int number, int type);
    const WifiNetwork* FindNetwork(const std::string& ssid) const;
    bool WifiClientConnected() const;

    std::string m_sn;
    stRunTimeInfo m_runTime;  // strSN and strIPs are filled in when read
    stSysInfo m_sysInfo;
    int m_diskSize = 0;
    int m_usedDiskSize = 0;
    int m_memorySize = 0;
    std::vector<Adapter> m_adapters;

    int m_wifiMode = kWifiClient;
    int m_wifiEnable = 1;
    std::string m_wifiSsid;
    std::string m_wifiPasswd;
    std::vector<WifiNetwork> m_wifiNetworks;

    int m_hotspotEnable = 1;
    std::string m_hotspotSsid;
    std::string m_hotspotPasswd;
    std::string m_hotspotLocalIP;
    int m_hotspotClients = 0;

    int m_lteEnable = 1;
    int m_lteSignal = 0;
    std::string m_lteParams[4];

    std::string m_vpnServer;
    std::string m_projectPasswordMd5;
    std::string m_vpnPasswordMd5;

    // When the Wi-Fi client and the 4G link last (re)connected, on the simulator's clock; not stored.
    std::int64_t m_wifiSinceMs = 0;
    std::int64_t m_lteSinceMs = 0;
};
