#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "AppSettings.h"
#include "DelayingProxy.h"
#include "MgmtServerProcess.h"
#include "RawHttpServer.h"
#include "RuntimeDir.h"
#include "ServerClient.h"
#include "StallRelay.h"
#include "TestSupport.h"
#include "Tunnel.h"
#include "VpnDir.h"

// The server client against the real management server on loopback.
class TestVPNClient : public QObject {
    Q_OBJECT

    MgmtServerProcess m_server;
    QTemporaryDir m_dir;
    QString m_vpnDir = QStringLiteral("vpn/x64/");
    QByteArray m_admin;

    stLoginData LoginData(const QString& user, const QString& password, quint16 port = 0) const {
        stLoginData data;
        data.nUsrType = 1;
        data.strVersion = QStringLiteral("2.0.1");
        data.strUsrName = user;
        data.strUsrPasswd = password;
        data.strServer = QStringLiteral("127.0.0.1:%1").arg(port ? port : m_server.Port());
        data.strVpnDir = m_vpnDir;
        return data;
    }

    // Signs in and returns what LoginSignal carried.
    static QList<QVariant> SignIn(ServerClient& client, const stLoginData& data) {
        QSignalSpy spy(&client, &ServerClient::LoginSignal);
        client.Login(data);
        if (spy.isEmpty() && !spy.wait(30000)) return {};
        return spy.takeFirst();
    }

    // The server keeps one sign-in per account: every test that signs in signs out again, also when it fails.
    static void SignOut(ServerClient& client) {
        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();
        if (out.isEmpty()) out.wait(30000);
    }

    // A server of one test's own, with these options, and the user carol with her box TB9 online.
    static bool StartCarolServer(MgmtServerProcess& server, const QStringList& options) {
        if (!server.Start(QStringList{"--box-timeout", "3600"} + options)) return false;
        const QByteArray admin = server.AdminToken();
        return server.AddUser(admin, "carol", "carol-pw", 7) && server.AddBox(admin, "TB9") &&
               server.Associate(admin, "carol", {"TB9"}) && server.Report("TB9").Succeeded();
    }

    // Signed in at a scripted server that then takes every request and never answers.
    bool SignInThenSilence(ServerClient& client, RawHttpServer& server) {
        if (!server.Listen()) return false;
        server.m_replyBody = R"({"succeed":true,"error":0,"info":"","auth":1,"token":"tok","ca-text":"client\n",)"
                             R"("ca-name":"x.ovpn","ver":"2","permission":7})";
        stLoginData data = LoginData("alice", "alice-pw");
        data.strServer = server.Address();
        if (SignIn(client, data).value(0) != QVariant(true)) return false;
        server.m_mode = RawHttpServer::Mode::Silent;
        return true;
    }

    // The server ends the client's sign-in behind its back.
    void ForgetSignIn(const ServerClient& client) {
        QVERIFY(m_server.Get("/user/logout", {{"token", client.State().strToken.toUtf8()}}).Succeeded());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile conf(m_dir.filePath(QStringLiteral("client.ovpn")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("client\ndev null\n");
        conf.close();
        QVERIFY(m_server.Start(
            {"--box-timeout", "3600", "--vpn-server", "127.0.0.1:11940", "--vpn-config", conf.fileName()}));
        m_admin = m_server.AdminToken();
        QVERIFY(!m_admin.isEmpty());
        QVERIFY(m_server.AddUser(m_admin, "alice", "alice-pw", 7));
        QVERIFY(m_server.AddUser(m_admin, "bob", "bob-pw", 0));
        for (const QByteArray& sn : {QByteArray("TB1"), QByteArray("TB2"), QByteArray("TB3")})
            QVERIFY(m_server.AddBox(m_admin, sn));
        QVERIFY(m_server.Associate(m_admin, "alice", {"TB1", "TB3"}));
        QVERIFY(m_server.Report("TB1").Succeeded());  // online, with the default box password
        QVERIFY(m_server.Report("TB2").Succeeded());
        // The server allows one sign-in per account at a time: the tests sign in as admin themselves.
        QVERIFY(m_server.Get("/user/logout", {{"token", m_admin}}).Succeeded());

        // The tunnel folder under the working folder, with the stand-in tunnel program.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(QDir().mkpath(m_vpnDir + QStringLiteral("config")));
        QVERIFY(QFile::link(TestSupport::BinaryDir() + QStringLiteral("/tests/platform/faketunnel"),
                            m_vpnDir + Platform::TunnelProgramName()));
        qputenv("TARVO_FAKE_TUNNEL_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("tunnel.log"))));
    }

    void signInOutcomes_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("usrType");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("text");
        QTest::newRow("administrator") << "admin" << QString::fromLatin1(MgmtServerProcess::kAdminPassword) << true
                                       << true << 0 << 7 << "VPN服务器登录成功";
        QTest::newRow("user with rights") << "alice"
                                          << "alice-pw" << true << true << 1 << 7 << "VPN服务器登录成功";
        QTest::newRow("wrong password") << "alice"
                                        << "nope" << true << false << 0 << 0 << "登录失败，用户名或密码无效";
        QTest::newRow("unreachable") << "alice"
                                     << "alice-pw" << false << false << 0 << 0 << "登录失败，未知错误";
    }
    void signInOutcomes() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, reachable);
        QFETCH(bool, ok);
        QFETCH(int, usrType);
        QFETCH(int, access);
        QFETCH(QString, text);
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        // Port 1 on loopback: nothing listens, the connection is refused at once.
        const QList<QVariant> args = SignIn(client, LoginData(user, password, reachable ? 0 : 1));
        QCOMPARE(args.size(), 4);
        QCOMPARE(args.at(0).toBool(), ok);
        QCOMPARE(args.at(1).toInt(), usrType);
        QCOMPARE(args.at(2).toInt(), access);
        QCOMPARE(args.at(3).toString(), text);
        QCOMPARE(client.IsLogin(), ok);
        QCOMPARE(client.IsLogout(), !ok);
        if (ok) {
            // The tunnel configuration from the sign-in, in the tunnel folder.
            QFile conf(client.State().loginData.strConfFile);
            QVERIFY2(conf.open(QIODevice::ReadOnly), qPrintable(conf.fileName()));
            QCOMPARE(conf.readAll(), QByteArray("client\ndev null\n"));
        }
    }

    void secondSignInIsRefusedAndSignOutTexts() {
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();  // never signed in: answered at once, nothing sent
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.takeFirst(), (QList<QVariant>{true, QStringLiteral("VPN服务器注销成功")}));

        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0).toBool(), true);
        const QString token = client.State().strToken;
        const QList<QVariant> again = SignIn(client, LoginData("alice", "alice-pw"));
        QCOMPARE(again, (QList<QVariant>{false, 0, 0, QStringLiteral("VPN服务器已经登录，重新登录前必须退出登录")}));
        QCOMPARE(client.State().strToken, token);

        client.Logout();
        QVERIFY(client.IsLogin());  // until the reply
        QVERIFY(out.wait(30000));
        QCOMPARE(out.takeFirst(), (QList<QVariant>{true, QStringLiteral("退出登录成功")}));
        QVERIFY(!client.IsLogin());
        QVERIFY(client.IsLogout());
    }

    void lostSignInResultThenDropLine() {
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);  // let the server forget the sign-in
        QCOMPARE(SignIn(client, LoginData("admin", QString::fromLatin1(MgmtServerProcess::kAdminPassword))).value(0),
                 QVariant(true));

        QStringList order;
        connect(&client, &ServerClient::QueryUsrListSignal, this, [&](bool ok, QVector<stUsrInfoData>, QString text) {
            order << QStringLiteral("list:%1:%2").arg(ok).arg(text);
        });
        connect(&client, &ServerClient::DropLineSignal, this, [&] { order << QStringLiteral("drop"); });
        ForgetSignIn(client);
        QSignalSpy answered(&client, &ServerClient::QueryUsrListSignal);
        client.QueryAllUsrs();
        QVERIFY(answered.wait(30000));
        QCOMPARE(order.mid(order.size() - 2),
                 (QStringList{QStringLiteral("list:0:拉取用户列表信息失败，连接超时"), QStringLiteral("drop")}));
        QVERIFY(!client.IsLogin());
        QVERIFY(!client.IsLogout());  // the stale token stays

        // Dropped: requests answer with the drop only; heartbeats keep reporting it.
        order.clear();
        client.QueryBoxList();
        client.RegisterUsr(stUsrInfoData());
        QCOMPARE(order, (QStringList{QStringLiteral("drop"), QStringLiteral("drop")}));
        client.SetHeartBeatInterval(100);
        QSignalSpy relogin(&client, &ServerClient::LoginSignal);
        client.Reconnect();  // also restarts the heartbeats, at the short interval
        QVERIFY(relogin.wait(30000));
        QCOMPARE(relogin.takeFirst().value(0).toBool(), true);
        QVERIFY(client.IsLogin());
    }

    void heartbeatLossIsReportedEveryTick() {
        MgmtServerProcess server;
        QVERIFY(server.Start());
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(200);
        QCOMPARE(
            SignIn(client, LoginData("admin", QString::fromLatin1(MgmtServerProcess::kAdminPassword), server.Port()))
                .value(0),
            QVariant(true));
        QSignalSpy drops(&client, &ServerClient::DropLineSignal);
        QTest::qWait(600);
        QCOMPARE(drops.size(), 0);  // heartbeats answered
        server.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(drops.size() >= 3, 30000);
        QVERIFY(!client.IsLogin());
    }

    void staleSignOutAfterReconnectKeepsNewSignIn() {
        DelayingProxy proxy(m_server.Port(), "GET /user/logout");
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("bob", "bob-pw", proxy.Port())).value(0), QVariant(true));
        const QString oldToken = client.State().strToken;
        // Lose the sign-in on the server, as after a network outage.
        ForgetSignIn(client);
        QSignalSpy drops(&client, &ServerClient::DropLineSignal);
        client.QueryBoxList();
        QVERIFY(drops.wait(30000));
        QSignalSpy login(&client, &ServerClient::LoginSignal);
        QSignalSpy logout(&client, &ServerClient::LogoutSignal);
        client.Reconnect();
        QVERIFY(login.wait(30000));
        QCOMPARE(login.takeFirst().value(0), QVariant(true));
        const QString newToken = client.State().strToken;
        QVERIFY(newToken != oldToken);
        QCOMPARE(proxy.HeldConnections(), 1);

        proxy.Release();  // now the old sign-out is answered
        QTest::qWait(500);
        QVERIFY(client.IsLogin());
        QCOMPARE(client.State().strToken, newToken);
        QCOMPARE(logout.size(), 0);
    }

    // A reply that would end the sign-in, answered for the token of a sign-in that is already gone: after
    // the drop and the reconnect it must leave the new sign-in alone.
    void staleLostReplyKeepsNewSignIn_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QByteArray>("send");
        QTest::newRow("heartbeat") << QByteArray("GET /user/beats") << QByteArray("SendHeartBeats");
        QTest::newRow("box list") << QByteArray("GET /user/device/list") << QByteArray("QueryBoxList");
    }
    void staleLostReplyKeepsNewSignIn() {
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, send);
        DelayingProxy proxy(m_server.Port(), held);
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("bob", "bob-pw", proxy.Port())).value(0), QVariant(true));
        const QString oldToken = client.State().strToken;
        ForgetSignIn(client);
        // Sent with the old token; the server answers "not signed in", the proxy holds the answer back.
        QVERIFY(QMetaObject::invokeMethod(&client, send.constData()));
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, 30000);
        QSignalSpy drops(&client, &ServerClient::DropLineSignal);
        client.QuerySingleUsr(QStringLiteral("bob"));  // not held: the loss shows here
        QVERIFY(drops.wait(30000));
        QSignalSpy login(&client, &ServerClient::LoginSignal);
        client.Reconnect();
        QVERIFY(login.wait(30000));
        QCOMPARE(login.takeFirst().value(0), QVariant(true));
        const QString newToken = client.State().strToken;
        QVERIFY(newToken != oldToken);

        drops.clear();
        proxy.Release();
        QVERIFY(!drops.wait(2000));
        QVERIFY(client.IsLogin());
        QCOMPARE(client.State().strToken, newToken);
    }

    // A sign-in given up on and answered late, refused as the account signed in meanwhile: the sign-in
    // made since stays.
    void lateRefusedSignInKeepsNewSignIn() {
        StallRelay relay(m_server.Port());
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QSignalSpy login(&client, &ServerClient::LoginSignal);
        relay.Stall();
        client.Login(LoginData("bob", "bob-pw", relay.Port()));
        QTRY_VERIFY_WITH_TIMEOUT(relay.HoldsRequests(), 30000);
        client.Login(LoginData("bob", "bob-pw"));
        QVERIFY(login.wait(30000));
        QCOMPARE(login.takeFirst().value(0), QVariant(true));
        const QString token = client.State().strToken;

        relay.Release();
        QVERIFY(!login.wait(2000));
        QVERIFY(client.IsLogin());
        QCOMPARE(client.State().strToken, token);
    }

    // Sign-in attempts the client no longer waits for (the page gave up, or a newer one was sent) sign in
    // nobody, whatever order the replies come in, and their tokens are signed out at the server.
    void abandonedSignInIsSignedOut_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("firstAnsweredFirst");
        QTest::newRow("given up") << true << true;
        QTest::newRow("superseded, answered first") << false << true;
        QTest::newRow("superseded, answered last") << false << false;
    }
    void abandonedSignInIsSignedOut() {
        QFETCH(bool, cancel);
        QFETCH(bool, firstAnsweredFirst);
        // Sign-ins that never expire: only a sign-out frees an account.
        MgmtServerProcess server;
        QVERIFY(server.Start({"--session-timeout", "3600"}));
        const QByteArray admin = server.AdminToken();
        QVERIFY(server.AddUser(admin, "alice", "alice-pw") && server.AddUser(admin, "bob", "bob-pw"));
        DelayingProxy first(server.Port(), "GET /user/login");
        DelayingProxy second(server.Port(), "GET /user/login");
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QSignalSpy login(&client, &ServerClient::LoginSignal);
        client.Login(LoginData("alice", "alice-pw", first.Port()));
        QTRY_COMPARE_WITH_TIMEOUT(first.HeldAnswers(), 1, 30000);
        if (cancel) {
            client.CancelLogin();
        } else {
            client.Login(LoginData("bob", "bob-pw", second.Port()));
            QTRY_COMPARE_WITH_TIMEOUT(second.HeldAnswers(), 1, 30000);
        }
        // Both accounts are signed in at the server now; only bob's (the current attempt) may stay.
        (firstAnsweredFirst ? first : second).Release();
        (firstAnsweredFirst ? second : first).Release();
        QTRY_VERIFY_WITH_TIMEOUT(server.AccountFree("alice", "alice-pw"), 30000);
        if (cancel) {
            QCOMPARE(login.size(), 0);
            QVERIFY(!client.IsLogin());
            QVERIFY(client.IsLogout());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(login.size(), 1, 30000);
            QCOMPARE(login.first().value(0), QVariant(true));
            QVERIFY(client.IsLogin());
            QCOMPARE(client.State().loginData.strUsrName, QStringLiteral("bob"));
            QVERIFY(!server.AccountFree("bob", "bob-pw"));
        }
    }

    // A server that takes every request and never answers: the missed heartbeat is the lost sign-in, and
    // no second heartbeat joins one still waiting.
    void silentServerLosesSignIn() {
        RawHttpServer server;
        ServerClient client;
        client.SetHeartBeatInterval(200);
        QVERIFY(SignInThenSilence(client, server));
        QSignalSpy drops(&client, &ServerClient::DropLineSignal);
        QVERIFY(drops.wait(30000));
        QVERIFY(!client.IsLogin());
        QTRY_VERIFY_WITH_TIMEOUT(server.Count("GET /user/beats") >= 3, 30000);
        QCOMPARE(server.m_nMaxUnanswered, 1);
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
        client.SetHeartBeatInterval(3600 * 1000);
        QVERIFY(SignInThenSilence(client, server));
        client.SetRequestTimeout(300);
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        QSignalSpy disconnected(&client, &ServerClient::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        box.strPasswd = QStringLiteral("pw");
        if (disconnect)
            client.Disconnect(box);
        else
            client.Connect(box);
        QSignalSpy& done = disconnect ? disconnected : connected;
        QVERIFY(done.wait(30000));
        QCOMPARE(server.m_requests.size(), 2);  // the sign-in and the sequence's first step
        if (disconnect) {
            QCOMPARE(done.first(), (QList<QVariant>{false, QStringLiteral("TB1"), QStringLiteral("拉取设备列表失败")}));
        } else {
            QCOMPARE(done.first().value(0), QVariant(false));
            QCOMPARE(done.first().value(2).toString(), QStringLiteral("设备组网失败，未知错误"));
        }
        QVERIFY(!client.TunnelProcess().IsRunning());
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
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        QSignalSpy disconnected(&client, &ServerClient::DisconnectSignal);
        QSignalSpy drops(&client, &ServerClient::DropLineSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        box.nServerPort = 12345;  // a disconnect's end clears it, a connect's end sets the server's
        if (disconnect)
            client.Disconnect(box);
        else
            client.Connect(box);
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
        QTRY_COMPARE_WITH_TIMEOUT(client.State().boxData.nServerPort, disconnect ? 0 : 11940, 30000);
        QCOMPARE(connected.size() + disconnected.size() + drops.size(), 0);
        QCOMPARE(client.State().strToken, token);
        QCOMPARE(client.IsLogin(), reconnect);
        QVERIFY(!client.TunnelProcess().IsRunning());
        if (!reconnect) QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
    }

    // A second connect while the first one's reply is held back is refused and sends nothing: the first
    // one's replies drive only the first one, and one tunnel starts.
    void secondConnectWhileOneRunsIsRefused() {
        DelayingProxy proxy(m_server.Port(), "GET /user/device/instruct/vpn");
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        client.Connect(box);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, 30000);

        client.Connect(box);
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(1).value<stBoxData>().strSN, QStringLiteral("TB1"));
        QCOMPARE(connected.first().at(2).toString(), QStringLiteral("正在联机设备，请稍后再试"));

        proxy.Release();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 30000);
        QCOMPARE(connected.at(1).at(0).toBool(), true);
        const qint64 tunnel = client.TunnelProcess().ProcessId();
        QVERIFY(TestSupport::IsAlive(tunnel));
        QVERIFY(!connected.wait(1500));
        QCOMPARE(proxy.HeldConnections(), 1);
        QCOMPARE(client.TunnelProcess().ProcessId(), tunnel);
    }

    // A connect left running by an ended sign-in, answered after the next sign-in connected again: its
    // reply is dropped, not taken as the new connect's.
    void replyOfAnAbandonedConnectIsDropped() {
        QByteArray oldToken;
        DelayingProxy proxy(m_server.Port(), [&oldToken](const QByteArray& line) {
            return !oldToken.isEmpty() && line.startsWith("GET /user/device/status") && line.contains(oldToken);
        });
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        oldToken = client.State().strToken.toUtf8();
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        client.Connect(box);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, 30000);

        SignOut(client);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw", proxy.Port())).value(0), QVariant(true));
        client.Connect(box);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        const qint64 tunnel = client.TunnelProcess().ProcessId();

        proxy.Release();
        QVERIFY(!connected.wait(2000));
        QCOMPARE(client.TunnelProcess().ProcessId(), tunnel);
        QVERIFY(TestSupport::IsAlive(tunnel));
        QVERIFY(client.IsLogin());
    }

    // A tunnel program that cannot start fails the connect, once, with the tunnel's text; the box is handed
    // back at the server.
    void tunnelThatCannotStartFailsTheConnect() {
        const QString emptyDir = QStringLiteral("noprogram/x64/");
        QVERIFY(QDir().mkpath(emptyDir + QStringLiteral("config")));
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(3600 * 1000);
        stLoginData data = LoginData("alice", "alice-pw");
        data.strVpnDir = emptyDir;
        QCOMPARE(SignIn(client, data).value(0), QVariant(true));
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        QSignalSpy errors(&client, &ServerClient::TunnelErrorSignal);
        QSignalSpy released(&client, &ServerClient::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        client.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(1).value<stBoxData>().strSN, QStringLiteral("TB1"));
        QCOMPARE(connected.first().at(2).toString(),
                 QStringLiteral("找不到隧道程序，请将它放在 %1")
                     .arg(QDir::toNativeSeparators(QDir().absoluteFilePath(emptyDir + Platform::TunnelProgramName()))));
        QVERIFY(!client.TunnelProcess().IsRunning());
        QVERIFY(released.wait(30000));
        QCOMPARE(released.first().mid(0, 2), (QList<QVariant>{true, QStringLiteral("TB1")}));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(errors.size(), 0);
        QVERIFY(client.IsLogin());
        const QByteArray token = client.State().strToken.toUtf8();
        const HttpReply status =
            m_server.Get("/user/device/status",
                         {{"token", token},
                          {"sn", "TB1"},
                          {"password", MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8())}});
        QCOMPARE(status.json.value("vpn").toBool(), false);
    }

    void connectAndDisconnect() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "TarvoClient", "TarvoClient")
            .remove("defaultBoxPasswd");
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        client.SetHeartBeatInterval(500);
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        QSignalSpy disconnected(&client, &ServerClient::DisconnectSignal);

        stBoxData box;
        box.strSN = QStringLiteral("TB1");  // no password: the default box password is used
        client.Connect(box);
        QVERIFY(connected.wait(30000));
        QList<QVariant> args = connected.takeFirst();
        QCOMPARE(args.at(2).toString(), QStringLiteral("设备组网成功"));
        QCOMPARE(args.at(0).toBool(), true);
        const stBoxData got = args.at(1).value<stBoxData>();
        QCOMPARE(got.strSN, QStringLiteral("TB1"));
        QCOMPARE(got.strServerIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(got.nServerPort, 11940);
        QVERIFY(got.bVpn);
        const qint64 first = client.TunnelProcess().ProcessId();
        QVERIFY(TestSupport::IsAlive(first));
        // Passed one by one; the recorded text quotes only what needs it (this path has no blank).
        // The management interface's options come after the tunnel's own, on a socket in the private folder.
        QCOMPARE(
            client.TunnelProcess().Arguments(),
            QStringLiteral("--config %1 --script-security 1 --remote 127.0.0.1 11940 --management %2/tunnel.sock unix "
                           "--management-hold")
                .arg(QDir().absoluteFilePath(client.State().loginData.strConfFile), Platform::PrivateRuntimeDir()));

        // Connecting again replaces the tunnel: exactly one child.
        client.Connect(box);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        const qint64 second = client.TunnelProcess().ProcessId();
        QVERIFY(second != first);
        QVERIFY(TestSupport::IsAlive(second));
        QVERIFY(!TestSupport::IsAlive(first));

        client.Disconnect(box);
        QVERIFY(disconnected.wait(30000));
        QCOMPARE(disconnected.takeFirst(),
                 (QList<QVariant>{true, QStringLiteral("TB1"), QStringLiteral("设备断开联机成功")}));
        QVERIFY(!client.TunnelProcess().IsRunning());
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
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("dave", "dave-pw", server.Port())).value(0), QVariant(true));
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        stBoxData first;
        first.strSN = QStringLiteral("TB1");
        client.Connect(first);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        const qint64 tunnel = client.TunnelProcess().ProcessId();

        stBoxData other;
        other.strSN = QStringLiteral("TB3");
        client.Connect(other);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 30000);
        const QList<QVariant> args = connected.takeFirst();
        QCOMPARE(args.at(0).toBool(), false);
        QCOMPARE(args.at(2).toString(), QStringLiteral("请先断开已联机的设备"));
        QCOMPARE(client.TunnelProcess().ProcessId(), tunnel);
        QVERIFY(TestSupport::IsAlive(tunnel));
        const QByteArray token = client.State().strToken.toUtf8();
        const QByteArray password = MgmtServerProcess::Md5Upper(Platform::DefaultBoxPassword().toUtf8());
        for (const auto& [sn, vpn] : {std::pair<QByteArray, bool>{"TB1", true}, {"TB3", false}})
            QCOMPARE(server.Get("/user/device/status", {{"token", token}, {"sn", sn}, {"password", password}})
                         .json.value("vpn")
                         .toBool(),
                     vpn);

        QSignalSpy disconnected(&client, &ServerClient::DisconnectSignal);
        client.Disconnect(first);
        QVERIFY(disconnected.wait(30000));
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
                    .Get("/user/device/instruct/vpn",
                         {{"token", erin}, {"sn", "TB1"}, {"password", password}, {"vpn", "true"}})
                    .Succeeded());

        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("dave", "dave-pw", server.Port())).value(0), QVariant(true));
        QSignalSpy disconnected(&client, &ServerClient::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB1");
        client.Disconnect(box);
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
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("carol", "carol-pw", server.Port())).value(0), QVariant(true));
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        QSignalSpy released(&client, &ServerClient::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB9");
        client.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(2).toString(), QStringLiteral("设备组网失败，服务器给出的VPN参数无效"));
        QVERIFY(!client.TunnelProcess().IsRunning());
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
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("carol", "carol-pw", server.Port())).value(0), QVariant(true));
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        QSignalSpy released(&client, &ServerClient::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("TB9");
        client.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(1).value<stBoxData>().strSN, QStringLiteral("TB9"));
        const QString shown = connected.first().at(2).toString();
        QVERIFY2(shown.contains(reason), qPrintable(shown));
        QVERIFY(!client.TunnelProcess().IsRunning());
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
        QTest::newRow("box not associated") << "TB2"
                                            << ""
                                            << "设备组网失败，用户无权限";
        QTest::newRow("box missing") << "NOPE"
                                     << ""
                                     << "设备组网失败，设备不存在";
        QTest::newRow("box offline") << "TB3"
                                     << ""
                                     << "设备组网失败，设备不在线";
        QTest::newRow("wrong box password") << "TB1"
                                            << "wrong"
                                            << "设备组网失败，用户无权限";
    }
    void connectFailures() {
        QFETCH(QString, sn);
        QFETCH(QString, password);
        QFETCH(QString, text);
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        stBoxData box;
        box.strSN = sn;
        box.strPasswd = password;
        client.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.first().at(0).toBool(), false);
        QCOMPARE(connected.first().at(2).toString(), text);
        QVERIFY(client.IsLogin());
        QVERIFY(!client.TunnelProcess().IsRunning());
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
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QCOMPARE(SignIn(client, LoginData("alice", "alice-pw")).value(0), QVariant(true));
        QSignalSpy disconnected(&client, &ServerClient::DisconnectSignal);
        stBoxData box;
        box.strSN = sn;
        client.Disconnect(box);
        QVERIFY(disconnected.wait(30000));
        QCOMPARE(disconnected.first(), (QList<QVariant>{true, sn, text}));
    }

    void signedOutConnectAndDisconnectOnlyDrop() {
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        QSignalSpy drops(&client, &ServerClient::DropLineSignal);
        QSignalSpy connected(&client, &ServerClient::ConnectSignal);
        client.Connect(stBoxData());
        client.Disconnect(stBoxData());
        QCOMPARE(drops.size(), 2);
        QCOMPARE(connected.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVPNClient)
#include "tst_serverclient.moc"
