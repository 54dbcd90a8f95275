/*
 * Feeds the panel made-up adapters, routes and tunnel states and reads back its labels, lists and
 * warning signals, so no tunnel or server is needed. Tests name the box first, then give its
 * networks and status, in the order a connect supplies them. Time is passed in with each status,
 * which makes the durations exact. Only the reachability check touches the network, against a
 * listener the test opens on loopback.
 */
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "userconsole/RemoteNetPanel.h"
#include "WidgetTestMain.h"

namespace {
Tunnel::AdapterNet Adapter(const char* label, const char* address, int prefix) {
    Tunnel::AdapterNet a;
    a.adapter = label;
    Tunnel::ParseIp(address, a.address);
    a.net = Tunnel::MakeNet(a.address, prefix);
    return a;
}

// Each route is marked as pushed, which the panel shows as "（服务器推送）" after the net.
Tunnel::TunnelNets Nets(std::initializer_list<const char*> routes) {
    Tunnel::TunnelNets nets;
    for (const char* r : routes) {
        Tunnel::RemoteNet remote;
        Tunnel::ParseNet(r, remote.net);
        remote.pushed = true;
        nets.routes.push_back(remote);
    }
    nets.local4 = "10.8.0.6";
    return nets;
}

// Connected at 1000 ms, so a status given at 61000 ms shows 00:01:00. The byte counts fall on both
// sides of 1024: 2048 shows as 2.0 KB and 512 as 512 B.
Tunnel::Status Up() {
    Tunnel::Status s;
    s.phase = Tunnel::Phase::Connected;
    s.localIp = "10.8.0.6";
    s.connectedAtMs = 1000;
    s.bytesIn = 2048;
    s.bytesOut = 512;
    return s;
}

QStringList Lines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}
}  // namespace

// The panel of the connected box: shown only with a tunnel, clashes marked, the warning once per connect, and
// the reachability check with its history per box.
class TestRemoteNetPanel : public QObject {
    Q_OBJECT

private slots:
    void showsTheTunnelAndWarnsOncePerConnect() {
        QWidget page;
        // Created on the heap because the page is its parent and deletes it.
        RemoteNetPanel& panel = *new RemoteNetPanel(&page);
        // Replaces the machine's own adapters, so the clash is the same wherever the test runs.
        panel.SetAdapterSource([] { return std::vector<Tunnel::AdapterNet>{Adapter("以太网", "192.168.1.20", 24)}; });
        QSignalSpy warnings(&panel, &RemoteNetPanel::ClashWarning);
        page.show();
        QVERIFY(!panel.isVisible());  // no tunnel yet

        panel.SetBox("TB1001", "127.0.0.1:11940");
        // The first net equals the adapter's and clashes, the second does not. The clash is
        // already known here, but the warning waits until the tunnel is connected.
        panel.SetNets(Nets({"192.168.1.0/24", "192.168.50.0/24"}));
        QCOMPARE(warnings.size(), 0);  // not up yet
        panel.SetStatus(Up(), 61000);
        QVERIFY(panel.isVisible());
        QStringList labels;
        for (const QLabel* l : panel.findChildren<QLabel*>()) labels << l->text();
        QVERIFY(labels.contains("10.8.0.6"));
        QVERIFY(labels.contains("127.0.0.1:11940"));
        QVERIFY(labels.contains("00:01:00"));
        QVERIFY(labels.contains("收 2.0 KB / 发 512 B"));
        QCOMPARE(Lines(panel.NetList()),
                 QStringList({"192.168.1.0/24（服务器推送） · 与本机网卡 以太网 的网络 192.168.1.0/24 重叠",
                              "192.168.50.0/24（服务器推送）"}));
        QCOMPARE(panel.HostBox()->currentText(), QStringLiteral("192.168.1.1"));

        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(),
                 QStringLiteral(
                     "本机网卡 以太网 的网络 192.168.1.0/24 与设备网络 192.168.1.0/24 重叠，访问该网段可能不走隧道"));
        // Still the same connect: a reconnect and new counts warn no more.
        Tunnel::Status again = Up();
        again.phase = Tunnel::Phase::Reconnecting;
        panel.SetStatus(again, 62000);
        QVERIFY(panel.isVisible());
        panel.SetStatus(Up(), 63000);
        QCOMPARE(warnings.size(), 1);

        Tunnel::Status stopped;
        panel.SetStatus(stopped, 64000);
        QVERIFY(!panel.isVisible());
        // The next connect warns again.
        panel.SetBox("TB1001", "127.0.0.1:11940");
        // The networks are not given again, yet a second warning is expected: the panel has to
        // keep them across the stop and the repeated SetBox.
        panel.SetStatus(Up(), 65000);
        QCOMPARE(warnings.size(), 2);
    }

    void fullTunnelAndNoClash() {
        RemoteNetPanel panel;
        panel.SetAdapterSource([] { return std::vector<Tunnel::AdapterNet>{Adapter("以太网", "192.168.1.20", 24)}; });
        QSignalSpy warnings(&panel, &RemoteNetPanel::ClashWarning);
        panel.SetBox("TB1001", "127.0.0.1:11940");
        panel.SetNets(Nets({"192.168.50.0/24"}));
        panel.SetStatus(Up(), 2000);
        QCOMPARE(warnings.size(), 0);

        // No routes at all, only the flag: the list then holds one line for all IPv4 traffic, and
        // the warning needs no overlapping adapter.
        Tunnel::TunnelNets full = Nets({});
        full.fullTunnel4 = true;
        panel.SetBox("TB1002", "127.0.0.1:11940");
        panel.SetNets(full);
        QCOMPARE(Lines(panel.NetList()), QStringList{"全部 IPv4 流量经隧道发往设备"});
        // The previous box's status is still connected, so a stop and a new connect follow.
        // Together with the change of box they may give one warning in total.
        panel.SetStatus(Tunnel::Status(), 3000);
        panel.SetStatus(Up(), 4000);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(),
                 QStringLiteral("该设备的隧道接管全部流量：本机的网络访问都将发往设备"));
    }

    void checksAndKeepsHistoryPerBox() {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which is typed into the panel below.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        RemoteNetPanel panel;
        panel.SetAdapterSource([] { return std::vector<Tunnel::AdapterNet>(); });
        panel.SetBox("TB1001", "127.0.0.1:11940");
        panel.SetNets(Nets({"127.0.0.0/8"}));
        QCOMPARE(panel.HostBox()->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(panel.PortBox()->currentText(), QStringLiteral("502 Modbus/TCP"));
        panel.PortBox()->setEditText(QString::number(server.serverPort()));

        QTest::mouseClick(panel.CheckButton(), Qt::LeftButton);
        // The button is disabled while a check runs; its return is the sign that the result is in
        // the history.
        QVERIFY(!panel.CheckButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(panel.CheckButton()->isEnabled(), 30000);
        QCOMPARE(panel.HistoryList()->count(), 1);
        // The expected text stops at the bracket, because what follows it is not fixed.
        QVERIFY2(panel.HistoryList()->item(0)->text().contains(
                     QStringLiteral("127.0.0.1:%1  可达 (").arg(server.serverPort())),
                 qPrintable(panel.HistoryList()->item(0)->text()));

        // Another box has its own history; coming back shows the first one's again.
        panel.SetBox("TB1002", "127.0.0.1:11940");
        QCOMPARE(panel.HistoryList()->count(), 0);
        panel.SetBox("TB1001", "127.0.0.1:11940");
        QCOMPARE(panel.HistoryList()->count(), 1);

        // A port that is no number starts nothing.
        panel.PortBox()->setEditText("Modbus");
        QTest::mouseClick(panel.CheckButton(), Qt::LeftButton);
        // Still enabled right after the click, unlike during the check above, so no check was
        // started.
        QVERIFY(panel.CheckButton()->isEnabled());
    }
};

TARVO_WIDGET_TEST_MAIN(TestRemoteNetPanel)
#include "tst_remotenetpanel.moc"
