// The simulated box's rules: which settings it accepts, what it reports over time, and its state file.

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "BoxState.h"

namespace {

using Write = std::function<int(BoxState&)>;

// The leading 0 asks for fixed addressing; the DHCP row passes 1 there and leaves the four texts
// empty. `type` has to match the adapter written to: 0, 1 and 2 go with adapters 0, 1 and 2, and a
// record of type 2 sent to adapter 0 is refused.
stAdapterCommonInfo Static(const char* ip, const char* mask, const char* gateway, const char* dns = "8.8.8.8",
                           int type = 0) {
    return {0, 1, type, ip, mask, gateway, dns};
}

// The table rows are built long before they run, so `[=]` copies the record into the closure.
// Capturing by reference would leave it pointing at the temporary that `Static` returned.
Write Adapter(int adapter, const stAdapterCommonInfo& info) {
    return [=](BoxState& s) { return s.SetAdapterInfo(adapter, info); };
}

// The 1 and 10.0 are fixed filler that no row varies, and the write happens at time 0. Only the
// enable flag, name and key decide the result here.
Write Wifi(int adapter, int enable, const std::string& ssid, const std::string& passwd) {
    return [=](BoxState& s) { return s.SetWifiInfo(adapter, {enable, 1, 10.0, ssid, passwd, ""}, 0); };
}

Write Hotspot(int adapter, int enable, const std::string& ssid, const std::string& passwd) {
    return [=](BoxState& s) { return s.SetHotspotInfo(adapter, {enable, 1, 0, ssid, passwd, "1.2.3.4"}); };
}

// `param` is the one text a row can vary, which is how the overlong case is passed in; the
// remaining texts stay empty.
Write Lte(int adapter, int enable, const std::string& param = "") {
    return [=](BoxState& s) { return s.SetLteInfo(adapter, {enable, 1, 1.0, param, "", "", "", ""}, 0); };
}

}  // namespace

// `addColumn<Write>` and `QFETCH` carry the functions through the meta-type system, which needs
// this declaration at global scope before its first use.
Q_DECLARE_METATYPE(Write)

class TestBoxState : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs one write with the code it must return. The adapters are those of the default
    // state: 0 is Ethernet, 1 is 4G and 2 is Wi-Fi. An accepted row must also alter something in
    // that default state, because `writes()` checks that the JSON differs afterwards; a row that
    // repeats the defaults would fail even with the right code.
    void writes_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<int>("expected");
        const int ok = BoxState::kApplied, bad = BoxState::kInvalidSettings, none = BoxState::kNoSuchAdapter;

        QTest::newRow("eth static") << Adapter(0, Static("192.168.1.10", "255.255.255.0", "192.168.1.1")) << ok;
        QTest::newRow("eth no gateway") << Adapter(0, Static("192.168.1.10", "255.255.255.0", "0.0.0.0")) << ok;
        QTest::newRow("eth no dns") << Adapter(0, Static("10.1.2.3", "255.255.252.0", "10.1.0.1", "")) << ok;
        QTest::newRow("eth dhcp") << Adapter(0, {1, 1, 0, "", "", "", ""}) << ok;
        QTest::newRow("eth gateway outside subnet")
            << Adapter(0, Static("192.168.1.10", "255.255.255.0", "192.168.2.1")) << bad;
        QTest::newRow("eth gateway is the address")
            << Adapter(0, Static("192.168.1.10", "255.255.255.0", "192.168.1.10")) << bad;
        // A mask must be a run of one bits followed only by zero bits; here ones reappear in the
        // third octet after the zeros of the second.
        QTest::newRow("eth mask with holes") << Adapter(0, Static("192.168.1.10", "255.0.255.0", "0.0.0.0")) << bad;
        QTest::newRow("eth mask zero") << Adapter(0, Static("192.168.1.10", "0.0.0.0", "0.0.0.0")) << bad;
        QTest::newRow("eth broadcast address")
            << Adapter(0, Static("255.255.255.255", "255.255.255.0", "0.0.0.0")) << bad;
        QTest::newRow("eth zero address") << Adapter(0, Static("0.0.0.0", "255.255.255.0", "0.0.0.0")) << bad;
        QTest::newRow("eth subnet's own address")
            << Adapter(0, Static("192.168.1.0", "255.255.255.0", "0.0.0.0")) << bad;
        QTest::newRow("eth subnet broadcast") << Adapter(0, Static("192.168.1.255", "255.255.255.0", "0.0.0.0")) << bad;
        QTest::newRow("eth multicast") << Adapter(0, Static("224.0.0.5", "255.255.255.0", "0.0.0.0")) << bad;
        QTest::newRow("eth octet 256") << Adapter(0, Static("192.168.1.256", "255.255.255.0", "0.0.0.0")) << bad;
        QTest::newRow("eth three octets") << Adapter(0, Static("192.168.1", "255.255.255.0", "0.0.0.0")) << bad;
        // Text is not trimmed before parsing, so a single leading blank is enough for refusal.
        QTest::newRow("eth blank around") << Adapter(0, Static(" 192.168.1.10", "255.255.255.0", "0.0.0.0")) << bad;
        QTest::newRow("eth bad dns") << Adapter(0, Static("192.168.1.10", "255.255.255.0", "0.0.0.0", "dns")) << bad;
        QTest::newRow("eth empty gateway") << Adapter(0, Static("192.168.1.10", "255.255.255.0", "")) << bad;
        QTest::newRow("eth record of another type")
            << Adapter(0, Static("192.168.1.10", "255.255.255.0", "0.0.0.0", "", 2)) << bad;
        QTest::newRow("no such adapter") << Adapter(9, Static("192.168.1.10", "255.255.255.0", "0.0.0.0")) << none;
        QTest::newRow("4G as the page writes it")
            << Adapter(1, {1, -1, 1, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"}) << ok;
        QTest::newRow("4G static") << Adapter(1, Static("10.0.0.2", "255.255.255.0", "0.0.0.0", "", 1)) << bad;
        QTest::newRow("wlan static") << Adapter(2, Static("192.168.31.9", "255.255.255.0", "192.168.31.1", "", 2))
                                     << ok;

        // Switching off is a change like any other: it must be accepted and must show in the JSON.
        QTest::newRow("4G switched off") << Lte(1, 0, "46001") << ok;
        QTest::newRow("4G enable 3") << Lte(1, 3) << bad;
        QTest::newRow("4G text too long") << Lte(1, 1, std::string(300, 'x')) << bad;
        // The kind of adapter matters, not just its number. Adapter 2 exists, but it is no 4G
        // adapter, so the code is the same as for an unknown number and not the one for invalid
        // settings.
        QTest::newRow("4G on the Wi-Fi adapter") << Lte(2, 1) << none;

        // 1 selects the hotspot; `wifiConnection` shows what this does to the client. 2 is outside
        // the accepted modes.
        QTest::newRow("mode hotspot") << Write([](BoxState& s) { return s.SetWifiWorkMode(2, 1, 0); }) << ok;
        QTest::newRow("mode 2") << Write([](BoxState& s) { return s.SetWifiWorkMode(2, 2, 0); }) << bad;
        QTest::newRow("mode on Ethernet") << Write([](BoxState& s) { return s.SetWifiWorkMode(0, 1, 0); }) << none;

        // An empty key means an open network, which the client may join. Any other key must have 8
        // to 63 characters, so the rows below try 8, 7 and 64.
        QTest::newRow("wifi open network") << Wifi(2, 1, "Office-Guest", "") << ok;
        QTest::newRow("wifi WPA") << Wifi(2, 1, "车间无线", "12345678") << ok;
        // The name is required only when the client is being enabled, so the same empty name
        // passes here and fails in the next row.
        QTest::newRow("wifi off without a name") << Wifi(2, 0, "", "") << ok;
        QTest::newRow("wifi on without a name") << Wifi(2, 1, "", "") << bad;
        QTest::newRow("wifi key of 7") << Wifi(2, 1, "x", "1234567") << bad;
        QTest::newRow("wifi key of 64") << Wifi(2, 1, "x", std::string(64, 'k')) << bad;
        // A network name is limited to 32 bytes, not characters. In UTF-8 the four Chinese
        // characters used above take 12 bytes.
        QTest::newRow("wifi name of 33 bytes") << Wifi(2, 1, std::string(33, 'n'), "") << bad;
        QTest::newRow("wifi enable -1") << Wifi(2, -1, "x", "") << bad;
        QTest::newRow("wifi on the 4G adapter") << Wifi(1, 1, "x", "") << none;

        QTest::newRow("hotspot") << Hotspot(2, 1, "TarvoBox", "7315594280") << ok;
        QTest::newRow("hotspot off") << Hotspot(2, 0, "TarvoBox", "7315594280") << ok;
        QTest::newRow("hotspot key of 7") << Hotspot(2, 1, "TarvoBox", "1234567") << bad;
        // Unlike the client, the hotspot must have a key: the empty one that lets the client join
        // an open network is refused here.
        QTest::newRow("hotspot open") << Hotspot(2, 1, "TarvoBox", "") << bad;
        QTest::newRow("hotspot without a name") << Hotspot(2, 1, "", "7315594280") << bad;
        QTest::newRow("hotspot enable 2") << Hotspot(2, 2, "TarvoBox", "7315594280") << bad;
        QTest::newRow("hotspot on Ethernet") << Hotspot(0, 1, "TarvoBox", "7315594280") << none;

        // The box takes only a usable dotted address as its VPN server. Zero, empty text and host
        // names are all refused, so unlike with a gateway there is no value here that means
        // "none".
        QTest::newRow("vpn server") << Write([](BoxState& s) { return s.SetVpnServer("10.8.0.2"); }) << ok;
        QTest::newRow("vpn server octet 256") << Write([](BoxState& s) { return s.SetVpnServer("10.8.0.256"); }) << bad;
        QTest::newRow("vpn server zero") << Write([](BoxState& s) { return s.SetVpnServer("0.0.0.0"); }) << bad;
        QTest::newRow("vpn server empty") << Write([](BoxState& s) { return s.SetVpnServer(""); }) << bad;
        QTest::newRow("vpn server host name")
            << Write([](BoxState& s) { return s.SetVpnServer("vpn.example"); }) << bad;
    }
    // Each row starts from a fresh default state, so rows cannot affect one another and their
    // order is free. Comparing the JSON from before and after covers all the serialized settings
    // at once, including ones the write had no business touching.
    void writes() {
        QFETCH(Write, write);
        QFETCH(int, expected);
        BoxState state = BoxState::Defaults("192.168.1.100", "TB1");
        const QJsonObject before = state.ToJson();
        QCOMPARE(write(state), expected);
        if (expected != BoxState::kApplied)
            QCOMPARE(state.ToJson(), before);  // a refused write changes nothing
        else
            QVERIFY(state.ToJson() != before);
    }

    // Reads have no result code of their own. A wrong adapter shows up as -1 in the returned value
    // or in a field of the returned record, so callers have to test for that. The literal 0
    // expected from the writes is the value of `kApplied`.
    void writtenSettingsReadBack() {
        BoxState state = BoxState::Defaults("192.168.1.100", "TB1");
        const stAdapterCommonInfo eth = Static("10.1.2.3", "255.255.0.0", "10.1.0.1");
        QCOMPARE(state.SetAdapterInfo(0, eth), 0);
        QVERIFY(state.AdapterInfo(0) == eth);
        QCOMPARE(state.SetVpnServer("10.9.0.1"), 0);
        QCOMPARE(state.VpnServer(), std::string("10.9.0.1"));
        QCOMPARE(state.AdapterInfo(5).nType, -1);
        QCOMPARE(state.WifiWorkMode(0), -1);
        QCOMPARE(state.LteInfo(0, 0).nEnable, -1);
    }

    // The Wi-Fi client is connected only while enabled in client mode on a known network with its key;
    // its connection time counts from then.
    void wifiConnection() {
        BoxState state = BoxState::Defaults("192.168.1.100", "TB1");
        // The key is wrong but nine characters long, so the settings are accepted. Being accepted
        // and being connected are separate: the state and signal read back as 0.
        QCOMPARE(state.SetWifiInfo(2, {1, 0, 0, "车间无线", "wrongkey1", ""}, 1000), 0);
        QCOMPARE(state.WifiInfo(2, 5000).nState, 0);
        QCOMPARE(state.WifiInfo(2, 5000).dSignal, 0.0);
        QCOMPARE(state.SetWifiInfo(2, {1, 0, 0, "车间无线", "12345678", ""}, 2000), 0);
        // The connection began with the second write, at 2000. The 3723000 ms since then are 3723
        // s, or 1 h 2 min 3 s. Counting from the failed attempt at 1000 would give 01:02:04.
        const stWifiConnectInfo on = state.WifiInfo(2, 2000 + 3723000);
        QCOMPARE(on.nState, 1);
        QCOMPARE(on.strOnlineTime, std::string("01:02:03"));
        QVERIFY(on.dSignal >= 0.0 && on.dSignal <= 31.0);
        // The client's address has to appear in the box's address list, so this check must come
        // before the mode switch ends the connection.
        QVERIFY(state.RunTimeInfo(0).strIPs.find("192.168.31.86") != std::string::npos);

        // The mode alone disconnects the client, although its settings are still enabled with the
        // right key. The hotspot comes up in the same step.
        QCOMPARE(state.SetWifiWorkMode(2, 1, 9000), 0);
        QCOMPARE(state.WifiInfo(2, 10000).nState, 0);
        QCOMPARE(state.HotspotInfo(2).nState, 1);
        QVERIFY(state.HotspotInfo(2).nClientCount >= 0);
        // Disabling needs no name or key, so the empty texts are accepted.
        QCOMPARE(state.SetWifiInfo(2, {0, 0, 0, "", "", ""}, 11000), 0);
        QCOMPARE(state.WifiNetworkNames().size(), size_t(0));  // the radio is off
    }

    // The state is const and nothing is written to it, so any change in the figures must come from
    // the time passed in.
    void figuresChangeOverTime() {
        const BoxState state = BoxState::Defaults("192.168.1.100", "TB1");
        bool changed = false;
        const stSpaceInfo first = state.SpaceInfo(0);
        // Steps of 7 s below 600 s give 86 samples, the last at 595000. The sum and range rules
        // must hold for each of them, while one sample that differs from the first is enough to
        // show movement.
        for (std::int64_t t = 0; t < 600000; t += 7000) {
            const stSpaceInfo s = state.SpaceInfo(t);
            QCOMPARE(s.nUsedDiskSize + s.nAvailDiskSize, s.nDiskSize);
            QVERIFY(s.nAvailMemory >= 0);
            changed = changed || !(s == first);
            const st4GConnectInfo lte = state.LteInfo(1, t);
            QVERIFY(lte.dSignal >= 0.0 && lte.dSignal <= 31.0);
        }
        QVERIFY(changed);
    }

    // The file is loaded into a state built from different defaults, so equal JSON shows that the
    // values came from the file and were not there already.
    void stateFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("box.json");
        BoxState state = BoxState::Defaults("127.0.0.5", "TB7");
        QCOMPARE(state.SetHotspotInfo(2, {1, 1, 0, "热点", "abcdefgh", ""}), 0);
        state.SetProjectPasswordMd5("0123456789abcdef0123456789abcdef");
        QString error;
        QVERIFY2(state.Save(path, &error), qPrintable(error));
        // The file holds the hotspot key and the project password hash. The mask picks out group
        // read, other read and other write, and none of the three may be set.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        BoxState loaded = BoxState::Defaults("10.0.0.1", "other");
        QVERIFY2(loaded.Load(path, &error), qPrintable(error));
        QCOMPARE(loaded.ToJson(), state.ToJson());
        // Checks that non-ASCII text survives the trip through the file.
        QCOMPARE(loaded.HotspotInfo(2).strSSID, std::string("热点"));
        QCOMPARE(loaded.ProjectPasswordMd5(), std::string("0123456789abcdef0123456789abcdef"));
    }

    // A refused file may be malformed, have the wrong top-level type, or hold a wrong type deeper
    // inside; the last three rows are valid JSON and fail only because of what they contain.
    void stateFileRules_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("partial keeps the rest") << QByteArray(R"({"sn":"TB9","vpnServer":"10.1.1.1"})") << true;
        QTest::newRow("not JSON") << QByteArray("{sn:") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("number as text") << QByteArray(R"({"storage":{"diskSize":"big"}})") << false;
        QTest::newRow("adapters not a list") << QByteArray(R"({"adapters":5})") << false;
        QTest::newRow("adapter not an object") << QByteArray(R"({"adapters":[1]})") << false;
    }
    void stateFileRules() {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        QFile file(dir.filePath("s.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        // Closing flushes the buffered bytes; without it `Load` could find an empty or partial
        // file.
        file.close();
        BoxState state = BoxState::Defaults("127.0.0.5", "TB7");
        const QJsonObject before = state.ToJson();
        QString error;
        QCOMPARE(state.Load(file.fileName(), &error), ok);
        if (ok) {
            // These values belong to the one accepted row. Another accepted row would need the
            // same `sn` and `vpnServer`, or columns for its own. The three adapters are not in
            // that file and must survive from the defaults.
            QCOMPARE(state.SerialNumber(), std::string("TB9"));
            QCOMPARE(state.VpnServer(), std::string("10.1.1.1"));
            QCOMPARE(state.Adapters().size(), size_t(3));
        } else {
            QVERIFY(!error.isEmpty());
            // Loading is all or nothing: an error found anywhere in the file must leave the state
            // as it was.
            QCOMPARE(state.ToJson(), before);
        }
    }
};

// No application object is created, so the tests here must stay free of anything that needs an
// event loop.
QTEST_APPLESS_MAIN(TestBoxState)
#include "tst_boxstate.moc"
