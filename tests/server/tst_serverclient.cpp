#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "DelayingProxy.h"
#include "server/ReplyTexts.h"
#include "SignInFixture.h"
#include "StallRelay.h"

using ReplyTexts::DefaultText;
using ReplyTexts::ResultText;

// The server client against the real management server on loopback.
class TestServerClient : public SignInFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        StartServer();
        QVERIFY(QDir::setCurrent(m_dir.path()));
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
                                        << "nope" << true << false << 0 << 0 << ResultText(ReplyTexts::kLoginRule, 1);
        QTest::newRow("unreachable") << "alice"
                                     << "alice-pw" << false << false << 0 << 0 << DefaultText(ReplyTexts::kLoginRule);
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
                 (QStringList{"list:0:" + ResultText(ReplyTexts::kUsrListRule, 1), QStringLiteral("drop")}));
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
};

QTEST_GUILESS_MAIN(TestServerClient)
#include "tst_serverclient.moc"
