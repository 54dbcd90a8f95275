#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <memory>

#include "MgmtServerProcess.h"
#include "OpenVpnLab.h"
#include "TestSupport.h"
#include "boxlink/BoxLink.h"
#include "platform/AppSettings.h"
#include "platform/VpnDir.h"
#include "server/ServerClient.h"
#include "tunnel/Tunnel.h"
#include "tunnel/TunnelWatch.h"

// The client watching the real OpenVPN program it started: states, address and byte counts through the
// program's management interface, and every way the tunnel fails reported with the program's reason.
class TestTunnelWatch : public QObject {
    Q_OBJECT

    // Short, so that the time-out cases take seconds; the cases that must be reported "at once" give
    // themselves a longer time-out and require the report well before it.
    static constexpr int kTimeoutSeconds = 15;
    static constexpr int kLongTimeoutSeconds = 60;

    OpenVpnLab m_vpn;
    MgmtServerProcess m_server;
    QTemporaryDir m_work;
    int m_users = 0;
    QByteArray m_admin;

    // A client with the link that connects its boxes.
    struct Linked {
        ServerClient client;
        BoxLink link{&client};
    };

    // A user with one reported box on `server`, signed in; null when that failed.
    std::unique_ptr<Linked> SignIn(MgmtServerProcess& server, QByteArray admin = QByteArray()) {
        if (admin.isEmpty()) admin = server.AdminToken();
        const QByteArray user = "w" + QByteArray::number(++m_users), box = "WB" + QByteArray::number(m_users);
        if (!server.AddUser(admin, user, "pw-" + user, 0) || !server.AddBox(admin, box) ||
            !server.Associate(admin, user, {box}) || !server.Report(box).Succeeded())
            return nullptr;
        auto linked = std::make_unique<Linked>();
        ServerClient* client = &linked->client;
        QSignalSpy login(client, &ServerClient::LoginSignal);
        stLoginData data;
        data.strServer = QStringLiteral("127.0.0.1:%1").arg(server.Port());
        data.strUsrName = QString::fromLatin1(user);
        data.strUsrPasswd = QStringLiteral("pw-") + data.strUsrName;
        data.strVersion = QString::fromLatin1(kClientProtocolVersion);
        data.strVpnDir = Platform::GetVpnDir();
        client->Login(data);
        if (!login.wait(30000) || !login.first().at(0).toBool()) return nullptr;
        m_box.strSN = QString::fromLatin1(box);
        return linked;
    }

    bool Connect(BoxLink& link) {
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        link.Connect(m_box);
        return connected.wait(30000) && connected.first().at(0).toBool();
    }

    static Tunnel::Phase Phase(BoxLink& link) { return link.Watch()->Current().phase; }

    // Connects to the box and waits until the tunnel is up; false, with what the client and the OpenVPN server
    // last said in the log, when it does not come up.
    bool ConnectAndWaitUp(BoxLink& link) {
        if (!Connect(link) || Phase(link) == Tunnel::Phase::Stopped) return false;
        if (QTest::qWaitFor([&] { return Phase(link) == Tunnel::Phase::Connected; }, 60000)) return true;
        qWarning("tunnel not up: %s | %s", qPrintable(link.Watch()->StatusText()),
                 qPrintable(m_vpn.ServerLog().right(3000)));
        return false;
    }

    static void SetTimeout(int seconds) {
        Platform::OpenSettings()->setValue(QStringLiteral("tunnelTimeout"), seconds);
    }

    static quint16 FreeUdpPort() {
        QUdpSocket probe;
        return probe.bind(QHostAddress(QHostAddress::LocalHost), 0) ? probe.localPort() : 0;
    }

    stBoxData m_box;

private slots:
    void initTestCase() {
        const QString missing = OpenVpnLab::Missing();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        m_vpn.SetKeepAlive(true);
        QVERIFY2(m_vpn.Start(), qPrintable(m_vpn.Error()));
        QVERIFY(m_work.isValid());
        const QStringList vpnOptions = m_vpn.WriteServerOptions(m_work.filePath(QStringLiteral("client.ovpn")));
        QVERIFY(!vpnOptions.isEmpty());
        QVERIFY(m_server.Start(vpnOptions + QStringList{"--box-timeout", "3600", "--session-timeout", "3600"}));
        m_admin = m_server.AdminToken();
        QVERIFY(QDir::setCurrent(m_work.path()));
        const QString dir = Platform::GetVpnDir();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("config")));
        QVERIFY(QFile::link(OpenVpnLab::OpenVpnProgram(), dir + Platform::TunnelProgramName()));
    }

    void init() { QVERIFY2(m_vpn.Restart(), qPrintable(m_vpn.Error())); }

    void connectedWithAddressAndByteCounts() {
        SetTimeout(kTimeoutSeconds);
        auto client = SignIn(m_server, m_admin);
        QVERIFY(client);
        QSignalSpy errors(&client->link, &BoxLink::TunnelErrorSignal);
        QVERIFY(ConnectAndWaitUp(client->link));
        QCOMPARE(QString::fromStdString(client->link.Watch()->Current().localIp), QStringLiteral("10.8.0.6"));
        QTRY_VERIFY_WITH_TIMEOUT(
            client->link.Watch()->Current().bytesIn > 0 && client->link.Watch()->Current().bytesOut > 0, 30000);
        QVERIFY2(client->link.Watch()->StatusText().startsWith(QStringLiteral("隧道已建立 10.8.0.6 · 00:00:")),
                 qPrintable(client->link.Watch()->StatusText()));
        // Up for longer than the time-out: still up, no failure.
        QTest::qWait((kTimeoutSeconds + 1) * 1000);
        QCOMPARE(Phase(client->link), Tunnel::Phase::Connected);
        QCOMPARE(errors.count(), 0);

        // Ended by the user: no error, and the control socket is gone with it.
        const qint64 tunnel = client->link.TunnelProcess().ProcessId();
        QSignalSpy disconnected(&client->link, &BoxLink::DisconnectSignal);
        client->link.Disconnect(m_box);
        QVERIFY(disconnected.wait(30000));
        QCOMPARE(Phase(client->link), Tunnel::Phase::Stopped);
        QVERIFY(!TestSupport::IsAlive(tunnel));
        QTest::qWait(1500);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(client->link.Watch()->StatusText(), QString());
    }

    // The interface over a listener of ours, to which the program connects: a socket file in the private
    // folder, or a loopback port as on Windows. A stranger that connects first (this process) is refused and
    // does not keep the program out; once the program is in, nobody else can connect.
    void managementListenerTakesOnlyTheChild_data() {
        QTest::addColumn<bool>("tcp");
#ifndef Q_OS_WIN
        QTest::newRow("socket file") << false;
#endif
        QTest::newRow("loopback port") << true;
    }
    void managementListenerTakesOnlyTheChild() {
        QFETCH(bool, tcp);
        ChildProcess process;
        TunnelWatch watch(process);
        watch.SetTimeoutSeconds(kLongTimeoutSeconds);
        watch.SetTcpManagement(tcp);
        QTemporaryDir run;
        QVERIFY(run.isValid());
        const QStringList args = watch.Prepare(run.path());
        QCOMPARE(args.size(), 5);
        QCOMPARE(args.at(0), QStringLiteral("--management"));
        QCOMPARE(args.mid(3), (QStringList{"--management-client", "--management-hold"}));
        const QString where = args.at(1);
        const quint16 port = args.at(2).toUShort();
        if (tcp) {
            QCOMPARE(where, QStringLiteral("127.0.0.1"));
            QVERIFY(port != 0);
        } else {
            QCOMPARE(args.at(2), QStringLiteral("unix"));
            QVERIFY(where.startsWith(run.path()));
        }
        // A connection of ours: refused at once, let in and put out again, or let in and kept.
        enum Fate { Refused, PutOut, Kept };
        auto stranger = [&]() -> Fate {
            if (tcp) {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                if (!socket.waitForConnected(30000)) return Refused;
                return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 30000)
                           ? PutOut
                           : Kept;
            }
            QLocalSocket socket;
            socket.connectToServer(where);
            if (!socket.waitForConnected(30000)) return Refused;
            return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 30000) ? PutOut
                                                                                                            : Kept;
        };
        QCOMPARE(stranger(), PutOut);

        const QString conf = m_work.filePath(QStringLiteral("listener.ovpn"));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(m_vpn.ClientConfig().toUtf8()) > 0);
        file.close();
        QVERIFY(
            Tunnel::StartTunnel(process, Platform::GetVpnDir(), conf, QStringLiteral("127.0.0.1"), m_vpn.Port(), args));
        watch.Begin(true);
        QTRY_VERIFY_WITH_TIMEOUT(watch.Current().phase == Tunnel::Phase::Connected, 60000);
        QCOMPARE(QString::fromStdString(watch.Current().localIp), QStringLiteral("10.8.0.6"));

        // Nobody else gets in: not even let in to be put out.
        QCOMPARE(stranger(), Refused);
        watch.Stop();
        process.Stop();
    }

    void noServerFailsWithinTheTimeOut() {
        MgmtServerProcess server;
        const QStringList vpnOptions = m_vpn.WriteServerOptions(m_work.filePath(QStringLiteral("noserver.ovpn")));
        QVERIFY(server.Start({"--vpn-config", vpnOptions.at(1), "--vpn-server",
                              QStringLiteral("127.0.0.1:%1").arg(FreeUdpPort()), "--box-timeout", "3600"}));
        SetTimeout(kTimeoutSeconds);
        auto client = SignIn(server);
        QVERIFY(client);
        QSignalSpy errors(&client->link, &BoxLink::TunnelErrorSignal);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(Connect(client->link));
        QTRY_VERIFY_WITH_TIMEOUT(Phase(client->link) == Tunnel::Phase::Connecting, 30000);
        QVERIFY(errors.wait(60000));
        // Not before the time-out, and with the program's own words.
        QVERIFY2(clock.elapsed() >= kTimeoutSeconds * 1000 - 100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(errors.first().at(0).value<stBoxData>().strSN, m_box.strSN);
        const QString reason = errors.first().at(1).toString();
        QVERIFY2(reason.contains(QStringLiteral("Connection refused")), qPrintable(reason));
        QCOMPARE(Phase(client->link), Tunnel::Phase::Failed);
        QTRY_VERIFY_WITH_TIMEOUT(!client->link.TunnelProcess().IsRunning(), 30000);
    }

    void programKilledIsReportedAtOnce() {
        SetTimeout(kLongTimeoutSeconds);
        auto client = SignIn(m_server, m_admin);
        QVERIFY(client);
        QSignalSpy errors(&client->link, &BoxLink::TunnelErrorSignal);
        QVERIFY(ConnectAndWaitUp(client->link));
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(client->link.TunnelProcess().ProcessId()), SIGKILL);
        QVERIFY(errors.wait(30000));
        QVERIFY2(clock.elapsed() < kLongTimeoutSeconds * 1000 / 2, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("隧道程序被终止（信号 9）"));
        QVERIFY(client->link.Watch()->Current().wasUp);
    }

    void refusedConfigurationIsReportedAtOnce() {
        MgmtServerProcess server;
        const QString config = m_work.filePath(QStringLiteral("refused.ovpn"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A directive the client lets through, with a value only the program itself refuses.
        file.write("tls-client\ndev null\nproto no-such-proto\n");
        file.close();
        QVERIFY(server.Start({"--vpn-config", config, "--vpn-server", QStringLiteral("127.0.0.1:%1").arg(m_vpn.Port()),
                              "--box-timeout", "3600"}));
        SetTimeout(kLongTimeoutSeconds);
        auto client = SignIn(server);
        QVERIFY(client);
        QSignalSpy errors(&client->link, &BoxLink::TunnelErrorSignal);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(Connect(client->link));
        QVERIFY(errors.wait(30000));
        QVERIFY(clock.elapsed() < kLongTimeoutSeconds * 1000 / 2);
        const QString reason = errors.first().at(1).toString();
        QVERIFY2(
            reason.startsWith(QStringLiteral("Options error:")) && reason.contains(QStringLiteral("no-such-proto")),
            qPrintable(reason));
    }

    // Last: it stops the OpenVPN server.
    void lostServerReconnectsThenFails() {
        SetTimeout(kTimeoutSeconds);
        auto client = SignIn(m_server, m_admin);
        QVERIFY(client);
        QSignalSpy errors(&client->link, &BoxLink::TunnelErrorSignal);
        QVERIFY(ConnectAndWaitUp(client->link));
        m_vpn.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(Phase(client->link) == Tunnel::Phase::Reconnecting, 60000);
        QVERIFY2(client->link.Watch()->StatusText().startsWith(QStringLiteral("隧道重连中")),
                 qPrintable(client->link.Watch()->StatusText()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(errors.wait(60000));
        QVERIFY(clock.elapsed() < (kTimeoutSeconds + 10) * 1000);
        QVERIFY(client->link.Watch()->Current().wasUp);
        QVERIFY(!errors.first().at(1).toString().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!client->link.TunnelProcess().IsRunning(), 30000);
    }
};

QTEST_GUILESS_MAIN(TestTunnelWatch)
#include "tst_tunnelwatch.moc"
