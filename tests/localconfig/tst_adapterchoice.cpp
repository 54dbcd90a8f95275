// Which of the PC's adapters the local configuration dialog preselects for the scan.

#include <QTest>

#include "localconfig/AdapterChoice.h"

// Test data columns and QFETCH carry their values by metatype, so the adapter list must be known
// as one.
Q_DECLARE_METATYPE(QList<AdapterFacts>)

namespace {
// The values follow the field order of AdapterFacts: name, type, up, has IPv4. A row spells out
// only the flags that differ from a working adapter.
AdapterFacts Wired(const char* name, bool up = true, bool ipv4 = true) {
    return {QString::fromUtf8(name), QNetworkInterface::Ethernet, up, ipv4};
}
AdapterFacts Wireless(const char* name, bool up = true, bool ipv4 = true) {
    return {QString::fromUtf8(name), QNetworkInterface::Wifi, up, ipv4};
}
// Up and with IPv4 throughout, so only the type can make such an adapter lose.
AdapterFacts Other(const char* name, QNetworkInterface::InterfaceType type) {
    return {QString::fromUtf8(name), type, true, true};
}
}  // namespace

class TestAdapterChoice : public QObject {
    Q_OBJECT

private slots:
    // The expected value is an index into the row's list, or -1 when the list is empty.
    void picksByType_data() {
        QTest::addColumn<QList<AdapterFacts>>("adapters");
        QTest::addColumn<int>("expected");
        QTest::newRow("Chinese names") << QList<AdapterFacts>{Wireless("WLAN"), Wired("以太网")} << 1;
        QTest::newRow("English names") << QList<AdapterFacts>{Wireless("Wi-Fi"), Wired("Ethernet")} << 1;
        QTest::newRow("eth0") << QList<AdapterFacts>{Wireless("wlan0"), Wired("eth0")} << 1;
        // docker0 is also Ethernet but down, so the choice passes over it and the wireless one to
        // index 2.
        QTest::newRow("enp3s0 after an idle bridge")
            << QList<AdapterFacts>{Wired("docker0", false), Wireless("wlp2s0"), Wired("enp3s0")} << 2;
        QTest::newRow("two wired, system order") << QList<AdapterFacts>{Wired("eth0"), Wired("eth1")} << 0;
        // Both are wired and up; the first lacks IPv4, so index 1 wins.
        QTest::newRow("numbered Chinese name")
            << QList<AdapterFacts>{Wired("以太网", true, false), Wired("以太网 2")} << 1;
        // All three have the same type and flags, so only the names can tell the virtual ones
        // apart.
        QTest::newRow("virtual machine's adapter first")
            << QList<AdapterFacts>{Wired("vEthernet (WSL)"), Wired("VMware Network Adapter VMnet8"), Wired("Ethernet")}
            << 2;
        QTest::newRow("cable out, Wi-Fi up")
            << QList<AdapterFacts>{Wired("以太网", false, false), Wireless("WLAN")} << 1;
        QTest::newRow("no Ethernet, tunnel first")
            << QList<AdapterFacts>{Other("tun0", QNetworkInterface::Virtual), Other("ppp0", QNetworkInterface::Ppp),
                                   Wireless("Wi-Fi")}
            << 2;
        // With no usable adapter the type still decides: wired at index 1 before wireless at 0.
        QTest::newRow("nothing up keeps the wired one")
            << QList<AdapterFacts>{Wireless("WLAN", false, false), Wired("Ethernet", false, false)} << 1;
        // A tunnel is a last resort, still better than no selection.
        QTest::newRow("only a tunnel") << QList<AdapterFacts>{Other("tun0", QNetworkInterface::Virtual)} << 0;
        QTest::newRow("none") << QList<AdapterFacts>{} << -1;
    }
    void picksByType() {
        QFETCH(QList<AdapterFacts>, adapters);
        QFETCH(int, expected);
        QCOMPARE(PreferredScanAdapter(adapters), expected);
    }
};

QTEST_GUILESS_MAIN(TestAdapterChoice)
#include "tst_adapterchoice.moc"
