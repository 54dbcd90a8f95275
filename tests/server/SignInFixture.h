#pragma once

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "MgmtServerProcess.h"
#include "RawHttpServer.h"
#include "server/ServerClient.h"
#include "TestSupport.h"

// The real management server on loopback with the users alice (boxes TB1, TB3) and bob, the boxes TB1 and
// TB2 online, handing out the tunnel configuration client.ovpn from m_dir; plus the steps the server
// client's tests take on it.
class SignInFixture : public QObject {
protected:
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
        QVERIFY(m_server.Get(ServerPaths::PathLogout, {{"token", client.State().strToken.toUtf8()}}).Succeeded());
    }

    void StartServer() {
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
        QVERIFY(m_server.Get(ServerPaths::PathLogout, {{"token", m_admin}}).Succeeded());
    }
};
