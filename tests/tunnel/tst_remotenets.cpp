/*
 * Follows a tunnel's remote networks from text to reported clashes. NetsReader collects them from
 * a configuration and from the push replies that ManagementParser extracts from management lines;
 * FindClashes then holds them against the adapters' networks and against one another. Small
 * helpers turn the results into strings, so a whole outcome compares at once and its order counts.
 * The tests work on fixed text, except the last, which asks the platform for its real adapters.
 */
#include <QTest>

#include "platform/native/Adapters.h"
#include "tunnel/IpNet.h"
#include "tunnel/ManagementParser.h"
#include "tunnel/RemoteNets.h"

using namespace Tunnel;

namespace {
QString Text(const IpNet& net) {
    return QString::fromStdString(ToString(net));
}

// Keeps the reader's order and marks a pushed route with "+", so a row checks where a route came
// from as well.
QStringList Routes(const TunnelNets& nets) {
    QStringList out;
    for (const RemoteNet& r : nets.routes) out << Text(r.net) + (r.pushed ? "+" : "");
    return out;
}

AdapterNet Adapter(const char* label, const char* cidr) {
    AdapterNet a;
    a.adapter = label;
    const std::string text = cidr;
    ParseIp(text.substr(0, text.find('/')), a.address);
    ParseNet(text, a.net);
    return a;
}

// Writes a clash as "remote ~ adapter network" or "route ~ route". A full tunnel has no such pair,
// so only its address family is named.
QStringList Describe(const std::vector<Clash>& clashes) {
    QStringList out;
    for (const Clash& c : clashes) {
        switch (c.kind) {
            case Clash::Kind::FullTunnel:
                out << (c.v6 ? "full6" : "full4");
                break;
            case Clash::Kind::Adapter:
                out << Text(c.remote) + " ~ " + QString::fromStdString(c.adapter) + " " + Text(c.other);
                break;
            case Clash::Kind::Route:
                out << Text(c.remote) + " ~ " + Text(c.other);
                break;
        }
    }
    return out;
}

// The push reply as the program (2.6, --verb 3) logs it on its management interface.
const char kPushLine[] =
    ">LOG:1797406562,,PUSH: Received control message: 'PUSH_REPLY,route 192.168.50.0 255.255.255.0,route "
    "10.20.0.0 255.255.0.0,route-ipv6 fd00:50::/64,topology subnet,route-gateway 10.8.0.1,ifconfig 10.8.0.6 "
    "255.255.255.0,peer-id 1,cipher AES-256-GCM,protocol-flags cc-exit tls-ekm dyn-tls-crypt,tun-mtu 1500'";
}  // namespace

// Routes from the configuration and the push reply, their networks and clashes, on recorded lines.
class TestRemoteNets : public QObject {
    Q_OBJECT

private slots:
    // The expected text is the network in its normal form: host bits cleared, and /32 or /128
    // added when no prefix was given.
    void addresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("net");  // empty: refused
        QTest::newRow("host") << "10.8.0.6"
                              << "10.8.0.6/32";
        QTest::newRow("host bits cleared") << "192.168.1.77/24"
                                           << "192.168.1.0/24";
        QTest::newRow("v4 /0") << "8.8.8.8/0"
                               << "0.0.0.0/0";
        // A /12 ends inside the second number: 16 keeps its upper four bits and stays 16, and
        // everything after it becomes 0.
        QTest::newRow("v4 odd prefix") << "172.16.255.1/12"
                                       << "172.16.0.0/12";
        QTest::newRow("v6 net") << "fd00:50::1/64"
                                << "fd00:50::/64";
        QTest::newRow("v6 /0") << "::/0"
                               << "::/0";
        // Two runs of zeros are equally long; the first is the one shortened to "::".
        QTest::newRow("v6 full form") << "2001:db8:0:0:1:0:0:1"
                                      << "2001:db8::1:0:0:1/128";
        // The dotted tail is read as two groups, 0x0102 and 0x0304, and is written back as
        // 102:304.
        QTest::newRow("v6 v4 tail") << "::ffff:1.2.3.4"
                                    << "::ffff:102:304/128";
        // A /60 leaves 12 bits of the fourth group, so 12ff becomes 12f0.
        QTest::newRow("v6 nibble prefix") << "2001:db8:abcd:12ff::/60"
                                          << "2001:db8:abcd:12f0::/60";
        // Covers numbers out of range or too long, too few or too many parts, a doubled "::",
        // stray colons, prefixes past 32 or 128 or missing, host names, empty text, a trailing
        // space and a scope suffix.
        for (const char* bad : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "01234.1.1.1", "1::2::3",
                                ":1::", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:", "fd00::/129", "10.0.0.0/33", "10.0.0.0/",
                                "vpn.example.com", "", "1.2.3.4 ", "fe80::1%eth0"})
            QTest::newRow(qPrintable(QStringLiteral("bad %1").arg(bad))) << bad << "";
    }
    void addresses() {
        QFETCH(QString, text);
        QFETCH(QString, net);
        IpNet parsed;
        const bool ok = ParseNet(text.toStdString(), parsed);
        // An empty expectation means the text must be refused, in which case the parsed value is
        // not looked at.
        QCOMPARE(ok, !net.isEmpty());
        if (ok) QCOMPARE(Text(parsed), net);
    }

    void masksAndOverlaps() {
        int prefix = -1;
        QVERIFY(MaskPrefix("255.255.255.0", prefix) && prefix == 24);
        QVERIFY(MaskPrefix("0.0.0.0", prefix) && prefix == 0);
        QVERIFY(MaskPrefix("255.255.255.255", prefix) && prefix == 32);
        // Eight bits from 255 and seven from 254 make 15.
        QVERIFY(MaskPrefix("255.254.0.0", prefix) && prefix == 15);
        // The ones in a mask must run without a gap, and an IPv6 address is no mask even where its
        // ones do.
        QVERIFY(!MaskPrefix("255.0.255.0", prefix));
        QVERIFY(!MaskPrefix("ffff::", prefix));

        const auto net = [](const char* t) {
            IpNet n;
            ParseNet(t, n);
            return n;
        };
        QVERIFY(Overlaps(net("10.0.0.0/8"), net("10.1.2.0/24")));  // nested, either order
        QVERIFY(Overlaps(net("10.1.2.0/24"), net("10.0.0.0/8")));
        QVERIFY(Overlaps(net("10.1.2.3"), net("10.1.2.0/24")));      // host route inside
        QVERIFY(!Overlaps(net("10.1.2.0/24"), net("10.1.3.0/24")));  // neighbours
        QVERIFY(!Overlaps(net("10.0.0.0/8"), net("::/0")));          // families never overlap
        QVERIFY(!Overlaps(net("::a00:0/104"), net("10.0.0.0/8")));
        QVERIFY(Overlaps(net("fd00::/8"), net("fd00:50::/64")));
        QVERIFY(!Overlaps(net("fd00:50::/64"), net("fd00:51::/64")));
    }

    void reading_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArrayList>("log");  // management lines, as they come
        QTest::addColumn<QStringList>("routes");  // "+": pushed
        QTest::addColumn<QString>("local");       // local4 / local6
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("full");  // "4", "6", "46" or ""

        const QByteArray none;
        // A leading "--" is accepted, a route without a mask is a single host, and a gateway and
        // metric after the mask are dropped. Lines inside the <ca> block and behind "#" must not
        // count, even though they look like routes.
        QTest::newRow("configuration only")
            << QByteArray(
                   "client\ndev tun\nifconfig 10.8.0.6 10.8.0.5\nroute 172.16.5.0 255.255.255.0\n"
                   "--route 172.16.9.9\nroute 172.16.7.0 255.255.255.0 10.8.0.5 10\nroute-ipv6 fd00:1::/48\n"
                   "<ca>\nroute 1.1.1.0 255.255.255.0\n</ca>\n# route 9.9.9.0 255.255.255.0\n"
                   "route-gateway 10.8.0.5\n")
            << QByteArrayList() << QStringList{"172.16.5.0/24", "172.16.9.9/32", "172.16.7.0/24", "fd00:1::/48"}
            << "10.8.0.6/"
            << "10.8.0.5"
            << "";
        // Configured routes come first and pushed ones follow in the order of the reply; the other
        // log line adds nothing.
        QTest::newRow("push reply as logged")
            << QByteArray("client\nroute 172.16.5.0 255.255.255.0\n")
            << QByteArrayList{">LOG:1797406562,,OPTIONS IMPORT: route options modified", kPushLine}
            << QStringList{"172.16.5.0/24", "192.168.50.0/24+", "10.20.0.0/16+", "fd00:50::/64+"} << "10.8.0.6/"
            << "10.8.0.1"
            << "";
        // The pushed copy of a configured route adds no second entry and no "+". A host name, a
        // keyword and a mask with a gap are skipped without spoiling the rest of the reply, and
        // the IPv6 address is kept without its /64.
        QTest::newRow("pushed route already configured, names and keywords left out")
            << QByteArray("route 192.168.50.0 255.255.255.0\n")
            << QByteArrayList{">LOG:1,,PUSH: Received control message: 'PUSH_REPLY,route 192.168.50.0 "
                              "255.255.255.0,route box.example 255.255.255.0,route vpn_gateway,route 10.0.0.0 "
                              "255.0.255.0,ifconfig-ipv6 fd00:8::1000/64 fd00:8::1'"}
            << QStringList{"192.168.50.0/24"} << "/fd00:8::1000" << "" << "";
        // redirect-gateway means IPv4 unless told otherwise, and "ipv6" adds the second family.
        // 2000::/3 is wide but not /0, so it remains an ordinary route.
        QTest::newRow("redirect-gateway pushed, v6 too")
            << none
            << QByteArrayList{">LOG:1,,PUSH: Received control message: 'PUSH_REPLY,redirect-gateway def1 ipv6 "
                              "bypass-dhcp,route-ipv6 2000::/3,ifconfig 10.8.0.10 255.255.255.0'"}
            << QStringList{"2000::/3+"} << "10.8.0.10/" << "" << "46";
        // "!ipv4" takes away the family that redirect-gateway would cover by itself.
        QTest::newRow("redirect-gateway !ipv4 in the configuration")
            << QByteArray("redirect-gateway ipv6 !ipv4\n") << QByteArrayList() << QStringList() << "/"
            << ""
            << "6";
        // A /0 route sets the full tunnel flag of its family and does not appear among the routes.
        QTest::newRow("route to /0 is a full tunnel")
            << QByteArray("route 0.0.0.0 0.0.0.0\nroute-ipv6 ::/0\n") << QByteArrayList() << QStringList() << "/"
            << ""
            << "46";
        QTest::newRow("route-nopull keeps the pushed routes out, not the address")
            << QByteArray("route-nopull\nroute 172.16.5.0 255.255.255.0\n")
            << QByteArrayList{kPushLine,
                              ">LOG:1,,PUSH: Received control message: 'PUSH_REPLY,redirect-gateway "
                              "def1,ifconfig 10.8.0.7 255.255.255.0'"}
            << QStringList{"172.16.5.0/24"} << "10.8.0.7/"
            << ""
            << "";
        // "push-continuation 2" announces another part, so 10.2 joins 10.1, and "1" closes that
        // reply. The next reply therefore starts afresh: 10.3 drops both earlier routes, and 10.4
        // joins it as its second part.
        QTest::newRow("a reply split in two, then a reconnect replaces it")
            << none
            << QByteArrayList{">LOG:1,,PUSH: Received control message: 'PUSH_REPLY,route 10.1.0.0 255.255.0.0,"
                              "push-continuation 2'",
                              ">LOG:1,,PUSH: Received control message: 'PUSH_REPLY,route 10.2.0.0 255.255.0.0,"
                              "push-continuation 1'",
                              ">LOG:2,,PUSH: Received control message: 'PUSH_REPLY,route 10.3.0.0 255.255.0.0,"
                              "push-continuation 2'",
                              ">LOG:2,,PUSH: Received control message: 'PUSH_REPLY,route 10.4.0.0 255.255.0.0'"}
            << QStringList{"10.3.0.0/16+", "10.4.0.0/16+"} << "/" << "" << "";

        // A reply longer than any other line the program logs is still read whole.
        QByteArray longReply = ">LOG:1,,PUSH: Received control message: 'PUSH_REPLY";
        QStringList many;
        // The 60 routes alone come to 1670 bytes on one line.
        for (int i = 0; i < 60; ++i) {
            longReply += ",route 10." + QByteArray::number(i) + ".0.0 255.255.0.0";
            many << QStringLiteral("10.%1.0.0/16+").arg(i);
        }
        longReply += ",ifconfig 10.8.0.6 255.255.255.0'";
        QTest::newRow("long reply") << none << QByteArrayList{longReply} << many << "10.8.0.6/"
                                    << ""
                                    << "";
    }
    void reading() {
        QFETCH(QByteArray, config);
        QFETCH(QByteArrayList, log);
        QFETCH(QStringList, routes);
        QFETCH(QString, local);
        QFETCH(QString, gateway);
        QFETCH(QString, full);

        // The configuration goes in first: its routes head the list, and a route-nopull in it has
        // to be known before a reply is read. Reader and parser then serve the whole row, because
        // a split reply spans several lines.
        NetsReader reader;
        reader.ReadConfig(config.toStdString());
        ManagementParser parser;
        for (const QByteArray& line : log) {
            // The rows leave out the line ending, which the parser needs to know that a line is
            // complete.
            const QByteArray wire = line + "\r\n";
            for (const MgmtEvent& e : parser.Feed(wire.constData(), std::size_t(wire.size())))
                if (e.kind == MgmtEvent::Kind::Log) reader.ReadLog(e.text);
        }
        const TunnelNets nets = reader.Nets();
        QCOMPARE(Routes(nets), routes);
        QCOMPARE(QString::fromStdString(nets.local4 + "/" + nets.local6), local);
        QCOMPARE(QString::fromStdString(nets.routeGateway), gateway);
        QCOMPARE(QString(nets.fullTunnel4 ? "4" : "") + (nets.fullTunnel6 ? "6" : ""), full);
    }

    // The adapters these rows are measured against are the fixed list in clashes(); a change there
    // changes the expected texts here.
    void clashes_data() {
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QStringList>("clashes");

        QTest::newRow("no overlap") << QStringList{"192.168.50.0/24", "fd00:50::/64"} << "" << QStringList();
        QTest::newRow("same network as the LAN")
            << QStringList{"192.168.1.0/24"} << "" << QStringList{"192.168.1.0/24 ~ 以太网 192.168.1.0/24"};
        QTest::newRow("remote nested in the LAN, and the LAN nested in a remote")
            << QStringList{"10.1.2.0/24", "172.16.0.0/12"} << ""
            << QStringList{"10.1.2.0/24 ~ WLAN 10.0.0.0/8", "172.16.0.0/12 ~ 以太网 2 172.20.1.0/24"};
        // The clash names the adapter's network, not the single address that was hit.
        QTest::newRow("host route onto the PC's own address")
            << QStringList{"192.168.1.20/32"} << "" << QStringList{"192.168.1.20/32 ~ 以太网 192.168.1.0/24"};
        QTest::newRow("IPv6") << QStringList{"fd00:1::/64", "fe80::/10"} << ""
                              << QStringList{"fd00:1::/64 ~ 以太网 fd00:1::/64", "fe80::/10 ~ 以太网 fe80::/64"};
        QTest::newRow("the tunnel's own adapter is left out")
            << QStringList{"100.64.0.0/24", "100.65.0.0/16"} << "" << QStringList();
        QTest::newRow("routes overlapping each other") << QStringList{"172.30.0.0/16", "172.30.5.0/24", "172.31.0.0/16"}
                                                       << "" << QStringList{"172.30.0.0/16 ~ 172.30.5.0/24"};
        // One entry per family, with no list of the adapters a /0 would overlap.
        QTest::newRow("full tunnel is its own kind") << QStringList() << "46" << QStringList{"full4", "full6"};
    }
    void clashes() {
        QFETCH(QStringList, routes);
        QFETCH(QString, full);
        QFETCH(QStringList, clashes);

        TunnelNets nets;
        for (const QString& r : routes) {
            RemoteNet remote;
            QVERIFY(ParseNet(r.toStdString(), remote.net));
            nets.routes.push_back(remote);
        }
        // Ties the tunnel to the tun0 entry below that carries the same address.
        nets.local4 = "100.64.0.6";
        nets.fullTunnel4 = full.contains('4');
        nets.fullTunnel6 = full.contains('6');
        const std::vector<AdapterNet> adapters{Adapter("以太网", "192.168.1.20/24"), Adapter("以太网", "fd00:1::20/64"),
                                               Adapter("以太网", "fe80::1234/64"),   Adapter("WLAN", "10.0.0.5/8"),
                                               Adapter("以太网 2", "172.20.1.9/24"), Adapter("tun0", "100.64.0.6/24"),
                                               Adapter("tun0", "100.65.0.1/16"),     Adapter("lo", "127.0.0.1/8")};
        QCOMPARE(Describe(FindClashes(nets, adapters)), clashes);
    }

    // The platform's adapter list carries the addresses the clash check needs.
    void adaptersFromThePlatform() {
        // Real adapters differ from machine to machine, so only general rules are checked: there
        // is at least one entry, it has a name, and its address lies inside its own network.
        const std::vector<AdapterNet> nets = AdapterNets(ListAdapters());
        QVERIFY(!nets.empty());
        for (const AdapterNet& a : nets) {
            QVERIFY(!a.adapter.empty());
            QVERIFY(Contains(a.net, a.address));
        }
#ifndef Q_OS_WIN
        // Loopback is the one address that can be named in advance; its /8 shows that the prefix
        // is read along with the address.
        const bool loopback = std::any_of(nets.begin(), nets.end(), [](const AdapterNet& a) {
            return ToString(a.address) == "127.0.0.1" && a.net.prefix == 8;
        });
        QVERIFY(loopback);
#endif
    }
};

// Nothing here needs an event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestRemoteNets)
#include "tst_remotenets.moc"
