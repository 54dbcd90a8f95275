/*
 * Holds everything the simulated box knows and decides which settings it accepts. Defaults gives a
 * complete box, Load lays a JSON file over it, and Save writes the whole state back. Getters fill
 * reply structs from the stored fields plus figures derived from the time passed in, such as
 * signal, disk use and online time; whether Wi-Fi is connected is worked out on each read. Setters
 * check all their input before changing a field, so a refusal leaves the state as it was. There is
 * no locking here: the caller serialises access.
 */
#include "BoxState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>

namespace {

// The limits count bytes, not characters: the four-character name 车间无线 takes 12 of the 32 bytes in
// UTF-8.
constexpr int kMaxSsidBytes = 32;
constexpr int kMinWpaBytes = 8;
constexpr int kMaxWpaBytes = 63;
constexpr std::size_t kMaxOpaqueBytes = 256;  // the 4G page's four kept texts
constexpr int kMaxSignal = 31;

// Gives an empty string for a value that is not text, so callers check the type first where that
// matters.
std::string Text(const QJsonValue& v) {
    return v.toString().toStdString();
}
QJsonValue Json(const std::string& s) {
    return QString::fromStdString(s);
}

// Reads the keys that are present; a key of the wrong type is an error.
class JsonReader {
public:
    // The where prefix makes messages such as "wifi.ssid must be a text". Each reader has its own
    // ok flag and reports only its first error, so a series of reads can run without checks and be
    // followed by one ok(). error may be null.
    JsonReader(const QJsonObject& object, QString where, QString* error)
        : m_object(object), m_where(std::move(where)), m_error(error) {}
    void Str(const char* key, std::string& out) {
        const QJsonValue v = m_object.value(key);
        // An absent key leaves out as it was, which is how defaults survive a partial file. A JSON
        // null is not absent: it fails the type check below.
        if (v.isUndefined()) return;
        if (!v.isString()) return Fail(key, "a text");
        out = Text(v);
    }
    void Int(const char* key, int& out) {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined()) return;
        if (!v.isDouble()) return Fail(key, "a number");
        // toInt() gives 0 for a number that is not a whole int, so 2.5 reads as 0 without an
        // error.
        out = v.toInt();
    }
    // An absent key gives an empty object. A reader over it finds no keys and so changes nothing,
    // which spares the caller a test.
    QJsonObject Obj(const char* key) {
        const QJsonValue v = m_object.value(key);
        if (!v.isUndefined() && !v.isObject()) Fail(key, "an object");
        return v.toObject();
    }
    // present tells an absent list, which keeps the current entries, from an empty one, which
    // removes them.
    QJsonArray Arr(const char* key, bool* present) {
        const QJsonValue v = m_object.value(key);
        *present = !v.isUndefined();
        if (*present && !v.isArray()) Fail(key, "an array");
        return v.toArray();
    }
    bool ok() const { return m_ok; }

private:
    void Fail(const char* key, const char* what) {
        if (m_ok && m_error) *m_error = QStringLiteral("%1%2 must be %3").arg(m_where, key, what);
        m_ok = false;
    }
    QJsonObject m_object;
    QString m_where;
    QString* m_error;
    bool m_ok = true;
};

QString Duration(std::int64_t ms) {
    // Negative spans count as 0. Hours are not wrapped into days: 3725000 ms gives 3725 s and
    // "01:02:05", and 100 hours give "100:00:00".
    const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                             static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
}

// A signal value that wanders a little around its base, within 0..31.
double Wander(int base, std::int64_t nowMs) {
    // The offset steps from -2 to +2, one step every two seconds, then starts again. Base 20 gives
    // 18 at 0 ms, 20 at 4000 ms, 22 at 8000 ms and 18 again at 10000 ms; base 31 is held at 31
    // instead of rising.
    const int offset = static_cast<int>((nowMs / 2000) % 5) - 2;
    return std::clamp(base + offset, 0, kMaxSignal);
}

bool ValidMask(std::uint32_t mask) {
    return mask != 0 && (~mask & (~mask + 1)) == 0;
}

bool ValidHotspotSsid(const std::string& s) {
    return !s.empty() && s.size() <= kMaxSsidBytes;
}
bool ValidWpa(const std::string& s) {
    return s.size() >= kMinWpaBytes && s.size() <= kMaxWpaBytes;
}

}  // namespace

// Accepts exactly four decimal numbers of one to three digits joined by dots, with no blanks.
// Leading zeros do not mean octal: "010" is 10. value may be null and is written only on success.
bool BoxState::IsDottedIPv4(const std::string& text, std::uint32_t* value) {
    std::uint32_t result = 0;
    int octets = 0;
    std::size_t i = 0;
    while (octets < 4) {
        std::size_t digits = 0;
        unsigned octet = 0;
        // Reads up to four digits so that the check below can see a fourth one and refuse "1234";
        // stopping there also keeps octet from overflowing on a long run of digits.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            octet = octet * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || octet > 255) return false;
        result = (result << 8) | octet;
        ++octets;
        if (octets < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    // Anything left after the fourth number is refused, such as "1.2.3.4.5" or a trailing blank.
    if (i != text.size()) return false;
    if (value) *value = result;
    return true;
}

// The result is usable without a state file, and it is also the base that a partial file is laid
// over.
BoxState BoxState::Defaults(const std::string& address, const std::string& sn) {
    BoxState s;
    s.m_sn = sn;
    s.m_runTime.strAppVersion = "2.4.1";
    s.m_runTime.strAuxText = "";
    s.m_runTime.strProductNumber = "TB-2100";
    s.m_runTime.strProductConf = "ETH+4G+WIFI";
    s.m_sysInfo.strSysVersion = "5.10.110";
    s.m_sysInfo.strSysType = "Linux armv7l";
    s.m_sysInfo.strPublishTime = "2023-06-18 10:24:00";
    s.m_sysInfo.strBuildVersion = "20230618.1";
    s.m_diskSize = 7456;
    s.m_usedDiskSize = 1840;
    s.m_memorySize = 1024;

    std::uint32_t ip = 0;
    const bool haveIp = IsDottedIPv4(address, &ip);
    const std::string gateway =
        haveIp ? QStringLiteral("%1.%2.%3.1").arg(ip >> 24).arg((ip >> 16) & 255).arg((ip >> 8) & 255).toStdString()
               : "192.168.1.1";
    s.m_adapters = {
        {"eth0", 0, kEthernet, 0, 1, haveIp ? address : "192.168.1.100", "255.255.255.0", gateway, "114.114.114.114"},
        {"4G", 1, k4G, 1, 0, "10.64.12.7", "255.255.255.252", "10.64.12.5", "211.138.180.2"},
        {"wlan0", 2, kWifi, 1, 1, "192.168.31.86", "255.255.255.0", "192.168.31.1", "192.168.31.1"},
    };

    s.m_wifiMode = kWifiClient;
    s.m_wifiEnable = 1;
    s.m_wifiSsid = "Workshop-AP";
    s.m_wifiPasswd = "line7-panel";
    // The first entry has the name and key set just above, so a default box starts out connected.
    // An empty key marks an open network.
    s.m_wifiNetworks = {{"Workshop-AP", 24, "line7-panel"}, {"Office-Guest", 15, ""}, {"车间无线", 9, "12345678"}};

    s.m_hotspotEnable = 1;
    s.m_hotspotSsid = "TarvoBox-" + (sn.empty() ? std::string("0000") : sn);
    s.m_hotspotPasswd = "7315594280";
    s.m_hotspotLocalIP = "192.168.100.1";
    s.m_hotspotClients = 2;

    s.m_lteEnable = 1;
    s.m_lteSignal = 20;
    s.m_lteParams[0] = "46000";
    s.m_lteParams[1] = "CMNET";

    s.m_vpnServer = "10.8.0.1";
    return s;
}

// All or nothing: values are read into a copy that replaces *this only at the end, so an error
// anywhere leaves the object as it was. Keys missing from json keep their present values.
bool BoxState::FromJson(const QJsonObject& json, QString* error) {
    BoxState next = *this;
    JsonReader root(json, QString(), error);
    root.Str("sn", next.m_sn);

    const QJsonObject runTime = root.Obj("runTime");
    JsonReader rt(runTime, "runTime.", error);
    rt.Str("appVersion", next.m_runTime.strAppVersion);
    rt.Str("auxText", next.m_runTime.strAuxText);
    rt.Str("productNumber", next.m_runTime.strProductNumber);
    rt.Str("productConf", next.m_runTime.strProductConf);

    const QJsonObject sys = root.Obj("sysInfo");
    JsonReader si(sys, "sysInfo.", error);
    si.Str("sysVersion", next.m_sysInfo.strSysVersion);
    si.Str("sysType", next.m_sysInfo.strSysType);
    si.Str("publishTime", next.m_sysInfo.strPublishTime);
    si.Str("buildVersion", next.m_sysInfo.strBuildVersion);

    const QJsonObject storage = root.Obj("storage");
    JsonReader st(storage, "storage.", error);
    st.Int("diskSize", next.m_diskSize);
    st.Int("usedDiskSize", next.m_usedDiskSize);
    st.Int("memorySize", next.m_memorySize);

    // Taken before the lists so that they are skipped once something has failed. root is used
    // again further down, so its flag is asked a second time at the end.
    bool ok = root.ok() && rt.ok() && si.ok() && st.ok();

    bool present = false;
    const QJsonArray adapters = root.Arr("adapters", &present);
    // If "adapters" is present but not an array, this loop runs over an empty one; Arr has marked
    // root as failed, and the last check then drops the copy with its cleared list.
    if (ok && present) {
        // A list in the file replaces the current one and is not merged with it, so the defaults
        // do not linger beside loaded entries.
        next.m_adapters.clear();
        for (const QJsonValue& v : adapters) {
            if (!v.isObject()) {
                if (error) *error = "adapters[] must be objects";
                ok = false;
                break;
            }
            // A fresh entry each time: keys missing from one object take Adapter's own initial
            // values, not those of the entry before.
            Adapter a;
            JsonReader ar(v.toObject(), "adapters[].", error);
            ar.Str("name", a.name);
            ar.Int("number", a.number);
            ar.Int("type", a.type);
            ar.Int("dhcp", a.dhcp);
            ar.Int("flag", a.flag);
            ar.Str("ip", a.ip);
            ar.Str("mask", a.mask);
            ar.Str("gateway", a.gateway);
            ar.Str("dns", a.dns);
            if (!ar.ok()) {
                ok = false;
                break;
            }
            next.m_adapters.push_back(a);
        }
    }

    const QJsonObject wifi = root.Obj("wifi");
    JsonReader wr(wifi, "wifi.", error);
    wr.Int("mode", next.m_wifiMode);
    wr.Int("enable", next.m_wifiEnable);
    wr.Str("ssid", next.m_wifiSsid);
    wr.Str("passwd", next.m_wifiPasswd);
    ok = ok && wr.ok();
    const QJsonArray networks = root.Arr("wifiNetworks", &present);
    if (ok && present) {
        next.m_wifiNetworks.clear();
        for (const QJsonValue& v : networks) {
            if (!v.isObject()) {
                if (error) *error = "wifiNetworks[] must be objects";
                ok = false;
                break;
            }
            WifiNetwork n;
            JsonReader nr(v.toObject(), "wifiNetworks[].", error);
            nr.Str("ssid", n.ssid);
            nr.Int("signal", n.signal);
            nr.Str("passwd", n.passwd);
            if (!nr.ok()) {
                ok = false;
                break;
            }
            // An out-of-range signal is corrected rather than refused: 40 becomes 31 and -5
            // becomes 0.
            n.signal = std::clamp(n.signal, 0, kMaxSignal);
            next.m_wifiNetworks.push_back(n);
        }
    }

    const QJsonObject hotspot = root.Obj("hotspot");
    JsonReader hr(hotspot, "hotspot.", error);
    hr.Int("enable", next.m_hotspotEnable);
    hr.Str("ssid", next.m_hotspotSsid);
    hr.Str("passwd", next.m_hotspotPasswd);
    hr.Str("localIP", next.m_hotspotLocalIP);
    hr.Int("clientCount", next.m_hotspotClients);

    const QJsonObject lte = root.Obj("lte");
    JsonReader lr(lte, "lte.", error);
    lr.Int("enable", next.m_lteEnable);
    lr.Int("signal", next.m_lteSignal);
    lr.Str("param1", next.m_lteParams[0]);
    lr.Str("param2", next.m_lteParams[1]);
    lr.Str("param3", next.m_lteParams[2]);
    lr.Str("param4", next.m_lteParams[3]);

    root.Str("vpnServer", next.m_vpnServer);
    root.Str("projectPasswordMd5", next.m_projectPasswordMd5);
    root.Str("vpnPasswordMd5", next.m_vpnPasswordMd5);

    // root.ok() covers what was read from root since the first check: the two lists, the wifi,
    // hotspot and lte objects and the last three texts.
    ok = ok && hr.ok() && lr.ok() && root.ok();
    if (!ok) return false;
    // The same range as for the Wi-Fi networks, applied only once the input is known to be good.
    next.m_lteSignal = std::clamp(next.m_lteSignal, 0, kMaxSignal);
    *this = std::move(next);
    return true;
}

// Uses the key names FromJson reads, so a saved state loads back; a new field has to be added to
// both. The times at which Wi-Fi and 4G came up are left out because they count from the start of
// one run.
QJsonObject BoxState::ToJson() const {
    QJsonArray adapters;
    for (const Adapter& a : m_adapters) {
        adapters.append(QJsonObject{{"name", Json(a.name)},
                                    {"number", a.number},
                                    {"type", a.type},
                                    {"dhcp", a.dhcp},
                                    {"flag", a.flag},
                                    {"ip", Json(a.ip)},
                                    {"mask", Json(a.mask)},
                                    {"gateway", Json(a.gateway)},
                                    {"dns", Json(a.dns)}});
    }
    QJsonArray networks;
    for (const WifiNetwork& n : m_wifiNetworks) {
        networks.append(QJsonObject{{"ssid", Json(n.ssid)}, {"signal", n.signal}, {"passwd", Json(n.passwd)}});
    }
    return QJsonObject{
        {"sn", Json(m_sn)},
        {"runTime", QJsonObject{{"appVersion", Json(m_runTime.strAppVersion)},
                                {"auxText", Json(m_runTime.strAuxText)},
                                {"productNumber", Json(m_runTime.strProductNumber)},
                                {"productConf", Json(m_runTime.strProductConf)}}},
        {"sysInfo", QJsonObject{{"sysVersion", Json(m_sysInfo.strSysVersion)},
                                {"sysType", Json(m_sysInfo.strSysType)},
                                {"publishTime", Json(m_sysInfo.strPublishTime)},
                                {"buildVersion", Json(m_sysInfo.strBuildVersion)}}},
        {"storage",
         QJsonObject{{"diskSize", m_diskSize}, {"usedDiskSize", m_usedDiskSize}, {"memorySize", m_memorySize}}},
        {"adapters", adapters},
        {"wifi", QJsonObject{{"mode", m_wifiMode},
                             {"enable", m_wifiEnable},
                             {"ssid", Json(m_wifiSsid)},
                             {"passwd", Json(m_wifiPasswd)}}},
        {"wifiNetworks", networks},
        {"hotspot", QJsonObject{{"enable", m_hotspotEnable},
                                {"ssid", Json(m_hotspotSsid)},
                                {"passwd", Json(m_hotspotPasswd)},
                                {"localIP", Json(m_hotspotLocalIP)},
                                {"clientCount", m_hotspotClients}}},
        {"lte", QJsonObject{{"enable", m_lteEnable},
                            {"signal", m_lteSignal},
                            {"param1", Json(m_lteParams[0])},
                            {"param2", Json(m_lteParams[1])},
                            {"param3", Json(m_lteParams[2])},
                            {"param4", Json(m_lteParams[3])}}},
        {"vpnServer", Json(m_vpnServer)},
        {"projectPasswordMd5", Json(m_projectPasswordMd5)},
        {"vpnPasswordMd5", Json(m_vpnPasswordMd5)},
    };
}

bool BoxState::Load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // 4 MiB, or 4194304 bytes, checked before readAll() brings the content into memory.
    constexpr qint64 kMaxStateBytes = 4 * 1024 * 1024;
    if (file.size() > kMaxStateBytes) {
        if (error) *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxStateBytes);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // One test covers both cases: a syntax error leaves a null document, and a valid file may hold
    // an array at the top level.
    if (!doc.isObject()) {
        if (error) *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    QString why;
    // Collected in its own string so that the path can be put in front, as in "box.json:
    // wifi.enable must be a number".
    if (!FromJson(doc.object(), &why)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool BoxState::Save(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure at any
    // step keeps the previous state file whole. The permissions are narrowed to the owner before
    // any content is written, since the state includes Wi-Fi keys in clear text.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(ToJson()).toJson()) < 0 || !file.commit()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A negative type accepts any adapter. The first entry with the number decides: if its type is
// wrong the result is null, even if a later entry has the same number. The pointer goes into
// m_adapters and lasts only until that list changes.
const BoxState::Adapter* BoxState::FindAdapter(int number, int type) const {
    for (const Adapter& a : m_adapters) {
        if (a.number == number) return (type < 0 || a.type == type) ? &a : nullptr;
    }
    return nullptr;
}

BoxState::Adapter* BoxState::FindAdapter(int number, int type) {
    // Reuses the const search; casting the result is allowed because this object is not const
    // here.
    return const_cast<Adapter*>(static_cast<const BoxState*>(this)->FindAdapter(number, type));
}

// Names are compared byte by byte, case included. If a name occurs twice, the first entry supplies
// the key and the signal.
const BoxState::WifiNetwork* BoxState::FindNetwork(const std::string& ssid) const {
    for (const WifiNetwork& n : m_wifiNetworks) {
        if (n.ssid == ssid) return &n;
    }
    return nullptr;
}

// Connected means switched on, in client mode, set to a listed network and holding its key. For an
// open network the stored key is ignored. Nothing is cached, so a changed setting shows at the
// next read.
bool BoxState::WifiClientConnected() const {
    if (!m_wifiEnable || m_wifiMode != kWifiClient) return false;
    const WifiNetwork* network = FindNetwork(m_wifiSsid);
    return network && (network->passwd.empty() || network->passwd == m_wifiPasswd);
}

stRunTimeInfo BoxState::RunTimeInfo(std::int64_t) const {
    // The serial number is kept in m_sn, not in m_runTime, so it has to be filled into the copy.
    stRunTimeInfo info = m_runTime;
    info.strSN = m_sn;
    // The addresses the box has right now: Ethernet always, Wi-Fi while connected to a network.
    std::string ips;
    for (const Adapter& a : m_adapters) {
        // 4G counts as up as soon as it is enabled, with no further condition. The addresses
        // follow the order of the list with one blank between them and none at the ends.
        const bool up =
            a.type == kEthernet || (a.type == kWifi && WifiClientConnected()) || (a.type == k4G && m_lteEnable);
        if (!up || a.ip.empty()) continue;
        if (!ips.empty()) ips += ' ';
        ips += a.ip;
    }
    info.strIPs = ips;
    return info;
}

stSysInfo BoxState::SysInfo() const {
    return m_sysInfo;
}

stSpaceInfo BoxState::SpaceInfo(std::int64_t nowMs) const {
    // Logs grow a little and memory use breathes, so that periodic reads see changing figures.
    stSpaceInfo info;
    info.nDiskSize = m_diskSize;
    // Adds one unit every five seconds and falls back after 64 steps, or 320 s: from 1840 it
    // climbs to 1903 and starts again. The limit keeps the available size below from going
    // negative.
    info.nUsedDiskSize = std::min(m_diskSize, m_usedDiskSize + static_cast<int>((nowMs / 5000) % 64));
    info.nAvailDiskSize = info.nDiskSize - info.nUsedDiskSize;
    // Half the memory less 0 to 39, one more each second: 1024 gives 512 down to 473. The lower
    // bound matters only for very small sizes.
    info.nAvailMemory = std::max(0, m_memorySize / 2 - static_cast<int>((nowMs / 1000) % 40));
    return info;
}

AdapterList BoxState::Adapters() const {
    AdapterList list;
    // The number in each pair is what the per-adapter calls take to find the adapter again.
    for (const Adapter& a : m_adapters) list.emplace_back(a.name, a.number);
    return list;
}

NetworkNameList BoxState::WifiNetworkNames() const {
    NetworkNameList names;
    // An adapter that is switched off sees no networks. The work mode plays no part, so the list
    // is also given in hotspot mode.
    if (!m_wifiEnable) return names;
    for (const WifiNetwork& n : m_wifiNetworks) names.push_back(n.ssid);
    return names;
}

stAdapterCommonInfo BoxState::AdapterInfo(int adapter) const {
    stAdapterCommonInfo info;
    const Adapter* a = FindAdapter(adapter, -1);
    if (!a) return info;  // nType -1: no such adapter
    info.bDhcp = a->dhcp;
    info.nFlag = a->flag;
    info.nType = a->type;
    info.strIP = a->ip;
    info.strMask = a->mask;
    info.strGateway = a->gateway;
    info.strDNS = a->dns;
    return info;
}

st4GConnectInfo BoxState::LteInfo(int adapter, std::int64_t nowMs) const {
    st4GConnectInfo info;
    // An unknown number and an adapter of another type look the same to the caller: the struct
    // comes back with its initial values.
    if (!FindAdapter(adapter, k4G)) return info;
    info.nEnable = m_lteEnable;
    info.nState = m_lteEnable ? 1 : 0;
    // While 4G is off, the signal and the online time read as zero, but the four stored texts are
    // still returned so that they can be shown and edited.
    info.dSignal = m_lteEnable ? Wander(m_lteSignal, nowMs) : 0.0;
    info.strParam1 = m_lteParams[0];
    info.strParam2 = m_lteParams[1];
    info.strParam3 = m_lteParams[2];
    info.strParam4 = m_lteParams[3];
    info.strOnlineTime = (m_lteEnable ? Duration(nowMs - m_lteSinceMs) : Duration(0)).toStdString();
    return info;
}

int BoxState::WifiWorkMode(int adapter) const {
    // -1 stands for "not a Wi-Fi adapter".
    return FindAdapter(adapter, kWifi) ? m_wifiMode : -1;
}

stWifiConnectInfo BoxState::WifiInfo(int adapter, std::int64_t nowMs) const {
    stWifiConnectInfo info;
    if (!FindAdapter(adapter, kWifi)) return info;
    const bool connected = WifiClientConnected();
    info.nEnable = m_wifiEnable;
    info.nState = connected ? 1 : 0;
    // FindNetwork cannot return null here, because connected is true only if it found this same
    // name.
    info.dSignal = connected ? Wander(FindNetwork(m_wifiSsid)->signal, nowMs) : 0.0;
    info.strSSID = m_wifiSsid;
    info.strPasswd = m_wifiPasswd;
    info.strOnlineTime = (connected ? Duration(nowMs - m_wifiSinceMs) : Duration(0)).toStdString();
    return info;
}

stWifiHotspotInfo BoxState::HotspotInfo(int adapter) const {
    stWifiHotspotInfo info;
    if (!FindAdapter(adapter, kWifi)) return info;
    // The hotspot needs both its own switch and hotspot mode. Enabled in client mode it reports
    // nEnable 1 but nState 0 and no clients, with its settings still filled in.
    const bool running = m_hotspotEnable && m_wifiMode == kWifiHotspot;
    info.nEnable = m_hotspotEnable;
    info.nState = running ? 1 : 0;
    info.nClientCount = running ? m_hotspotClients : 0;
    info.strSSID = m_hotspotSsid;
    info.strPasswd = m_hotspotPasswd;
    info.strLocalIP = m_hotspotLocalIP;
    return info;
}

int BoxState::SetAdapterInfo(int adapter, const stAdapterCommonInfo& info) {
    Adapter* a = FindAdapter(adapter, -1);
    if (!a) return kNoSuchAdapter;
    // The type identifies the hardware and cannot be set; the caller has to send back the one it
    // read.
    if (info.nType != a->type) return kInvalidSettings;
    if (info.bDhcp != 0) {
        // DHCP: the addresses come from the network; the texts sent are not used.
        a->dhcp = 1;
        // The stored addresses stay as they are, so later reads go on showing the previous ones.
        a->flag = info.nFlag;
        return kApplied;
    }
    if (a->type == k4G) return kInvalidSettings;  // the modem always gets its address from the carrier

    std::uint32_t ip = 0, mask = 0, gateway = 0, dns = 0;
    if (!IsDottedIPv4(info.strIP, &ip) || !IsDottedIPv4(info.strMask, &mask) ||
        !IsDottedIPv4(info.strGateway, &gateway))
        return kInvalidSettings;
    // DNS may be empty, but a text that is present must be a valid address. The gateway has no
    // such exception: "no gateway" has to be sent as 0.0.0.0.
    if (!info.strDNS.empty() && !IsDottedIPv4(info.strDNS, &dns)) return kInvalidSettings;
    if (!ValidMask(mask)) return kInvalidSettings;
    // First numbers 0 and 224 upwards, which covers multicast and reserved ranges, cannot belong
    // to a host.
    const std::uint32_t first = ip >> 24;
    if (ip == 0 || ip == 0xFFFFFFFFu || first == 0 || (first >= 224)) return kInvalidSettings;
    // Neither the network's own address nor its broadcast address, where the subnet has hosts at all.
    if (~mask > 1 && ((ip & ~mask) == 0 || (ip & ~mask) == ~mask)) return kInvalidSettings;
    if (gateway != 0 && (gateway == ip || ((gateway ^ ip) & mask) != 0)) return kInvalidSettings;

    // Every check is behind us, so the fields change together or not at all.
    a->dhcp = 0;
    a->flag = info.nFlag;
    a->ip = info.strIP;
    a->mask = info.strMask;
    a->gateway = info.strGateway;
    a->dns = info.strDNS;
    return kApplied;
}

int BoxState::SetLteInfo(int adapter, const st4GConnectInfo& info, std::int64_t nowMs) {
    if (!FindAdapter(adapter, k4G)) return kNoSuchAdapter;
    // Only 0 and 1 are accepted, since the value is stored and returned as it is. The state,
    // signal and online time in info are ignored; LteInfo works them out.
    if (info.nEnable != 0 && info.nEnable != 1) return kInvalidSettings;
    for (const std::string* p : {&info.strParam1, &info.strParam2, &info.strParam3, &info.strParam4}) {
        // Exactly 256 bytes still pass. The content itself is not checked.
        if (p->size() > kMaxOpaqueBytes) return kInvalidSettings;
    }
    // Only the step from off to on restarts the online time, so saving new texts while 4G is on
    // keeps it running. The old value is needed, hence the test before the assignment.
    if (info.nEnable && !m_lteEnable) m_lteSinceMs = nowMs;
    m_lteEnable = info.nEnable;
    m_lteParams[0] = info.strParam1;
    m_lteParams[1] = info.strParam2;
    m_lteParams[2] = info.strParam3;
    m_lteParams[3] = info.strParam4;
    return kApplied;
}

int BoxState::SetWifiWorkMode(int adapter, int mode, std::int64_t nowMs) {
    if (!FindAdapter(adapter, kWifi)) return kNoSuchAdapter;
    if (mode != kWifiClient && mode != kWifiHotspot) return kInvalidSettings;
    // Setting the mode it already has leaves the online time alone.
    if (mode != m_wifiMode) m_wifiSinceMs = nowMs;
    m_wifiMode = mode;
    return kApplied;
}

int BoxState::SetWifiInfo(int adapter, const stWifiConnectInfo& info, std::int64_t nowMs) {
    if (!FindAdapter(adapter, kWifi)) return kNoSuchAdapter;
    if (info.nEnable != 0 && info.nEnable != 1) return kInvalidSettings;
    // Switching the adapter off needs no network; switching it on needs a name and, if any, a WPA key.
    if (info.nEnable == 1 || !info.strSSID.empty()) {
        // Also reached when switching off with a name given, which then must be valid too.
        // Switching off with an empty name skips this block and keeps the stored network for the
        // next time.
        if (info.strSSID.empty() || info.strSSID.size() > kMaxSsidBytes) return kInvalidSettings;
        // An empty key is allowed and means an open network.
        if (!info.strPasswd.empty() && !ValidWpa(info.strPasswd)) return kInvalidSettings;
        // Compared before the old values are overwritten; a new name or key counts as a new
        // connection. The network need not be in the list: the setting is still applied, and
        // WifiInfo then reports it as not connected.
        if (info.strSSID != m_wifiSsid || info.strPasswd != m_wifiPasswd) m_wifiSinceMs = nowMs;
        m_wifiSsid = info.strSSID;
        m_wifiPasswd = info.strPasswd;
    }
    // Covers switching on again with the same network, which the comparison above does not notice.
    if (info.nEnable && !m_wifiEnable) m_wifiSinceMs = nowMs;
    m_wifiEnable = info.nEnable;
    return kApplied;
}

int BoxState::SetHotspotInfo(int adapter, const stWifiHotspotInfo& info) {
    if (!FindAdapter(adapter, kWifi)) return kNoSuchAdapter;
    if (info.nEnable != 0 && info.nEnable != 1) return kInvalidSettings;
    // Name and key are required even when switching the hotspot off, unlike in SetWifiInfo, and an
    // open hotspot is not possible.
    if (!ValidHotspotSsid(info.strSSID) || !ValidWpa(info.strPasswd)) return kInvalidSettings;
    // The work mode is not touched, so enabling the hotspot starts it only once SetWifiWorkMode
    // has chosen hotspot mode. The local address and client count sent are not used.
    m_hotspotEnable = info.nEnable;
    m_hotspotSsid = info.strSSID;
    m_hotspotPasswd = info.strPasswd;
    return kApplied;
}

int BoxState::SetVpnServer(const std::string& address) {
    std::uint32_t ip = 0;
    if (!IsDottedIPv4(address, &ip) || ip == 0 || ip == 0xFFFFFFFFu) return kInvalidSettings;
    m_vpnServer = address;
    return kApplied;
}
