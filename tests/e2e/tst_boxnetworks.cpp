#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "OpenVpnLab.h"
#include "UserPageFixture.h"
#include "WidgetTestMain.h"
#include "platform/native/Adapters.h"
#include "userconsole/RemoteNetPanel.h"
#include "widgets/ErrMsgBox.h"

// Calls `shown` with every widget the application shows, as it is shown.
class ShowSeen : public QObject {
public:
    explicit ShowSeen(std::function<void(QWidget*)> shown) : m_shown(std::move(shown)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) m_shown(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_shown;
};

// The connected box's networks as the real tunnel program learns them from a real server's push reply, on the
// user page: one pushed network overlaps an adapter the test adds to the PC's list.
class TestBoxNetworks : public QObject {
    Q_OBJECT

    OpenVpnLab m_vpn;
    UserPageTest::Peer m_peer;
    QTemporaryDir m_work;

private slots:
    void initTestCase() {
        const QString missing = OpenVpnLab::Missing();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        m_vpn.SetPushed({"route 192.168.77.0 255.255.255.0", "route 10.20.0.0 255.255.0.0", "route-ipv6 fd00:50::/64"});
        QVERIFY2(m_vpn.Start(), qPrintable(m_vpn.Error()));
        QVERIFY(m_work.isValid());
        const QStringList options = m_vpn.WriteServerOptions(m_work.filePath(QStringLiteral("client.ovpn")));
        QVERIFY(!options.isEmpty());
        QVERIFY(m_peer.server.Start(options + QStringList{"--box-timeout", "3600"}));
        m_peer.admin = m_peer.server.AdminToken();
        QVERIFY(m_peer.AddUserWithBoxes("netuser", 0, {"BNET"}));

        // The tunnel folder: the system's OpenVPN program under the name the client starts.
        QVERIFY(QDir::setCurrent(m_work.path()));
        const QString dir = Platform::GetVpnDir();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("config")));
        QVERIFY(QFile::link(OpenVpnLab::OpenVpnProgram(), dir + Platform::TunnelProgramName()));
    }

    void panelShowsThePushedNetworksAndWarns() {
        UserPageTest::BoxRecorder boxes;
        UserPageTest::Session session(m_peer);
        QVERIFY(session.SignIn("netuser"));
        QVERIFY(session.OpenWithRows(0, 1));
        RemoteNetPanel* panel = session.page->NetPanel();
        QVERIFY(!panel->isVisible());
        panel->SetAdapterSource([] {
            std::vector<Tunnel::AdapterNet> nets = Tunnel::AdapterNets(ListAdapters());
            Tunnel::AdapterNet lab;
            lab.adapter = "测试网卡";
            Tunnel::ParseIp("192.168.77.5", lab.address);
            lab.net = Tunnel::MakeNet(lab.address, 24);
            nets.push_back(lab);
            return nets;
        });

        // The warning opens once the connected status is on screen: its event loop would hold the paint back.
        auto* status = session.page->findChild<QLabel*>(QStringLiteral("tunnelStatusLabel"));
        QVERIFY(status);
        UserPageTest::PaintSeen upPainted(status,
                                          [status] { return status->text().startsWith(QStringLiteral("隧道已建立")); });
        bool upOnScreenAtWarning = false;
        ShowSeen warningShown([&](QWidget* shown) {
            auto* box = qobject_cast<ErrMsgBox*>(shown);
            if (box && box->Title() == QStringLiteral("网络冲突")) upOnScreenAtWarning = upPainted.seen;
        });

        session.Select("BNET");
        QPushButton* connectBtn = session.Button("connectDeviceBtn");
        QTRY_VERIFY_WITH_TIMEOUT(connectBtn->isEnabled(), UserPageTest::kLong);
        connectBtn->click();
        QTRY_VERIFY2_WITH_TIMEOUT(OpenVpnLab::TunnelUp(session.link), qPrintable(m_vpn.ServerLog()), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), UserPageTest::kLong);

        QStringList nets;
        for (int i = 0; i < panel->NetList()->count(); ++i) nets << panel->NetList()->item(i)->text();
        QCOMPARE(nets, QStringList({"172.16.5.0/24",
                                    "192.168.77.0/24（服务器推送） · 与本机网卡 测试网卡 的网络 192.168.77.0/24 重叠",
                                    "10.20.0.0/16（服务器推送）", "fd00:50::/64（服务器推送）"}));
        QStringList labels;
        for (const QLabel* label : panel->findChildren<QLabel*>()) labels << label->text();
        QVERIFY2(labels.contains(QStringLiteral("127.0.0.1:%1").arg(m_vpn.Port())), qPrintable(labels.join('|')));
        QVERIFY2(labels.filter(QRegularExpression("^10\\.8\\.0\\.\\d+$")).size() == 1, qPrintable(labels.join('|')));

        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(QStringLiteral("网络冲突")), 1, UserPageTest::kLong);
        QCOMPARE(
            boxes.LastText(QStringLiteral("网络冲突")),
            QStringLiteral(
                "本机网卡 测试网卡 的网络 192.168.77.0/24 与设备网络 192.168.77.0/24 重叠，访问该网段可能不走隧道"));
        QVERIFY(upOnScreenAtWarning);
        if (!qEnvironmentVariableIsEmpty("TARVO_SHOTS"))
            session.page->grab().save(qEnvironmentVariable("TARVO_SHOTS") + QStringLiteral("/boxnetworks.png"));

        // Disconnected: the panel goes, and only one warning came for the connect.
        QTRY_VERIFY_WITH_TIMEOUT(connectBtn->isEnabled(), UserPageTest::kLong);
        connectBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 60000);
        QCOMPARE(boxes.Count(QStringLiteral("网络冲突")), 1);
    }
};

TARVO_WIDGET_TEST_MAIN(TestBoxNetworks)
#include "tst_boxnetworks.moc"
