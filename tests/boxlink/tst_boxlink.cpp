#include <unistd.h>

#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "DelayingProxy.h"
#include "SignInFixture.h"
#include "boxlink/BoxLink.h"
#include "platform/AppSettings.h"
#include "platform/RuntimeDir.h"
#include "platform/VpnDir.h"
#include "server/ReplyTexts.h"
#include "tunnel/Tunnel.h"

using ReplyTexts::DefaultText;
using ReplyTexts::ResultText;

// Connecting a box through the real management server on loopback, with the stand-in tunnel program.
class TestBoxLink : public SignInFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        StartServer();
        if (QTest::currentTestFailed()) return;
        // The tunnel folder under the working folder, with the stand-in tunnel program.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(QDir().mkpath(m_vpnDir + QStringLiteral("config")));
        QVERIFY(QFile::link(TestSupport::BinaryDir() + QStringLiteral("/tests/platform/faketunnel"),
                            m_vpnDir + Platform::TunnelProgramName()));
        qputenv("TARVO_FAKE_TUNNEL_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("tunnel.log"))));
    }

    // The sign-in's tunnel configuration is written to the tunnel folder, and removed at the sign-out.
    void signInWritesTheTunnelConfiguration() {
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
        QFile conf(link.ConfigFile());
        QVERIFY2(conf.open(QIODevice::ReadOnly), qPrintable(conf.fileName()));
        QCOMPARE(conf.readAll(), QByteArray("client\ndev null\n"));
        conf.close();
        SignOut(client);
        QVERIFY(link.ConfigFile().isEmpty());
        QVERIFY(!conf.exists());
    }

    // The networking sequences end with an error when the server stops answering.
    void silentServerEndsSequences_data() {
        QTest::addColumn<bool>("disconnect");
        QTest::newRow("connect") << false;
        QTest::newRow("disconnect") << true;
    }
    void silentServerEndsSequences() {
        QFETCH(bool, disconnect);
        RawHttpServer server;
        ServerClient client;
        BoxLink link(&client);
        client.SetHeartBeatInterval(3600 * 1000);
        QVERIFY(SignInThenSilence(client, server));
        client.SetRequestTimeout(300);
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy disconnected(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        box.strPasswd = QStringLiteral("pw");
        if (disconnect)
            link.Disconnect(box);
        else
            link.Connect(box);
        QSignalSpy& done = disconnect ? disconnected : connected;
        QVERIFY(done.wait(30000));
        QCOMPARE(server.m_requests.size(), 2);  // the sign-in and the sequence's first step
        if (disconnect) {
            QCOMPARE(done.first(), (QList<QVariant>{false, QStringLiteral("TB1"), QStringLiteral("拉取设备列表失败")}));
        } else {
            QCOMPARE(done.first().value(0), QVariant(false));
            QCOMPARE(done.first().value(2).toString(),
                     DefaultText(ReplyTexts::kDeviceVpnRule, ReplyTexts::kVpnOnFailed));
        }
        QVERIFY(!link.TunnelProcess().IsRunning());
        QVERIFY(client.IsLogin());
    }

    // A connect or disconnect still running when its sign-in ends (signed out, or dropped and signed in
    // again) completes for a token that is no longer the client's: the client keeps its own sign-in state,
    // starts no tunnel and tells nobody.
    void completionForAnotherTokenChangesOnlyTheBox_data() {
        QTest::addColumn<bool>("disconnect");
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("connect, signed out") << false << false;
        QTest::newRow("connect, dropped and signed in again") << false << true;
        QTest::newRow("disconnect, signed out") << true << false;
    }
    void completionForAnotherTokenChangesOnlyTheBox() {
        QFETCH(bool, disconnect);
        QFETCH(bool, reconnect);
        // The last step of each sequence is held back.
        DelayingProxy proxy(m_server.Port(), disconnect ? "GET /user/device/instruct/vpn" : "GET /user/device/status");
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy disconnected(&link, &BoxLink::DisconnectSignal);
        QSignalSpy drops(&client, &ServerClient::DropLineSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        box.nServerPort = 12345;  // a disconnect's end clears it, a connect's end sets the server's
        if (disconnect)
            link.Disconnect(box);
        else
            link.Connect(box);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, 30000);

        QString token;
        if (reconnect) {
            ForgetSignIn(client);
            client.QuerySingleUsr(QStringLiteral("alice"));
            QVERIFY(drops.wait(30000));
            QSignalSpy login(&client, &ServerClient::LoginSignal);
            client.Reconnect();
            QVERIFY(login.wait(30000));
            QCOMPARE(login.takeFirst().value(0), QVariant(true));
            token = client.State().strToken;
        } else {
            SignOut(client);
            QVERIFY(client.IsLogout());
        }
        drops.clear();

        proxy.Release();
        QTRY_COMPARE_WITH_TIMEOUT(link.Box().nServerPort, disconnect ? 0 : 11940, 30000);
        QCOMPARE(connected.size() + disconnected.size() + drops.size(), 0);
        QCOMPARE(client.State().strToken, token);
        QCOMPARE(client.IsLogin(), reconnect);
        QVERIFY(!link.TunnelProcess().IsRunning());
        if (!reconnect) QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
    }

    // A connect while another runs is refused and sends nothing: the first one's replies drive only the first
    // one, and one tunnel starts. So is a connect of a box whose release is under way (a disconnect, or the
    // release after a tunnel error): that release would switch the box off again and stop its new tunnel.
    void connectWhileASequenceRunsIsRefused_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<bool>("release");
        QTest::addColumn<QString>("text");
        QTest::newRow("a connect") << QByteArray("GET /user/device/instruct/vpn") << false
                                   << QStringLiteral("正在联机设备，请稍后再试");
        QTest::newRow("the box's release")
            << QByteArray("GET /user/device/list") << true << QStringLiteral("正在断开设备，请稍后再试");
    }
    void connectWhileASequenceRunsIsRefused() {
        QFETCH(QByteArray, held);
        QFETCH(bool, release);
        QFETCH(QString, text);
        DelayingProxy proxy(m_server.Port(), held);
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy released(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        if (release)
            link.Disconnect(box);
        else
            link.Connect(box);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, 30000);

        link.Connect(box);
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(1).value<stBoxData>().strSN, QStringLiteral("TB1"));
        QCOMPARE(connected.first().at(2).toString(), text);

        proxy.Release();
        if (release) {
            QVERIFY(released.wait(30000));
            link.Connect(box);
        }
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 30000);
        QCOMPARE(connected.at(1).at(0).toBool(), true);
        const qint64 tunnel = link.TunnelProcess().ProcessId();
        QVERIFY(TestSupport::IsAlive(tunnel));
        QVERIFY(!connected.wait(1500));
        QCOMPARE(proxy.HeldConnections(), 1);
        QCOMPARE(link.TunnelProcess().ProcessId(), tunnel);
    }

    // A connect left running by an ended sign-in, answered after the next sign-in connected again: its
    // reply is dropped, not taken as the new connect's.
    void replyOfAnAbandonedConnectIsDropped() {
        QByteArray oldToken;
        DelayingProxy proxy(m_server.Port(), [&oldToken](const QByteArray& line) {
            return !oldToken.isEmpty() && line.startsWith("GET /user/device/status") && line.contains(oldToken);
        });
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        oldToken = client.State().strToken.toUtf8();
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        link.Connect(box);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, 30000);

        SignOut(client);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        link.Connect(box);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        const qint64 tunnel = link.TunnelProcess().ProcessId();

        proxy.Release();
        QVERIFY(!connected.wait(2000));
        QCOMPARE(link.TunnelProcess().ProcessId(), tunnel);
        QVERIFY(TestSupport::IsAlive(tunnel));
        QVERIFY(client.IsLogin());
    }

    // A tunnel program that cannot start fails the connect, once, with the tunnel's text; the box is handed
    // back at the server.
    void tunnelThatCannotStartFailsTheConnect() {
        const QString emptyDir = QStringLiteral("noprogram/x64/");
        QVERIFY(QDir().mkpath(emptyDir + QStringLiteral("config")));
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        stLoginData data = LoginData("alice", "alice-pw");
        data.strVpnDir = emptyDir;
        QCOMPARE(SignIn(client, data).value(0), QVariant(true));
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy errors(&link, &BoxLink::TunnelErrorSignal);
        QSignalSpy released(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        link.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(1).value<stBoxData>().strSN, QStringLiteral("TB1"));
        QCOMPARE(connected.first().at(2).toString(),
                 QStringLiteral("找不到隧道程序，请将它放在 %1")
                     .arg(QDir::toNativeSeparators(QDir().absoluteFilePath(emptyDir + Platform::TunnelProgramName()))));
        QVERIFY(link.ConnectReleasesBox() && link.ConnectFailedInTunnel());
        QVERIFY(!link.TunnelProcess().IsRunning());
        QVERIFY(released.wait(30000));
        QCOMPARE(released.first().mid(0, 2), (QList<QVariant>{true, QStringLiteral("TB1")}));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(errors.size(), 0);
        QVERIFY(client.IsLogin());
        const QByteArray token = client.State().strToken.toUtf8();
        const HttpReply status =
            m_server.Get(ServerPaths::PathDeviceStatus,
                         {{"token", token},
                          {"sn", "TB1"},
                          {"password", MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8())}});
        QCOMPARE(status.json.value("vpn").toBool(), false);
    }

    // The box's status is read after the server networked it, while the tunnel starts: when that read fails
    // (here: not answered in time) the connect fails, the tunnel is stopped and the box handed back, not left
    // networked out of everyone else's reach.
    void statusFailureAfterNetworkingReleasesTheBox() {
        int statusReads = 0;
        DelayingProxy proxy(m_server.Port(), [&statusReads](const QByteArray& line) {
            return line.startsWith("GET /user/device/status") && statusReads++ == 0;
        });
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        client.SetRequestTimeout(1000);
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy released(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        link.Connect(box);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.first().at(0).toBool(), false);
        QVERIFY(link.ConnectReleasesBox() && !link.ConnectFailedInTunnel());
        QVERIFY(!link.TunnelProcess().IsRunning());
        QVERIFY(released.wait(30000));
        QCOMPARE(released.first().mid(0, 2), (QList<QVariant>{true, QStringLiteral("TB1")}));
        QVERIFY(client.IsLogin());
        const HttpReply status =
            m_server.Get(ServerPaths::PathDeviceStatus,
                         {{"token", client.State().strToken.toUtf8()},
                          {"sn", "TB1"},
                          {"password", MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8())}});
        QCOMPARE(status.json.value("vpn").toBool(), false);
    }

    void connectAndDisconnect() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "TarvoClient", "TarvoClient")
            .remove("defaultBoxPasswd");
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(500);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy disconnected(&link, &BoxLink::DisconnectSignal);

        stBoxData box;
        box.strSN = QStringLiteral("TB1");  // no password: the default box password is used
        link.Connect(box);
        QVERIFY(connected.wait(30000));
        QList<QVariant> args = connected.takeFirst();
        QCOMPARE(args.at(2).toString(), QStringLiteral("设备组网成功"));
        QCOMPARE(args.at(0).toBool(), true);
        const stBoxData got = args.at(1).value<stBoxData>();
        QCOMPARE(got.strSN, QStringLiteral("TB1"));
        QCOMPARE(got.strServerIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(got.nServerPort, 11940);
        QVERIFY(got.bVpn);
        const qint64 first = link.TunnelProcess().ProcessId();
        QVERIFY(TestSupport::IsAlive(first));
        // Passed one by one; the recorded text quotes only what needs it (this path has no blank).
        // The management interface's options come after the tunnel's own: the program connects to our socket
        // in the private folder.
        QCOMPARE(
            link.TunnelProcess().Arguments(),
            QStringLiteral("--config %1 --script-security 1 --remote 127.0.0.1 11940 --management %2/tunnel.sock unix "
                           "--management-client --management-hold")
                .arg(QDir().absoluteFilePath(link.ConfigFile()), Platform::PrivateRuntimeDir()));

        // Connecting again replaces the tunnel: exactly one child.
        link.Connect(box);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        const qint64 second = link.TunnelProcess().ProcessId();
        QVERIFY(second != first);
        QVERIFY(TestSupport::IsAlive(second));
        QVERIFY(!TestSupport::IsAlive(first));

        link.Disconnect(box);
        QVERIFY(disconnected.wait(30000));
        QCOMPARE(disconnected.takeFirst(),
                 (QList<QVariant>{true, QStringLiteral("TB1"), QStringLiteral("设备断开联机成功")}));
        QVERIFY(!link.TunnelProcess().IsRunning());
        QVERIFY(!TestSupport::IsAlive(second));
    }

    // While one box's tunnel runs, connecting another would stop that tunnel and leave its box networked at
    // the server, taken from everyone else: refused, and the first box keeps its tunnel.
    void otherBoxWhileTunnelRunsIsRefused() {
        MgmtServerProcess server;
        QVERIFY(server.Start({"--box-timeout", "3600", "--vpn-server", "127.0.0.1:11940", "--vpn-config",
                              m_dir.filePath(QStringLiteral("client.ovpn"))}));
        const QByteArray admin = server.AdminToken();
        QVERIFY(server.AddUser(admin, "dave", "dave-pw", 7));
        QVERIFY(server.AddBox(admin, "TB1") && server.AddBox(admin, "TB3"));
        QVERIFY(server.Associate(admin, "dave", {"TB1", "TB3"}));
        QVERIFY(server.Report("TB1").Succeeded() && server.Report("TB3").Succeeded());
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("dave", "dave-pw", server.Port())).value(0), QVariant(true));
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        stBoxData first;
        first.strSN = QStringLiteral("TB1");
        link.Connect(first);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        const qint64 tunnel = link.TunnelProcess().ProcessId();

        stBoxData other;
        other.strSN = QStringLiteral("TB3");
        link.Connect(other);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 30000);
        const QList<QVariant> args = connected.takeFirst();
        QCOMPARE(args.at(0).toBool(), false);
        QCOMPARE(args.at(2).toString(), QStringLiteral("请先断开已联机的设备"));
        QCOMPARE(link.TunnelProcess().ProcessId(), tunnel);
        QVERIFY(TestSupport::IsAlive(tunnel));
        const QByteArray token = client.State().strToken.toUtf8();
        const QByteArray password = MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8());
        for (const auto& [sn, vpn] : {std::pair<QByteArray, bool>{"TB1", true}, {"TB3", false}})
            QCOMPARE(server.Get(ServerPaths::PathDeviceStatus, {{"token", token}, {"sn", sn}, {"password", password}})
                         .json.value("vpn")
                         .toBool(),
                     vpn);

        // Releasing another box leaves this one's tunnel alone, and does not make that box the tunnel's.
        QSignalSpy disconnected(&link, &BoxLink::DisconnectSignal);
        link.Disconnect(other);
        QVERIFY(disconnected.wait(30000));
        QCOMPARE(disconnected.takeFirst().mid(0, 2), (QList<QVariant>{true, QStringLiteral("TB3")}));
        QCOMPARE(link.TunnelProcess().ProcessId(), tunnel);
        QVERIFY(TestSupport::IsAlive(tunnel));
        link.Connect(other);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 30000);
        QCOMPARE(connected.takeFirst().at(2).toString(), QStringLiteral("请先断开已联机的设备"));

        // Two releases asked at once both run, one after the other: neither box is left networked.
        QVERIFY(server
                    .Get(ServerPaths::PathDeviceVpn,
                         {{"token", token}, {"sn", "TB3"}, {"password", password}, {"vpn", "true"}})
                    .json.value("vpn")
                    .toBool());
        link.Disconnect(other);
        link.Disconnect(first);
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 2, 30000);
        QCOMPARE(disconnected.at(0).mid(0, 2), (QList<QVariant>{true, QStringLiteral("TB3")}));
        QCOMPARE(disconnected.at(1).mid(0, 2), (QList<QVariant>{true, QStringLiteral("TB1")}));
        QVERIFY(!link.TunnelProcess().IsRunning());
        for (const QByteArray sn : {"TB1", "TB3"})
            QVERIFY(!server.Get(ServerPaths::PathDeviceStatus, {{"token", token}, {"sn", sn}, {"password", password}})
                         .json.value("vpn")
                         .toBool());
    }

    // The server refusing to end the networking (the box is another user's now) is a failed disconnect, not a
    // success the page would show while the box stays networked.
    void refusedReleaseIsAFailure() {
        MgmtServerProcess server;
        QVERIFY(server.Start({"--box-timeout", "3600"}));
        const QByteArray admin = server.AdminToken();
        QVERIFY(server.AddUser(admin, "dave", "dave-pw", 7) && server.AddUser(admin, "erin", "erin-pw", 7));
        QVERIFY(server.AddBox(admin, "TB1"));
        QVERIFY(server.Associate(admin, "dave", {"TB1"}) && server.Associate(admin, "erin", {"TB1"}));
        QVERIFY(server.Report("TB1").Succeeded());
        const QByteArray password = MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8());
        const QByteArray erin = server.Login("erin", "erin-pw");
        QVERIFY(server
                    .Get(ServerPaths::PathDeviceVpn,
                         {{"token", erin}, {"sn", "TB1"}, {"password", password}, {"vpn", "true"}})
                    .Succeeded());

        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("dave", "dave-pw", server.Port())).value(0), QVariant(true));
        QSignalSpy disconnected(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        link.Disconnect(box);
        QVERIFY(disconnected.wait(30000));
        const QList<QVariant> args = disconnected.takeFirst();
        QCOMPARE(args.at(0).toBool(), false);
        QVERIFY(args.at(2).toString() != QStringLiteral("设备断开联机成功"));
        QVERIFY(!args.at(2).toString().isEmpty());
    }

    // A server (or a user with the edit right) handing over texts that would add options to the tunnel's
    // command line: the user sees the connect fail and no tunnel starts.
    void unsafeServerTextsStartNoTunnel_data() {
        QTest::addColumn<QString>("vpnServer");
        QTest::addColumn<QString>("confName");
        QTest::newRow("options in the server address") << "1.2.3.4 --script-security 2 --up /bin/false:11940"
                                                       << "client.ovpn";
        QTest::newRow("quote in the configuration name") << "127.0.0.1:11940"
                                                         << "a\" --up \"x.ovpn";
    }
    void unsafeServerTextsStartNoTunnel() {
        QFETCH(QString, vpnServer);
        QFETCH(QString, confName);
        MgmtServerProcess server;
        QVERIFY(
            StartCarolServer(server, {"--vpn-server", vpnServer, "--vpn-config",
                                      m_dir.filePath(QStringLiteral("client.ovpn")), "--vpn-config-name", confName}));

        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("carol", "carol-pw", server.Port())).value(0), QVariant(true));
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy released(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB9");
        link.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(2).toString(), QStringLiteral("设备组网失败，服务器给出的VPN参数无效"));
        QVERIFY(!link.TunnelProcess().IsRunning());
        QVERIFY(client.IsLogin());
        // The server networked the box before the client refused its texts: the box is handed back.
        QVERIFY(!released.isEmpty() || released.wait(30000));
        QCOMPARE(released.first().mid(0, 2), (QList<QVariant>{true, QStringLiteral("TB9")}));
    }

    // A configuration the client does not write (a directive it does not allow, another user's file at its
    // place): the connect fails with the reason, no tunnel starts, and the box is handed back.
    void unwrittenConfigStartsNoTunnel_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("plant");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused directive")
            << QByteArray("client\ndev null\nwritepid /tmp/tarvo-planted.pid\n") << false << "“writepid”（第 3 行）";
        QTest::newRow("another user's file at its place")
            << QByteArray("client\ndev null\n") << true << "无法写入隧道配置";
    }
    void unwrittenConfigStartsNoTunnel() {
        QFETCH(QByteArray, text);
        QFETCH(bool, plant);
        QFETCH(QString, reason);
        const QString confPath = m_dir.filePath(QStringLiteral("refused.ovpn"));
        {
            QFile conf(confPath);
            QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
            conf.write(text);
        }
        const QString planted = Tunnel::ConfigFolder() + QStringLiteral("/refused.ovpn");
        QFile::remove(planted);
        const auto unplant = qScopeGuard([&] { QFile::remove(planted); });
        if (plant) {
            if (::geteuid() != 0) QSKIP("giving a file to another user needs root");
            QVERIFY(QDir().mkpath(Tunnel::ConfigFolder()));
            QFile file(planted);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("dev null\nup /tmp/planted.sh\n");
            file.close();
            QCOMPARE(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        }
        MgmtServerProcess server;
        QVERIFY(StartCarolServer(server, {"--vpn-server", "127.0.0.1:11940", "--vpn-config", confPath}));

        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("carol", "carol-pw", server.Port())).value(0), QVariant(true));
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy released(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB9");
        link.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(1).value<stBoxData>().strSN, QStringLiteral("TB9"));
        const QString shown = connected.first().at(2).toString();
        QVERIFY2(shown.contains(reason), qPrintable(shown));
        QVERIFY(!link.TunnelProcess().IsRunning());
        QVERIFY(!released.isEmpty() || released.wait(30000));
        QCOMPARE(released.first().mid(0, 2), (QList<QVariant>{true, QStringLiteral("TB9")}));
        if (plant) {
            QFile file(planted);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("dev null\nup /tmp/planted.sh\n"));
        }
    }

    void connectFailures_data() {
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty serial number") << ""
                                             << ""
                                             << "连接的设备SN无效";
        QTest::newRow("box not associated")
            << "TB2"
            << "" << ResultText(ReplyTexts::kDeviceVpnRule, 2, ReplyTexts::kVpnOnFailed);
        QTest::newRow("box missing") << "NOPE"
                                     << "" << ResultText(ReplyTexts::kDeviceVpnRule, 3, ReplyTexts::kVpnOnFailed);
        QTest::newRow("box offline") << "TB3"
                                     << "" << ResultText(ReplyTexts::kDeviceVpnRule, 5, ReplyTexts::kVpnOnFailed);
        QTest::newRow("wrong box password")
            << "TB1"
            << "wrong" << ResultText(ReplyTexts::kDeviceVpnRule, 2, ReplyTexts::kVpnOnFailed);
    }
    void connectFailures() {
        QFETCH(QString, sn);
        QFETCH(QString, password);
        QFETCH(QString, text);
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        stBoxData box;
        box.strSN = sn;
        box.strPasswd = password;
        link.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(2).toString(), text);
        QVERIFY(client.IsLogin());
        QVERIFY(!link.TunnelProcess().IsRunning());
    }

    void disconnectOutcomes_data() {
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("text");
        QTest::newRow("box missing from the list") << "NOPE"
                                                   << "设备SN不存在";
        QTest::newRow("box offline") << "TB3"
                                     << "拉取设备列表成功";
        QTest::newRow("online but not networked") << "TB1"
                                                  << "设备断开联机成功";
    }
    void disconnectOutcomes() {
        QFETCH(QString, sn);
        QFETCH(QString, text);
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
        QSignalSpy disconnected(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = sn;
        link.Disconnect(box);
        QVERIFY(disconnected.wait(30000));
        QCOMPARE(disconnected.first(), (QList<QVariant>{true, sn, text}));
    }

    void signedOutConnectAndDisconnectOnlyDrop() {
        ServerClient client;
        BoxLink link(&client);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QSignalSpy drops(&client, &ServerClient::DropLineSignal);
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        link.Connect(stBoxData());
        link.Disconnect(stBoxData());
        QCOMPARE(drops.size(), 2);
        QCOMPARE(connected.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBoxLink)
#include "tst_boxlink.moc"
