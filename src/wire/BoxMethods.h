#pragma once

// The box's RPC method names, the one list of them: the client calls them, the box simulator serves them,
// and the tests and fuzz seeds take them from here.
struct BoxMethods {
    // The configuration service.
    static constexpr char ProjectHasPassword[] = "projectHasPassword";
    static constexpr char ProjectCheckPassword[] = "projectCheckPassword";
    static constexpr char GetRunTimeInfo[] = "GetRunTimeInfo";
    static constexpr char GetSysInfo[] = "GetSysInfo";
    static constexpr char GetSpaceInfo[] = "GetSpaceInfo";
    static constexpr char GetNetworkAdapters[] = "GetNetworkAdapters";
    static constexpr char GetWifiAdapters[] = "GetWifiAdapters";
    static constexpr char GetNetworkAdapterCommonInfo[] = "GetNetworkAdapterCommonInfo";
    static constexpr char SetNetworkAdapterCommonInfo[] = "SetNetworkAdapterCommonInfo";
    static constexpr char Get4GConnectInfo[] = "Get4GConnectInfo";
    static constexpr char Set4GConnectInfo[] = "Set4GConnectInfo";
    static constexpr char GetWifiWorkMode[] = "Get_Wifi_WorkMode";
    static constexpr char SetWifiWorkMode[] = "Set_Wifi_WorkMode";
    static constexpr char GetWifiConnectInfo[] = "GetWifiConnectInfo";
    static constexpr char SetWifiConnectInfo[] = "SetWifiConnectInfo";
    static constexpr char GetWifiHotspotInfo[] = "Get_WifiHotspotInfo";
    static constexpr char SetWifiHotspotInfo[] = "Set_WifiHotspotInfo";
    // The VPN service.
    static constexpr char GetServerIP[] = "getServerIP";
    static constexpr char HasPassword[] = "hasPassword";
    static constexpr char CheckPassword[] = "checkPassword";
    static constexpr char ChangeServerIP[] = "changeServerIP";
};
