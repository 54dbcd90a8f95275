// The management server over HTTPS: the client checks the server's certificate against the system's CAs plus
// the configured CA file, refuses a bad one before anything is sent, and keeps the connection between requests.

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include "MgmtServerProcess.h"
#include "server/ServerClient.h"
#include "server/ServerProtocol.h"
#include "TestPki.h"

class TestHttps : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TestPki m_pki{m_dir.path()};
    MgmtServerProcess m_server;  // HTTPS with a good certificate, the whole test long

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static stLoginData LoginData(const QString& server, const QString& caFile) {
        stLoginData data;
        data.strVersion = QString::fromLatin1(kClientProtocolVersion);
        data.strUsrName = QStringLiteral("alice");
        data.strUsrPasswd = QStringLiteral("alice-pw");
        data.strServer = server;
        data.strCaFile = caFile;
        data.strVpnDir = QStringLiteral("vpn/x64/");
        return data;
    }

    static QList<QVariant> SignIn(ServerClient& client, const stLoginData& data) {
        QSignalSpy spy(&client, &ServerClient::LoginSignal);
        client.Login(data);
        if (spy.isEmpty() && !spy.wait(30000)) return {};
        return spy.takeFirst();
    }

    static void SignOut(ServerClient& client) {
        if (client.IsLogout()) return;
        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();
        if (out.isEmpty()) out.wait(30000);
    }

    // Starts a server with the users and boxes every case needs; its log goes to logFile.
    bool StartServer(MgmtServerProcess& server, const QString& cert, const QString& logFile) {
        if (!cert.isEmpty()) server.SetTls(m_pki.Cert(cert), m_pki.Key(cert), m_pki.Cert(QStringLiteral("ca")));
        server.SetErrorLogFile(logFile);
        if (!server.Start({"--box-timeout", "3600"})) return false;
        // The test's own requests check the certificate too: a refused one cannot be set up this way, and
        // needs no users, as the sign-in never reaches it.
        if (cert != QLatin1String("good") && !cert.isEmpty()) return true;
        const QByteArray admin = server.AdminToken();
        return !admin.isEmpty() && server.AddUser(admin, "alice", "alice-pw", 7) && server.AddBox(admin, "TB1") &&
               server.Associate(admin, "alice", {"TB1"}) &&
               server.Get(ServerPaths::PathLogout, {{"token", admin}}).Succeeded();
    }

    static QByteArray ReadLog(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        qRegisterMetaType<QNetworkReply*>();
        QVERIFY2(m_pki.MakeCa(QStringLiteral("ca")), qPrintable(m_pki.Error()));
        QVERIFY2(m_pki.MakeCa(QStringLiteral("other-ca")), qPrintable(m_pki.Error()));
        const QString loopback = QStringLiteral("IP:127.0.0.1,DNS:localhost");
        QVERIFY2(m_pki.MakeServer(QStringLiteral("good"), QStringLiteral("ca"), loopback), qPrintable(m_pki.Error()));
        QVERIFY2(m_pki.MakeServer(QStringLiteral("untrusted"), QStringLiteral("other-ca"), loopback),
                 qPrintable(m_pki.Error()));
        QVERIFY2(m_pki.MakeServer(QStringLiteral("wrong-host"), QStringLiteral("ca"),
                                  QStringLiteral("DNS:mgmt.elsewhere.example")),
                 qPrintable(m_pki.Error()));
        QVERIFY2(m_pki.MakeServer(QStringLiteral("expired"), QStringLiteral("ca"), loopback, -1),
                 qPrintable(m_pki.Error()));
        QVERIFY(StartServer(m_server, QStringLiteral("good"), Path(QStringLiteral("good.log"))));
        // A sign-in writes the tunnel configuration under the working folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(QDir().mkpath(QStringLiteral("vpn/x64/config")));
    }

    // Qt loads OpenSSL at run time: without it every https sign-in would fail.
    void tlsBackendLoads() {
        QVERIFY2(QSslSocket::supportsSsl(), qPrintable(QSslSocket::sslLibraryBuildVersionString()));
        QVERIFY(QSslSocket::sslLibraryVersionNumber() >= 0x30000000L);
    }

    void serverSetting_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("base");
        QTest::newRow("bare host and port") << "127.0.0.1:8080"
                                            << "http://127.0.0.1:8080";
        QTest::newRow("bare host") << "mgmt.example"
                                   << "http://mgmt.example";
        QTest::newRow("https") << "https://mgmt.example:8443"
                               << "https://mgmt.example:8443";
        QTest::newRow("http, final slash") << "http://127.0.0.1:80/"
                                           << "http://127.0.0.1:80";
        QTest::newRow("scheme and host in capitals") << "HTTPS://Mgmt.Example:8443"
                                                     << "https://mgmt.example:8443";
        QTest::newRow("IPv6") << "https://[::1]:8443"
                              << "https://[::1]:8443";
        QTest::newRow("other scheme") << "ftp://mgmt.example:21" << QString();
        QTest::newRow("path") << "https://mgmt.example:8443/api" << QString();
        QTest::newRow("query") << "https://mgmt.example:8443?x=1" << QString();
        QTest::newRow("user") << "https://bob@mgmt.example:8443" << QString();
        QTest::newRow("no host") << "https://" << QString();
        QTest::newRow("bad port") << "https://mgmt.example:99999" << QString();
    }
    void serverSetting() {
        QFETCH(QString, setting);
        QFETCH(QString, base);
        QString error;
        QCOMPARE(ServerProtocol::ServerBase(setting, &error), base);
        QCOMPARE(error.isEmpty(), !base.isEmpty());
        if (base.isEmpty()) {
            // Refused before anything is sent, as a sign-in error.
            ServerClient client;
            const QList<QVariant> args = SignIn(client, LoginData(setting, QString()));
            QCOMPARE(args.size(), 4);
            QCOMPARE(args.at(0).toBool(), false);
            QCOMPARE(args.at(3).toString(), QStringLiteral("登录服务器地址无效：") + setting);
        }
    }

    // A whole sign-in over HTTPS: every request goes to the https server and is answered.
    void signInListBeatSignOut() {
        ServerClient client;
        client.SetHeartBeatInterval(100);
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        const QList<QVariant> args = SignIn(client, LoginData(m_server.Address(), m_pki.Cert(QStringLiteral("ca"))));
        QCOMPARE(args.size(), 4);
        QCOMPARE(args.at(3).toString(), QStringLiteral("VPN服务器登录成功"));
        QVERIFY(args.at(0).toBool());

        QSignalSpy list(&client, &ServerClient::QueryBoxListSignal);
        client.QueryBoxList();
        QVERIFY(list.wait(30000));
        QVERIFY(list.first().at(0).toBool());
        const auto boxes = list.first().at(1).value<QVector<stBoxData>>();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().strSN, QStringLiteral("TB1"));

        QTRY_VERIFY_WITH_TIMEOUT(ReadLog(Path(QStringLiteral("good.log"))).contains("GET /user/beats by alice -> 0"),
                                 30000);
        QVERIFY(client.IsLogin());

        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();
        QVERIFY(out.wait(30000));
        QCOMPARE(out.first().at(0).toBool(), true);
        QVERIFY(client.IsLogout());
    }

    // Requests reuse one connection, also after idle times longer than a plain HTTP connection is kept:
    // a heartbeat is no new handshake.
    void connectionKeptAlive() {
        ServerProtocol protocol;
        QSslConfiguration ssl;
        QString error;
        QVERIFY(ServerProtocol::MakeSslConfiguration(m_pki.Cert(QStringLiteral("ca")), ssl, error));
        protocol.SetSslConfiguration(ssl);
        QNetworkAccessManager network;
        QSignalSpy handshakes(&network, &QNetworkAccessManager::encrypted);
        QSignalSpy finished(&network, &QNetworkAccessManager::finished);
        // True when an HTTP reply came back (the token is refused, which does not matter here).
        const auto send = [](QNetworkReply* reply) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            if (!reply->isFinished()) done.wait(30000);
            reply->deleteLater();
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        };
        QVERIFY(send(protocol.Get(&network, m_server.Address(), "/user/beats?token=none")));
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(2500);  // idle on purpose: longer than the server keeps a plain HTTP connection
            QVERIFY(send(protocol.Get(&network, m_server.Address(), "/user/beats?token=none")));
        }
        QCOMPARE(finished.size(), 3);
        QCOMPARE(handshakes.size(), 1);
    }

    // A certificate the client cannot accept ends the sign-in in the handshake: the server never sees the
    // request (it logs every one), and the user reads why.
    void certificateRefused_data() {
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("reason");
        const QString ca = QStringLiteral("ca");
        QTest::newRow("issued by another CA") << "untrusted" << ca << "127.0.0.1"
                                              << "证书的签发者不受信任";
        QTest::newRow("no CA file: the system's CAs alone") << "good" << QString() << "127.0.0.1"
                                                            << "证书的签发者不受信任";
        QTest::newRow("wrong host name") << "wrong-host" << ca << "127.0.0.1"
                                         << "证书上的名称与服务器地址不符";
        QTest::newRow("expired") << "expired" << ca << "127.0.0.1"
                                 << "证书已过期";
    }
    void certificateRefused() {
        QFETCH(QString, cert);
        QFETCH(QString, caFile);
        QFETCH(QString, host);
        QFETCH(QString, reason);
        const QString log = Path(cert + QStringLiteral("-refused.log"));
        MgmtServerProcess server;
        QVERIFY(StartServer(server, cert, log));
        const int requestsBefore = ReadLog(log).count("/user/");

        ServerClient client;
        const QString address = QStringLiteral("https://%1:%2").arg(host).arg(server.Port());
        const QList<QVariant> args =
            SignIn(client, LoginData(address, caFile.isEmpty() ? QString() : m_pki.Cert(caFile)));
        QCOMPARE(args.size(), 4);
        QCOMPARE(args.at(0).toBool(), false);
        QCOMPARE(args.at(3).toString(), QStringLiteral("服务器证书无效：") + reason);
        QVERIFY(!client.IsLogin());

        QCOMPARE(server.Stop(), 0);
        const QByteArray written = ReadLog(log);
        QVERIFY2(written.contains("listening on"), written.constData());
        QVERIFY2(written.count("/user/") == requestsBefore, written.constData());
    }

    // A CA file that is named but cannot be used is an error of its own, not a quiet fall-back to the system's
    // CAs; nothing is sent.
    void caFileUnusable_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << "missing.pem"
                                 << "服务器CA证书文件不存在：";
        QTest::newRow("a folder") << "."
                                  << "服务器CA证书文件无法读取：";
        QTest::newRow("no certificate in it") << "good.log"
                                              << "服务器CA证书文件中没有证书：";
    }
    void caFileUnusable() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        const QString path = file == QLatin1String(".") ? m_dir.path() : Path(file);
        const int before = ReadLog(Path(QStringLiteral("good.log"))).count(ServerPaths::PathLogin);
        ServerClient client;
        const QList<QVariant> args = SignIn(client, LoginData(m_server.Address(), path));
        QCOMPARE(args.size(), 4);
        QCOMPARE(args.at(0).toBool(), false);
        QCOMPARE(args.at(3).toString(), text + path);
        QCOMPARE(ReadLog(Path(QStringLiteral("good.log"))).count(ServerPaths::PathLogin), before);
    }

    // An https setting for a server that speaks plain HTTP fails in the handshake with its own text.
    void httpsToPlainServer() {
        MgmtServerProcess plain;
        QVERIFY(StartServer(plain, QString(), Path(QStringLiteral("plain.log"))));
        ServerClient client;
        const QList<QVariant> args =
            SignIn(client, LoginData(QStringLiteral("https://127.0.0.1:%1").arg(plain.Port()), m_pki.Cert("ca")));
        QCOMPARE(args.size(), 4);
        QCOMPARE(args.at(0).toBool(), false);
        QVERIFY2(args.at(3).toString().startsWith(QStringLiteral("无法与服务器建立加密连接")),
                 qPrintable(args.at(3).toString()));
    }

    // Plain HTTP stays as it was, also when named with its scheme (the CA file does not matter there).
    void plainHttpStillWorks_data() {
        QTest::addColumn<bool>("scheme");
        QTest::newRow("host:port") << false;
        QTest::newRow("http://host:port") << true;
    }
    void plainHttpStillWorks() {
        QFETCH(bool, scheme);
        MgmtServerProcess plain;
        QVERIFY(StartServer(plain, QString(), Path(QStringLiteral("plain.log"))));
        ServerClient client;
        const auto signOut = qScopeGuard([&] { SignOut(client); });
        const QString address = (scheme ? QStringLiteral("http://") : QString()) + plain.Address();
        const QList<QVariant> args = SignIn(client, LoginData(address, Path(QStringLiteral("missing.pem"))));
        QCOMPARE(args.size(), 4);
        QCOMPARE(args.at(3).toString(), QStringLiteral("VPN服务器登录成功"));
        QSignalSpy list(&client, &ServerClient::QueryBoxListSignal);
        client.QueryBoxList();
        QVERIFY(list.wait(30000));
        QVERIFY(list.first().at(0).toBool());
    }
};

QTEST_GUILESS_MAIN(TestHttps)
#include "tst_https.moc"
