#include <signal.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include "shell/AppFrmWnd.h"
#include "shell/AppLogin.h"
#include "platform/AppSettings.h"
#include "boxlink/BoxLink.h"
#include "widgets/ErrMsgBox.h"
#include "MgmtServerProcess.h"
#include "OpenVpnLab.h"
#include "widgets/PixmapLineEdit.h"
#include "server/ServerClient.h"
#include "TestSupport.h"
#include "userconsole/UserPage.h"
#include "platform/VpnDir.h"
#include "WidgetTestMain.h"

// The client's tunnel with the real OpenVPN program: a handshake with a real server, one child at a time,
// and no child left behind when the client is killed.
class TestRealTunnel : public QObject {
    Q_OBJECT

    static constexpr int kKillRounds = 20;

    OpenVpnLab m_vpn;
    MgmtServerProcess m_server;
    QTemporaryDir m_work;

    static QString ExeOf(qint64 pid) { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(); }

    stLoginData Login(const QString& user) const {
        stLoginData data;
        data.strServer = QStringLiteral("127.0.0.1:%1").arg(m_server.Port());
        data.strUsrName = user;
        data.strUsrPasswd = QStringLiteral("pw-") + user;
        data.strVersion = QString::fromLatin1(kClientProtocolVersion);
        data.strVpnDir = Platform::GetVpnDir();
        return data;
    }

private slots:
    void initTestCase() {
        const QString missing = OpenVpnLab::Missing();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        QVERIFY2(m_vpn.Start(), qPrintable(m_vpn.Error()));
        QVERIFY(m_work.isValid());
        const QStringList vpnOptions = m_vpn.WriteServerOptions(m_work.filePath(QStringLiteral("client.ovpn")));
        QVERIFY(!vpnOptions.isEmpty());
        QVERIFY(m_server.Start(vpnOptions + QStringList{"--box-timeout", "3600"}));
        const QByteArray admin = m_server.AdminToken();
        for (int i = 0; i <= kKillRounds; ++i) {
            const QByteArray user = "u" + QByteArray::number(i), box = "B" + QByteArray::number(i);
            QVERIFY(m_server.AddUser(admin, user, "pw-" + user, 0));
            QVERIFY(m_server.AddBox(admin, box));
            QVERIFY(m_server.Associate(admin, user, {box}));
            QVERIFY(m_server.Report(box).Succeeded());
        }
        QVERIFY(m_server.AddUser(admin, "pageuser", "pw-pageuser", 0));
        QVERIFY(m_server.AddBox(admin, "BPAGE"));
        QVERIFY(m_server.Associate(admin, "pageuser", {"BPAGE"}));
        QVERIFY(m_server.Report("BPAGE").Succeeded());

        // The tunnel folder: the system's OpenVPN program under the name the client starts.
        QVERIFY(QDir::setCurrent(m_work.path()));
        const QString dir = Platform::GetVpnDir();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("config")));
        QVERIFY(QFile::link(OpenVpnLab::OpenVpnProgram(), dir + Platform::TunnelProgramName()));
    }

    void handshakeOneChildAndDisconnect() {
        ServerClient client;
        BoxLink link(&client);
        QSignalSpy login(&client, &ServerClient::LoginSignal);
        client.Login(Login(QStringLiteral("u0")));
        QVERIFY(login.wait(30000));
        QCOMPARE(login.first().at(0).toBool(), true);

        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("B0");
        link.Connect(box);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        const qint64 first = link.TunnelProcess().ProcessId();
        QCOMPARE(ExeOf(first), QFileInfo(OpenVpnLab::OpenVpnProgram()).canonicalFilePath());
        QTRY_VERIFY2_WITH_TIMEOUT(OpenVpnLab::TunnelUp(link), qPrintable(m_vpn.ServerLog()), 60000);

        // A second connect leaves exactly one child, which completes its own handshake.
        link.Connect(box);
        QVERIFY(connected.wait(30000));
        QCOMPARE(connected.takeFirst().at(0).toBool(), true);
        const qint64 second = link.TunnelProcess().ProcessId();
        QVERIFY(second != first);
        QVERIFY(!TestSupport::IsAlive(first));
        QVERIFY(TestSupport::IsAlive(second));
        QTRY_VERIFY2_WITH_TIMEOUT(OpenVpnLab::TunnelUp(link), qPrintable(m_vpn.ServerLog()), 60000);

        QSignalSpy disconnected(&link, &BoxLink::DisconnectSignal);
        link.Disconnect(box);
        QVERIFY(disconnected.wait(30000));
        QCOMPARE(disconnected.first().at(0).toBool(), true);
        QVERIFY(!TestSupport::IsAlive(second));

        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();
        QVERIFY(out.wait(30000));
    }

    // A server text with a directive that makes the program write a file (or run one) of the server's choosing:
    // the real program is never started on it, and nothing appears at that path. The profile around it is
    // the one that connects above.
    void refusedDirectiveStartsNothing_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("directive");
        QTest::newRow("writepid") << "writepid %1" << "writepid";
        QTest::newRow("log") << "log %1" << "log";
        QTest::newRow("status") << "status %1 1" << "status";
        QTest::newRow("management socket") << "management %1 unix" << "management";
        QTest::newRow("up script") << "script-security 2\nup \"/bin/touch %1\"" << "script-security";
        QTest::newRow("after an indented end tag") << "<ca>\n  </ca>\nwritepid %1\n</ca>" << "writepid";
    }
    void refusedDirectiveStartsNothing() {
        QFETCH(QString, line);
        QFETCH(QString, directive);
        const QString target = m_work.filePath(QStringLiteral("planted-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        const QString confPath = m_work.filePath(QStringLiteral("refused.ovpn"));
        {
            QFile conf(confPath);
            QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
            conf.write((m_vpn.ClientConfig() + line.arg(target) + QLatin1Char('\n')).toUtf8());
        }
        MgmtServerProcess server;
        QVERIFY(server.Start({"--box-timeout", "3600", "--vpn-config", confPath, "--vpn-server",
                              QStringLiteral("127.0.0.1:%1").arg(m_vpn.Port())}));
        const QByteArray admin = server.AdminToken();
        QVERIFY(server.AddUser(admin, "r", "pw-r", 0));
        QVERIFY(server.AddBox(admin, "BR"));
        QVERIFY(server.Associate(admin, "r", {"BR"}));
        QVERIFY(server.Report("BR").Succeeded());

        ServerClient client;
        BoxLink link(&client);
        QSignalSpy login(&client, &ServerClient::LoginSignal);
        stLoginData data = Login(QStringLiteral("r"));
        data.strServer = QStringLiteral("127.0.0.1:%1").arg(server.Port());
        client.Login(data);
        QVERIFY(login.wait(30000));
        QCOMPARE(login.first().at(0).toBool(), true);
        QSignalSpy connected(&link, &BoxLink::ConnectSignal);
        QSignalSpy released(&link, &BoxLink::DisconnectSignal);
        stBoxData box;
        box.strSN = QStringLiteral("BR");
        link.Connect(box);
        QVERIFY(!connected.isEmpty() || connected.wait(30000));
        QCOMPARE(connected.first().at(0).toBool(), false);
        const QString shown = connected.first().at(2).toString();
        QVERIFY2(shown.contains(QStringLiteral("“%1”").arg(directive)), qPrintable(shown));
        QVERIFY(!link.TunnelProcess().IsRunning());
        QVERIFY(!released.isEmpty() || released.wait(30000));
        QCOMPARE(released.first().at(0).toBool(), true);
        QVERIFY(!QFile::exists(target));

        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();
        QVERIFY(out.wait(30000));
    }

    // As a user would: sign in on the login page, select the box on the user page, connect, disconnect.
    void throughTheLoginAndUserPages() {
        Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"),
                                           QStringLiteral("127.0.0.1:%1").arg(m_server.Port()));
        QStringList shown;
        ErrMsgBox::SetAnswerHook([&](ErrMsgBox* box) {
            shown << box->Text();
            box->accept();
        });
        const auto unhook = qScopeGuard([] { ErrMsgBox::SetAnswerHook(nullptr); });

        AppFrmWnd frame;
        frame.show();
        frame.LoginPage()->findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(QStringLiteral("pageuser"));
        frame.LoginPage()->findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))->setText(QStringLiteral("pw-pageuser"));
        frame.LoginPage()->findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(frame.findChild<UserPage*>(), 60000);
        auto* page = frame.findChild<UserPage*>();
        auto* table = page->findChild<QTableView*>(QStringLiteral("deviceTableWidget"));
        QTRY_VERIFY_WITH_TIMEOUT(table->model() && table->model()->rowCount() == 1, 60000);
        table->selectRow(0);
        auto* connectBtn = page->findChild<QPushButton*>(QStringLiteral("connectDeviceBtn"));
        QTRY_VERIFY_WITH_TIMEOUT(connectBtn->isEnabled(), 30000);

        connectBtn->click();
        QTRY_VERIFY2_WITH_TIMEOUT(frame.Link()->TunnelProcess().IsRunning(), qPrintable(shown.join('|')), 60000);
        const qint64 tunnel = frame.Link()->TunnelProcess().ProcessId();
        QCOMPARE(ExeOf(tunnel), QFileInfo(OpenVpnLab::OpenVpnProgram()).canonicalFilePath());
        QTRY_VERIFY2_WITH_TIMEOUT(OpenVpnLab::TunnelUp(*frame.Link()), qPrintable(m_vpn.ServerLog()), 60000);

        // The same button now ends the connection, and the tunnel with it.
        QTRY_VERIFY_WITH_TIMEOUT(connectBtn->isEnabled(), 30000);
        connectBtn->click();
        QTRY_VERIFY2_WITH_TIMEOUT(!TestSupport::IsAlive(tunnel), qPrintable(shown.join('|')), 60000);
        QVERIFY(!frame.Link()->TunnelProcess().IsRunning());

        QSignalSpy out(frame.Client(), &ServerClient::LogoutSignal);
        frame.Client()->Logout();
        QVERIFY(out.wait(30000));
    }

    void killedClientLeavesNoTunnel() {
        for (int round = 1; round <= kKillRounds; ++round) {
            QProcess host;
            host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            host.start(TestSupport::BinaryDir() + QStringLiteral("/tests/e2e/tunnelclient"),
                       {QStringLiteral("127.0.0.1:%1").arg(m_server.Port()), QStringLiteral("u%1").arg(round),
                        QStringLiteral("pw-u%1").arg(round), QStringLiteral("B%1").arg(round)});
            QVERIFY(host.waitForStarted(30000));
            QTRY_VERIFY_WITH_TIMEOUT(host.canReadLine() || host.state() != QProcess::Running, 60000);
            const QByteArray line = host.readLine().trimmed();
            QVERIFY2(line.startsWith("tunnel "), line.constData());
            const qint64 tunnel = line.mid(7).toLongLong();
            QVERIFY(TestSupport::IsAlive(tunnel));

            ::kill(pid_t(host.processId()), SIGKILL);
            QVERIFY(host.waitForFinished(30000));
            // The kernel ends the tunnel with its parent: well within two seconds.
            QTRY_VERIFY2_WITH_TIMEOUT(!TestSupport::IsAlive(tunnel), qPrintable(QStringLiteral("round %1").arg(round)), 2000);
        }
    }
};

TARVO_WIDGET_TEST_MAIN(TestRealTunnel)
#include "tst_realtunnel.moc"
