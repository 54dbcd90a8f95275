// Sign-in, heartbeats and their expiry, passwords, start-up and shutdown of the management server.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "MgmtServerProcess.h"

// There is no shared fixture: the tests start servers of their own, since the options, the
// database and the number of runs differ. The start-up test launches the program directly, because
// it expects it to end by itself.
class TestMgmtSession : public QObject {
    Q_OBJECT

private slots:
    void loginReplyCarriesVpnConfiguration();
    void loginRefused_data();
    void loginRefused();
    void oneSignInPerUserUntilLogout();
    void sessionsExpireWithoutHeartbeats();
    void changePassword_data();
    void changePassword();
    void passwordsStoredOnlyHashedAndKeptAcrossRestarts();
    void startupFailures_data();
    void startupFailures();
    void listensOnlyOnTheGivenAddress();
};

void TestMgmtSession::loginReplyCarriesVpnConfiguration() {
    MgmtServerProcess server;
    // Quotes, a backslash, line ends and Chinese text are included because they must be escaped or
    // encoded in the JSON reply and still come back byte for byte.
    const QByteArray config = "client\ndev tun\nremote 10.0.0.1 1194\n# 配置 \"quoted\" \\ back\n";
    const QString configPath = server.TempPath("tarvo-client.ovpn");
    QFile file(configPath);
    // The file must be written and closed before the server starts, as a configuration that is
    // missing at start-up ends the program (see startupFailures_data).
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config);
    file.close();
    QVERIFY(server.Start({"--vpn-config", configPath}));

    const HttpReply reply =
        server.Get(ServerPaths::PathLogin, {{"user", "admin"},
                                            {"domain", ""},
                                            {"password", MgmtServerProcess::Md5Upper("AdminPass2024")},
                                            {"ver", "2.0.1"}});
    QVERIFY2(reply.HasEnvelope(), reply.body.constData());
    QCOMPARE(reply.Code(), 0);
    QVERIFY(reply.Succeeded());
    QCOMPARE(reply.json.value("auth").toInt(-1), 0);
    // JSON has a single number type, which Qt reports as double. Only the type of the item is
    // checked here, not its value.
    QVERIFY(reply.json.value("permission").isDouble());
    QVERIFY(reply.json.value("token").toString().size() >= 32);
    // The item holds the bare file name, without the temporary directory it was read from.
    QCOMPARE(reply.json.value("ca-name").toString(), QString("tarvo-client.ovpn"));
    QCOMPARE(reply.json.value("ca-text").toString().toUtf8(), config);
    QVERIFY(reply.json.value("ver").isString());

    // The password hash is accepted in either letter case.
    QVERIFY(!server.Get(ServerPaths::PathLogout, {{"token", reply.json.value("token").toString().toUtf8()}})
                 .json.isEmpty());
    // This request also leaves out "domain" and "ver", so a login succeeds without them.
    const HttpReply lower =
        server.Get(ServerPaths::PathLogin,
                   {{"user", "admin"}, {"password", MgmtServerProcess::Md5Upper("AdminPass2024").toLower()}});
    QCOMPARE(lower.Code(), 0);
}

// Three kinds of refusal are told apart: 1 for credentials that don't match, 11 for an item that
// is too long and 100 for an item that is not there.
void TestMgmtSession::loginRefused_data() {
    QTest::addColumn<Items>("items");
    QTest::addColumn<int>("code");
    const QByteArray good = MgmtServerProcess::Md5Upper("AdminPass2024");
    QTest::newRow("wrong password") << Items{{"user", "admin"}, {"password", MgmtServerProcess::Md5Upper("x")}} << 1;
    QTest::newRow("clear password") << Items{{"user", "admin"}, {"password", "AdminPass2024"}} << 1;
    // An unknown name gets the same 1 as a wrong password, so the code does not tell which of the
    // two was wrong.
    QTest::newRow("unknown user") << Items{{"user", "nobody"}, {"password", good}} << 1;
    // An empty name counts as present, so it fails as a wrong credential with 1, while an absent
    // password item gives 100.
    QTest::newRow("empty user") << Items{{"user", ""}, {"password", good}} << 1;
    QTest::newRow("user of 33 characters") << Items{{"user", QByteArray(33, 'a')}, {"password", good}} << 11;
    QTest::newRow("password item of 65") << Items{{"user", "admin"}, {"password", QByteArray(65, 'A')}} << 11;
    QTest::newRow("no password item") << Items{{"user", "admin"}} << 100;
    QTest::newRow("no items") << Items{} << 100;
}

void TestMgmtSession::loginRefused() {
    QFETCH(Items, items);
    QFETCH(int, code);
    MgmtServerProcess server;
    QVERIFY(server.Start());
    // Sent as raw items and not through Login(), so that missing and oversized items reach the
    // server as the row states them.
    const HttpReply reply = server.Get(ServerPaths::PathLogin, items);
    QVERIFY2(reply.HasEnvelope(), reply.body.constData());
    QVERIFY(!reply.Succeeded());
    QCOMPARE(reply.Code(), code);
    QVERIFY(!reply.json.contains("token"));
}

// A user holds at most one sign-in, and only its end makes room for the next. The test goes
// through sign-in, a refused second sign-in, sign-out, use of the dead token and a new sign-in.
void TestMgmtSession::oneSignInPerUserUntilLogout() {
    MgmtServerProcess server;
    QVERIFY(server.Start());
    const QByteArray token = server.AdminToken();
    QVERIFY(!token.isEmpty());
    QCOMPARE(server.Get(ServerPaths::PathBeats, {{"token", token}}).Code(), 0);

    // The password is right, so the code 2 can come only from the sign-in that is still open.
    const HttpReply second =
        server.Get(ServerPaths::PathLogin,
                   {{"user", "admin"}, {"password", MgmtServerProcess::Md5Upper(MgmtServerProcess::kAdminPassword)}});
    QCOMPARE(second.Code(), 2);
    QVERIFY(!second.Succeeded());

    const HttpReply logout = server.Get(ServerPaths::PathLogout, {{"token", token}});
    QVERIFY(logout.Succeeded());
    QCOMPARE(logout.Code(), 0);
    // The token is gone: signing out again and every request report the lost sign-in.
    QCOMPARE(server.Get(ServerPaths::PathLogout, {{"token", token}}).Code(), 1);
    QCOMPARE(server.Get(ServerPaths::PathBeats, {{"token", token}}).Code(), 1);
    QCOMPARE(server.Get(ServerPaths::PathDeviceList, {{"token", token}}).Code(), 1);
    // A request without a token item gives the same 1 as a dead token, and not the 100 that a
    // login with missing items gets.
    QCOMPARE(server.Get(ServerPaths::PathBeats).Code(), 1);

    // Signing in after the sign-out must work and must give a different token, or the old one
    // would become valid again.
    const QByteArray again = server.AdminToken();
    QVERIFY(!again.isEmpty());
    QVERIFY(again != token);
}

// With a timeout of 2 seconds, one user sends heartbeats and the other is silent. The silent one
// must drop out, neither too early nor at the cost of the others.
void TestMgmtSession::sessionsExpireWithoutHeartbeats() {
    MgmtServerProcess server;
    QVERIFY(server.Start({"--session-timeout", "2"}));
    const QByteArray admin = server.AdminToken();
    QVERIFY(server.AddUser(admin, "alice", "alicepass1"));
    QVERIFY(server.AddUser(admin, "bob", "bobpass123"));
    const QByteArray alice = server.Login("alice", "alicepass1");
    const QByteArray bob = server.Login("bob", "bobpass123");
    QVERIFY(!alice.isEmpty() && !bob.isEmpty());

    // Looks the user up in the administrator's list and gives false for a name that is not there.
    // Every call uses the administrator's token, which also keeps that sign-in alive during the
    // wait.
    auto isOnline = [&](const QString& name) {
        const HttpReply list = server.Get(ServerPaths::PathUsrList, {{"token", admin}});
        for (const QJsonValue& user : list.json.value("userlist").toArray()) {
            if (user.toObject().value("user").toString() == name) return user.toObject().value("online").toBool();
        }
        return false;
    };
    QVERIFY(isOnline("alice"));
    QVERIFY(isOnline("bob"));

    // Alice keeps beating (and the administrator keeps asking); Bob sends nothing and expires.
    bool aliceAlive = true;
    QElapsedTimer elapsed;
    elapsed.start();
    // The expression is evaluated again on each try, so one lambda both sends Alice's heartbeat
    // and looks at Bob. The wait ends when Bob is offline, or fails after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Once a heartbeat fails, the flag stays false and no more are sent, so a later
            // success cannot hide the loss.
            aliceAlive = aliceAlive && server.Get(ServerPaths::PathBeats, {{"token", alice}}).Code() == 0;
            return !isOnline("bob");
        }(),
        30000);
    QVERIFY(aliceAlive);
    // The clock starts after Bob's sign-in, so his silence is slightly longer than the time
    // measured. The check asks for 1500 ms of the 2000.
    QVERIFY(elapsed.elapsed() >= 1500);  // not before its time (with a margin for timer granularity)
    QVERIFY(isOnline("alice"));

    // An expired token is answered with 1, the same code as after a sign-out.
    const HttpReply beat = server.Get(ServerPaths::PathBeats, {{"token", bob}});
    QVERIFY(!beat.Succeeded());
    QCOMPARE(beat.Code(), 1);
    QCOMPARE(server.Get(ServerPaths::PathDeviceList, {{"token", bob}}).Code(), 1);
    // An expired sign-in does not block signing in again.
    QVERIFY(!server.Login("bob", "bobpass123").isEmpty());
}

// Refusals differ by cause: 2 when a user names someone else, 3 when the administrator names an
// unknown user, 4 for a wrong old password and 5 for an unacceptable new one. "oldPassword" is
// clear text that the test hashes, while "newHash" is sent as it stands.
void TestMgmtSession::changePassword_data() {
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("oldPassword");
    QTest::addColumn<QByteArray>("newHash");
    QTest::addColumn<int>("code");
    const QByteArray fresh = MgmtServerProcess::Md5Upper("newpass123");
    QTest::newRow("own, right old") << QByteArray("alice") << QByteArray("alice") << QByteArray("alicepass1") << fresh
                                    << 0;
    QTest::newRow("own, wrong old") << QByteArray("alice") << QByteArray("alice") << QByteArray("guess12345") << fresh
                                    << 4;
    // The server sees only hashes, so an empty new password can be noticed only by its known hash.
    QTest::newRow("new is empty password") << QByteArray("alice") << QByteArray("alice") << QByteArray("alicepass1")
                                           << MgmtServerProcess::Md5Upper("") << 5;
    QTest::newRow("new not a hash") << QByteArray("alice") << QByteArray("alice") << QByteArray("alicepass1")
                                    << QByteArray("newpass123") << 5;
    // Bob's old password is right here, so the refusal rests on the caller alone. The next row
    // gives the same 2 for a name that does not exist.
    QTest::newRow("user for another") << QByteArray("alice") << QByteArray("bob") << QByteArray("bobpass1") << fresh
                                      << 2;
    QTest::newRow("user for nobody") << QByteArray("alice") << QByteArray("nobody") << QByteArray("x") << fresh << 2;
    QTest::newRow("admin for nobody") << QByteArray("admin") << QByteArray("nobody") << QByteArray("x") << fresh << 3;
    // The admin page sends the hash of an empty old password when it sets a user's password.
    QTest::newRow("admin for a user") << QByteArray("admin") << QByteArray("bob") << QByteArray("") << fresh << 0;
    // The administrator may skip the old password for other users but not for himself.
    QTest::newRow("admin own, wrong old") << QByteArray("admin") << QByteArray("admin") << QByteArray("") << fresh << 4;
}

void TestMgmtSession::changePassword() {
    QFETCH(QByteArray, caller);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, oldPassword);
    QFETCH(QByteArray, newHash);
    QFETCH(int, code);

    MgmtServerProcess server;
    QVERIFY(server.Start());
    const QByteArray admin = server.AdminToken();
    QVERIFY(server.AddUser(admin, "alice", "alicepass1"));
    QVERIFY(server.AddUser(admin, "bob", "bobpass1"));
    // The test accounts have passwords formed from the name and "pass1", so "alice" signs in with
    // "alicepass1". The administrator is signed in already, and a second login would be refused.
    const QByteArray token = caller == "admin" ? admin : server.Login(caller, caller + "pass1");
    QVERIFY(!token.isEmpty());

    const HttpReply reply =
        server.Get(ServerPaths::PathUsrChangePassword, {{"token", token},
                                                        {"user", target},
                                                        {"oldPassword", MgmtServerProcess::Md5Upper(oldPassword)},
                                                        {"newPassword", newHash}});
    QVERIFY2(reply.HasEnvelope(), reply.body.constData());
    QCOMPARE(reply.Code(), code);
    QCOMPARE(reply.Succeeded(), code == 0);

    // No such account exists, so there is no password left to try.
    if (target == "nobody") return;
    // Sign the caller out so that the target (perhaps the caller) may sign in.
    QCOMPARE(server.Get(ServerPaths::PathLogout, {{"token", token}}).Code(), 0);
    const QByteArray original = target == "admin" ? MgmtServerProcess::kAdminPassword : target + "pass1";
    const bool changed = code == 0;
    // "newpass123" is the clear text behind the hash used in most rows. After a refused change,
    // this login must fail as well.
    const QByteArray withNew = server.Login(target, "newpass123");
    QCOMPARE(withNew.isEmpty(), !changed);
    // The old password is tried only after a refusal. After a successful change the target has
    // just signed in, so another login would fail anyway and show nothing about the old password.
    if (!changed) QVERIFY(!server.Login(target, original).isEmpty());
}

void TestMgmtSession::passwordsStoredOnlyHashedAndKeptAcrossRestarts() {
    MgmtServerProcess server;
    QVERIFY(server.Start());
    const QByteArray admin = server.AdminToken();
    QVERIFY(server.AddUser(admin, "carol", "carolpass1"));
    QCOMPARE(server.Stop(), 0);  // SIGTERM ends it cleanly

    QByteArray stored;
    // SQLite in write-ahead mode may keep recent changes in a "-wal" file beside the database, so
    // both are searched. A file that cannot be opened is skipped, since the log may be gone after
    // a clean stop.
    for (const char* suffix : {"", "-wal"}) {
        QFile file(server.DbPath() + suffix);
        if (file.open(QIODevice::ReadOnly)) stored += file.readAll();
    }
    // Shows that stored password records were really read. Without it, the absence checks below
    // would also pass on empty data.
    QVERIFY(stored.contains("$argon2id$"));
    // Neither the clear text nor the MD5 hash in either letter case may be stored, since that hash
    // is what a client sends to sign in.
    for (const QByteArray& password : {QByteArray("carolpass1"), MgmtServerProcess::kAdminPassword}) {
        QVERIFY(!stored.contains(password));
        QVERIFY(!stored.contains(MgmtServerProcess::Md5Upper(password)));
        QVERIFY(!stored.contains(MgmtServerProcess::Md5Upper(password).toLower()));
    }
#ifndef _WIN32  // Qt on Windows derives these bits from the read-only flag, not from the Linux peer's mode
    // The mask keeps just the read bits of group and others, and both must be off.
    QCOMPARE(QFile(server.DbPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif

    // Restarted on the same file, without the administrator password: the accounts are still there.
    MgmtServerProcess again;
    // The empty second argument means that no administrator password is given. Unlike with a new
    // database, start-up must succeed, because the account is already in the file.
    QVERIFY(again.Start({}, QByteArray(), server.DbPath()));
    QVERIFY(!again.Login("carol", "carolpass1").isEmpty());
    QVERIFY(!again.AdminToken().isEmpty());
    // Each server is stopped before the next one is started on the same database file.
    QCOMPARE(again.Stop(), 0);

    // The administrator password changes only when asked to.
    MgmtServerProcess ignored;
    QVERIFY(ignored.Start({}, "OtherPass99", server.DbPath()));
    QVERIFY(ignored.Login("admin", "OtherPass99").isEmpty());
    QCOMPARE(ignored.Stop(), 0);
    MgmtServerProcess reset;
    // The same password as in the run before, now with the option: the old administrator password
    // stops working, the new one works, and Carol's account is unaffected.
    QVERIFY(reset.Start({"--reset-admin-password"}, "OtherPass99", server.DbPath()));
    QVERIFY(reset.Login("admin", MgmtServerProcess::kAdminPassword).isEmpty());
    QVERIFY(!reset.Login("admin", "OtherPass99").isEmpty());
    QVERIFY(!reset.Login("carol", "carolpass1").isEmpty());
}

// Exit code 2 stands for a command line that cannot be used, and 1 for a valid one that fails at
// start-up. "DB" and "BUSY" are replaced in startupFailures(), and port 0 lets the system choose a
// free port.
void TestMgmtSession::startupFailures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::newRow("help") << QStringList{"--help"} << false << 0 << "--listen ADDR:PORT";
    QTest::newRow("new database without administrator password")
        << QStringList{"--listen", "127.0.0.1:0", "--db", "DB"} << false << 1 << "";
    QTest::newRow("unknown option") << QStringList{"--listen", "127.0.0.1:0", "--db", "DB", "--frobnicate"} << true << 2
                                    << "";
    QTest::newRow("no listen address") << QStringList{"--db", "DB"} << true << 2 << "";
    // 70000 is above 65535, the highest TCP port.
    QTest::newRow("bad port") << QStringList{"--listen", "127.0.0.1:70000", "--db", "DB"} << true << 2 << "";
    QTest::newRow("missing vpn configuration")
        << QStringList{"--listen", "127.0.0.1:0", "--db", "DB", "--vpn-config", "/nonexistent/x.ovpn"} << true << 1
        << "";
    QTest::newRow("address in use") << QStringList{"--listen", "127.0.0.1:BUSY", "--db", "DB"} << true << 1 << "";
}

void TestMgmtSession::startupFailures() {
    QFETCH(QStringList, args);
    QFETCH(bool, withPassword);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);

    // The directory is new for each row, so the database never exists beforehand. The row without
    // an administrator password depends on that.
    QTemporaryDir dir;
    QTcpServer busy;
    // Listens on a port chosen by the system and holds it until the test ends, so the row "address
    // in use" meets a port that is really taken.
    QVERIFY(busy.listen(QHostAddress::LocalHost));
    for (QString& arg : args) {
        if (arg == "DB") arg = dir.filePath("mgmt.db");
        arg.replace("BUSY", QString::number(busy.serverPort()));
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value inherited from the caller's environment would let the row without a password start
    // normally.
    env.remove("TARVO_ADMIN_PASSWORD");
    if (withPassword) env.insert("TARVO_ADMIN_PASSWORD", "somePassword1");
    process.setProcessEnvironment(env);
    TestSupport::SetLinuxProgram(process, MgmtServerProcess::Program(), args + QStringList{"--hash-cost", "min"});
    process.start();
    // Every row must end by itself; a server that keeps running fails here after 20 seconds.
    QVERIFY(process.waitForFinished(20000));
    // Checked before the exit code, which has no meaning if the process crashed.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray out = process.readAllStandardOutput();
    if (!stdoutHas.isEmpty()) QVERIFY(out.contains(stdoutHas.toUtf8()));
    if (exitCode != 0) QVERIFY(!process.readAllStandardError().isEmpty());  // says why
}

void TestMgmtSession::listensOnlyOnTheGivenAddress() {
    MgmtServerProcess server;
    QVERIFY(server.Start());
    QTcpSocket other;
    other.connectToHost(QHostAddress("127.0.0.2"), server.Port());
    QVERIFY(!other.waitForConnected(5000));
    // A refusal, unlike a timeout, shows that the host was reached and nothing listens there.
    QCOMPARE(other.error(), QAbstractSocket::ConnectionRefusedError);
    // Code 1 is the normal answer to a heartbeat without a token, so the server is up and the
    // refusal above was not due to a dead process.
    QCOMPARE(server.Get(ServerPaths::PathBeats).Code(), 1);  // while 127.0.0.1 answers
}

QTEST_GUILESS_MAIN(TestMgmtSession)
#include "tst_mgmt_session.moc"
