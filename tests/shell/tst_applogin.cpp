/*
 * Signs in through the login page's own widgets and checks what comes out: the success signal, the
 * message boxes, the settings store and the client's state. One management server process with the
 * account alice serves the whole class, and init() empties the settings and points them at it
 * before each test. Tests that need another server overwrite the address before they build a Page.
 * Where a box is expected, RecordMessages() is installed before the click, since its hook is what
 * answers the box. Page signs out when destroyed, which frees alice for the next test.
 */
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "shell/AppFrmWnd.h"
#include "shell/AppLogin.h"
#include "platform/AppSettings.h"
#include "DelayingProxy.h"
#include "widgets/ErrMsgBox.h"
#include "MgmtServerProcess.h"
#include "widgets/PixmapLineEdit.h"
#include "server/ReplyTexts.h"
#include "platform/SecretStore.h"
#include "server/ServerClient.h"
#include "TestPki.h"
#include "WidgetTestMain.h"

using ReplyTexts::DefaultText;
using ReplyTexts::ResultText;

namespace {

// Copies of a box's texts, so they can be checked after the box is gone.
struct Shown {
    QString title;
    QString text;
};

// Answers every message box with OK and records what it showed.
QList<Shown>* RecordMessages() {
    // Static, so the hook can use it without a capture and the returned pointer stays valid after
    // this function ends. There is one list for the program: a further call empties what an
    // earlier pointer sees.
    static QList<Shown> shown;
    shown.clear();
    ErrMsgBox::SetAnswerHook([](ErrMsgBox* box) {
        shown << Shown{box->Title(), box->Text()};
        // Ends the box as its OK button would, so the page's code carries on without a user.
        box->accept();
    });
    return &shown;
}

// What the settings store holds: the file on Linux; on Windows, the registry's values as "name=value" lines.
QByteArray StoredSettings() {
    const auto settings = Platform::OpenSettings();
#ifdef _WIN32
    // Built in the same "name=value" form as the Linux file, so a search such as "usrName=alice"
    // works on both platforms.
    QByteArray text;
    for (const QString& key : settings->allKeys())
        text += (key + QLatin1Char('=') + settings->value(key).toString() + QLatin1Char('\n')).toUtf8();
    return text;
#else
    // Read as raw bytes rather than through QSettings, so a password left in clear anywhere in the
    // file would be found.
    QFile file(settings->fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
#endif
}

}  // namespace

// The login page, driven as a user would, against the real management server.
class TestAppLogin : public QObject {
    Q_OBJECT

    MgmtServerProcess m_server;

    // A login page with its own client. Members are built in the order written and destroyed in
    // reverse, so the page gets a finished client and is gone before that client is. Keep client
    // above login.
    struct Page {
        ServerClient client;
        AppLogin login{&client};
        PixmapLineEdit* user() { return login.findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit")); }
        PixmapLineEdit* password() { return login.findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit")); }
        QCheckBox* keep() { return login.findChild<QCheckBox*>(QStringLiteral("keepSecretCheckBox")); }
        QPushButton* button() { return login.findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn")); }
        ~Page() {
            // The spy has to exist before Logout(): a client that is not signed in can answer
            // within the call. wait() sees just signals that come after it starts, so it is
            // skipped when one was already caught; otherwise it would sit out the full 10 s.
            QSignalSpy out(&client, &ServerClient::LogoutSignal);
            client.Logout();
            if (out.isEmpty()) out.wait(10000);
        }
    };

    static void SetServer(const QString& address) {
        Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"), address);
    }
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.Port()); }

    // Clicks the login button and waits until the page is done with it.
    static void SignIn(Page& page) {
        page.button()->click();
        // A click refused on the spot leaves the button enabled and this returns at once. The 60 s
        // are well above the page's own 20 s bound. On a timeout the macro records a failure and
        // leaves SignIn(), not the calling test.
        QTRY_VERIFY_WITH_TIMEOUT(page.button()->isEnabled(), 60000);
    }

private slots:
    // Runs once. The 5 given to alice are the rights that a sign-in hands back later as the second
    // argument of LoginSucess.
    void initTestCase() {
        QVERIFY(m_server.Start());
        const QByteArray admin = m_server.AdminToken();
        QVERIFY(m_server.AddUser(admin, "alice", "alice-pw", 5));
        // The administrator signs in again in frameOpensThePageOfTheUserType, so the session used
        // for the set-up is given back here.
        QVERIFY(m_server.Get(ServerPaths::PathLogout, {{"token", admin}}).Succeeded());
    }
    void init() {
        // Runs before each data row too. Without it a name remembered by an earlier test would
        // fill the fields of the next page and break the check in failures() that usrName is
        // absent.
        Platform::OpenSettings()->clear();
        SetServer(Server());
    }
    // Runs after a failed test as well, so a hook doesn't outlive the test that set it.
    void cleanup() { ErrMsgBox::SetAnswerHook(nullptr); }

    void signInEmitsTypeRightsAndName() {
        auto* shown = RecordMessages();
        Page page;
        page.user()->setText(QStringLiteral("alice"));
        page.password()->setText(QStringLiteral("alice-pw"));
        QSignalSpy success(&page.login, &AppLogin::LoginSucess);
        SignIn(page);
        QCOMPARE(success.size(), 1);
        // In order: user type 1, the rights 5 set in initTestCase, and the name as typed.
        QCOMPARE(success.first(), (QList<QVariant>{1, 5, QStringLiteral("alice")}));
        QVERIFY(shown->isEmpty());
        QVERIFY(page.client.IsLogin());
    }

    void frameOpensThePageOfTheUserType_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("page");
        // The last column is the class name of the page that the frame is expected to open.
        QTest::newRow("administrator") << "admin" << QString::fromLatin1(MgmtServerProcess::kAdminPassword)
                                       << "AdminPage";
        QTest::newRow("user") << "alice"
                              << "alice-pw"
                              << "UserPage";
    }
    void frameOpensThePageOfTheUserType() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, page);
        RecordMessages();
        AppFrmWnd frame;
        auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("mainStack"));
        frame.LoginPage()->findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(user);
        frame.LoginPage()->findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))->setText(password);
        frame.LoginPage()->findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn"))->click();
        // The login page plus the page opened for the user make 2; a failed sign-in would leave
        // the count at 1.
        QTRY_COMPARE_WITH_TIMEOUT(stack->count(), 2, 60000);
        QCOMPARE(stack->currentIndex(), 1);
        // The class name comes from the meta-object, so the test needs no header of either page.
        QCOMPARE(QString::fromLatin1(stack->currentWidget()->metaObject()->className()), page);
        QCOMPARE(frame.CurrentUsrType(), page == QLatin1String("AdminPage") ? 0 : 1);
        // There is no Page here to sign out on destruction, so the test does it and waits for the
        // answer. Otherwise the account could still be in use when the next test signs in.
        QSignalSpy out(frame.Client(), &ServerClient::LogoutSignal);
        frame.Client()->Logout();
        QVERIFY(out.wait(30000));
    }

    void failures_data() {
        // An empty server keeps the address set by init(), "-" removes the setting, and other
        // values replace it.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString ok = QStringLiteral("alice-pw");
        // The rows titled 登录失败 are refused by the page's own checks; those titled 登录错误 went as far
        // as the network. Lengths are tried on both sides of the limit: 129 characters are refused
        // here for a name and 128 are sent, 21 and 20 for a password.
        QTest::newRow("empty name") << "" << "" << ok << "登录失败" << "用户名不能为空";
        QTest::newRow("name of 129") << "" << QString(129, 'a') << ok << "登录失败" << "用户名太长";
        QTest::newRow("empty password") << "" << "alice" << "" << "登录失败" << "用户密码不能为空";
        QTest::newRow("password of 21") << "" << "alice" << QString(21, 'p') << "登录失败" << "用户密码太长";
        QTest::newRow("no server") << "-" << "alice" << ok << "登录失败" << "登录服务器未指定";
        // At the length limits the input passes and reaches the server, which refuses it.
        QTest::newRow("name of 128") << "" << QString(128, 'a') << ok << "登录错误"
                                     << ResultText(ReplyTexts::kLoginRule, 11);
        // The account exists, so this gets the same result 1 as a wrong password, while the
        // unknown name of 128 characters gets 11. The texts are looked up in the reply table, not
        // repeated here.
        QTest::newRow("password of 20") << ""
                                        << "alice" << QString(20, 'p') << "登录错误"
                                        << ResultText(ReplyTexts::kLoginRule, 1);
        QTest::newRow("wrong password") << ""
                                        << "alice"
                                        << "nope"
                                        << "登录错误" << ResultText(ReplyTexts::kLoginRule, 1);
        // Relies on nothing listening on port 1 of this machine. No server reply exists then, so
        // the rule's default text is expected.
        QTest::newRow("unreachable") << "127.0.0.1:1"
                                     << "alice" << ok << "登录错误" << DefaultText(ReplyTexts::kLoginRule);
    }
    void failures() {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, title);
        QFETCH(QString, text);
        if (server == QLatin1String("-"))
            Platform::OpenSettings()->remove(QStringLiteral("vpnConfServer"));
        else if (!server.isEmpty())
            SetServer(server);
        auto* shown = RecordMessages();
        Page page;
        page.user()->setText(user);
        page.password()->setText(password);
        QSignalSpy success(&page.login, &AppLogin::LoginSucess);
        SignIn(page);
        // Exactly one box: a second message for the same failure would be an error too.
        QCOMPARE(shown->size(), 1);
        QCOMPARE(shown->first().title, title);
        QCOMPARE(shown->first().text, text);
        QCOMPARE(success.size(), 0);
        // Nothing is remembered after a failure.
        QVERIFY(!Platform::OpenSettings()->contains(QStringLiteral("usrName")));
    }

    // The server setting and the CA file setting are what an https sign-in uses; a certificate the CA file
    // does not vouch for is a sign-in error with its reason.
    void httpsSignInFromSettings() {
        QTemporaryDir dir;
        TestPki pki(dir.path());
        // Both authorities are made, but the server's certificate is signed by "ca" alone. It
        // carries the IP address because the client connects by address, not by host name.
        QVERIFY2(pki.MakeCa(QStringLiteral("ca")) && pki.MakeCa(QStringLiteral("other-ca")) &&
                     pki.MakeServer(QStringLiteral("server"), QStringLiteral("ca"), QStringLiteral("IP:127.0.0.1")),
                 qPrintable(pki.Error()));
        // A process of its own, since TLS has to be set before Start() and m_server is already
        // running without it.
        MgmtServerProcess server;
        server.SetTls(pki.Cert(QStringLiteral("server")), pki.Key(QStringLiteral("server")),
                      pki.Cert(QStringLiteral("ca")));
        QVERIFY(server.Start());
        const QByteArray admin = server.AdminToken();
        QVERIFY(server.AddUser(admin, "alice", "alice-pw", 5));
        QVERIFY(server.Get(ServerPaths::PathLogout, {{"token", admin}}).Succeeded());
        SetServer(server.Address());
        QVERIFY(server.Address().startsWith(QLatin1String("https://")));

        // Same server and same account, with just the trusted authority changed. The Page is
        // destroyed at the end of each pass, so alice is signed out before the second pass starts.
        for (const QString& ca : {QStringLiteral("ca"), QStringLiteral("other-ca")}) {
            Platform::OpenSettings()->setValue(QStringLiteral("serverCaFile"), pki.Cert(ca));
            auto* shown = RecordMessages();
            Page page;
            page.user()->setText(QStringLiteral("alice"));
            page.password()->setText(QStringLiteral("alice-pw"));
            QSignalSpy success(&page.login, &AppLogin::LoginSucess);
            SignIn(page);
            if (ca == QLatin1String("ca")) {
                QCOMPARE(success.size(), 1);
                QVERIFY(shown->isEmpty());
            } else {
                QCOMPARE(success.size(), 0);
                QCOMPARE(shown->size(), 1);
                QCOMPARE(shown->first().title, QStringLiteral("登录错误"));
                // The box names the reason, the untrusted issuer, instead of the general network
                // message.
                QCOMPARE(shown->first().text, QStringLiteral("服务器证书无效：证书的签发者不受信任"));
            }
        }
    }

    void serverThatNeverAnswersTimesOut() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // Accepts the connections and writes nothing to them, so the page's own time bound has to
        // end the sign-in. The list also serves as proof that a connection came in.
        QList<QTcpSocket*> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        SetServer(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
        auto* shown = RecordMessages();
        Page page;
        page.user()->setText(QStringLiteral("alice"));
        page.password()->setText(QStringLiteral("alice-pw"));
        SignIn(page);
        QCOMPARE(shown->size(), 1);
        QCOMPARE(shown->first().title, QStringLiteral("登录错误"));
        QCOMPARE(shown->first().text, QStringLiteral("登录失败，请检查网络是否正常"));
        QVERIFY(!held.isEmpty());  // the request did arrive
    }

    // The page gives up on a sign-in the server answers late: the late answer signs nobody in, and its token
    // is handed back, so the account can sign in again.
    void lateAnswerSignsNobodyIn() {
        // Sign-ins that never expire: only a sign-out frees the account.
        MgmtServerProcess server;
        // With an hour until expiry, an account that becomes free within this test's 30 s wait was
        // signed out and did not just time out.
        QVERIFY(server.Start({"--session-timeout", "3600"}));
        QVERIFY(server.AddUser(server.AdminToken(), "alice", "alice-pw", 5));
        // Stands between page and server and holds back the answer to the sign-in request until
        // Release().
        DelayingProxy proxy(server.Port(), "GET /user/login");
        SetServer(QStringLiteral("127.0.0.1:%1").arg(proxy.Port()));
        auto* shown = RecordMessages();
        Page page;
        page.user()->setText(QStringLiteral("alice"));
        page.password()->setText(QStringLiteral("alice-pw"));
        QSignalSpy success(&page.login, &AppLogin::LoginSucess);
        SignIn(page);
        QCOMPARE(shown->size(), 1);
        QCOMPARE(shown->first().text, QStringLiteral("登录失败，请检查网络是否正常"));
        // The held answer shows that the server did process the sign-in, so alice has a session
        // there although the page has given up.
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldAnswers(), 1, 30000);

        proxy.Release();
        // Wait for this before the two checks below: once the account is free, the late answer has
        // reached the client and its token has been returned. Checked earlier, they could pass
        // simply because nothing had arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(server.AccountFree("alice", "alice-pw"), 30000);
        QVERIFY(!page.client.IsLogin());
        QCOMPARE(success.size(), 0);
    }

    // A server that answers one byte every few seconds: the 20 s bound counts from the click, not from the
    // last byte, so the same message comes on time while the reply is still on its way.
    void serverThatTricklesTimesOut() {
        // 71 bytes of header and 38 of body make 109 bytes. At one byte every 3 s that takes 327
        // s, far beyond the 20 s bound, within which about 6 bytes go out.
        const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 38\r\n\r\n"
                                 R"({"succeed":true,"error":0,"info":"ok"})";
        QTcpServer trickling;
        QVERIFY(trickling.listen(QHostAddress::LocalHost, 0));
        // Turns null if the socket is deleted, so a later tick of the timer does not write to it.
        QPointer<QTcpSocket> peer;
        int sent = 0;
        QTimer drip;
        connect(&trickling, &QTcpServer::newConnection, this, [&] {
            peer = trickling.nextPendingConnection();
            drip.start(3000);
        });
        connect(&drip, &QTimer::timeout, this, [&] {
            // Counts the bytes the socket accepted, so sent is also the position of the next byte
            // to send.
            if (peer && sent < reply.size()) sent += int(peer->write(reply.mid(sent, 1)));
        });
        SetServer(QStringLiteral("127.0.0.1:%1").arg(trickling.serverPort()));
        auto* shown = RecordMessages();
        Page page;
        page.user()->setText(QStringLiteral("alice"));
        page.password()->setText(QStringLiteral("alice-pw"));
        SignIn(page);
        QCOMPARE(shown->size(), 1);
        QCOMPARE(shown->first().title, QStringLiteral("登录错误"));
        QCOMPARE(shown->first().text, QStringLiteral("登录失败，请检查网络是否正常"));
        // The lower bound shows that the page gave up on a connection that was still active, which
        // a timer restarted by each byte would not have done.
        QVERIFY2(sent >= 3, qPrintable(QString::number(sent)));  // bytes did keep coming
        // Given up long before the whole reply (minutes at this pace) could have come.
        QVERIFY2(sent < reply.size(), qPrintable(QString::number(sent)));
        QVERIFY(!page.client.IsLogin());
    }

    void userTypeWithoutPageOpensNothing() {
        // No real server has a user type 2: a one-reply responder stands in.
        QTcpServer fake;
        QVERIFY(fake.listen(QHostAddress::LocalHost, 0));
        connect(&fake, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = fake.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s] {
                // Waits for the blank line that ends the request header. Each request gets the
                // same reply, including the sign-out that Page sends at the end.
                if (!s->readAll().contains("\r\n\r\n")) return;
                const QByteArray body = R"({"succeed":true,"error":0,"info":"","auth":2,"token":"t","ca-text":"",)"
                                        R"("ca-name":"c.ovpn","ver":"2","permission":0})";
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
        SetServer(QStringLiteral("127.0.0.1:%1").arg(fake.serverPort()));
        auto* shown = RecordMessages();
        Page page;
        page.user()->setText(QStringLiteral("alice"));
        page.password()->setText(QStringLiteral("alice-pw"));
        QSignalSpy success(&page.login, &AppLogin::LoginSucess);
        SignIn(page);
        // The client accepts the reply and counts as signed in; it is the page that does not emit
        // LoginSucess for type 2. No box is shown either.
        QVERIFY(page.client.IsLogin());  // signed in
        QCOMPARE(success.size(), 0);     // but no page for it
        QVERIFY(shown->isEmpty());
        // A long interval keeps heartbeats away from the responder, which would answer them with
        // the sign-in reply.
        page.client.SetHeartBeatInterval(3600 * 1000);
    }

    void rememberedPasswordIsProtectedAndReadBack() {
        {
            // The block ends the first Page, so alice is signed out and the settings are written
            // before they are read below and a second Page signs in.
            Page page;
            page.user()->setText(QStringLiteral("alice"));
            page.password()->setText(QStringLiteral("alice-pw"));
            page.keep()->setChecked(true);
            SignIn(page);
            QVERIFY(page.client.IsLogin());
        }
        const QByteArray stored = StoredSettings();
        QVERIFY(stored.contains("usrName=alice"));
        QVERIFY2(!stored.contains("alice-pw"), stored.constData());
#ifndef _WIN32  // on Windows DPAPI holds the key
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(Platform::SecretKeyPath()).constData(), &st), 0);
        // The mask keeps the permission bits and drops the file type. 0600 means that the owner
        // alone may read and write the key file.
        QCOMPARE(int(st.st_mode & 0777), 0600);
#endif

        // Nothing is typed into this page: name, password and tick all come from the settings when
        // it is built.
        Page again;
        QCOMPARE(again.user()->text(), QStringLiteral("alice"));
        QCOMPARE(again.password()->text(), QStringLiteral("alice-pw"));
        QVERIFY(again.keep()->isChecked());

        // Unticked: a successful sign-in forgets both.
        again.keep()->setChecked(false);
        SignIn(again);
        QVERIFY(again.client.IsLogin());
        const auto settings = Platform::OpenSettings();
        // A missing value reads as an empty string, so these checks hold whether the entries were
        // removed or emptied.
        QCOMPARE(settings->value(QStringLiteral("usrName")).toString(), QString());
        QCOMPARE(settings->value(QStringLiteral("usrPasswd")).toString(), QString());
    }

    void clearTextFromOlderVersionIsUsedThenProtected() {
        // Puts the password into the settings unprotected. The page must take it as it stands,
        // tick the box, and replace it with the protected form once a sign-in succeeds.
        Platform::OpenSettings()->setValue(QStringLiteral("usrName"), QStringLiteral("alice"));
        Platform::OpenSettings()->setValue(QStringLiteral("usrPasswd"), QStringLiteral("alice-pw"));
        Page page;
        QCOMPARE(page.password()->text(), QStringLiteral("alice-pw"));
        QVERIFY(page.keep()->isChecked());
        SignIn(page);
        QVERIFY(page.client.IsLogin());
        const QString stored = Platform::OpenSettings()->value(QStringLiteral("usrPasswd")).toString();
        QVERIFY(stored != QLatin1String("alice-pw"));
        QString clear;
        // Being different from the clear text is not enough: the stored value must also turn back
        // into the same password, or the next start could not use it.
        QVERIFY(Platform::UnprotectSecret(stored, &clear));
        QCOMPARE(clear, QStringLiteral("alice-pw"));
    }

    void garbageInSettingsIsClearText_data() {
        QTest::addColumn<QString>("stored");
        // Each row is a stored value that is not a protected password, with a different reason for
        // the decoding to fail: wrong alphabet, wrong content, too short, not Latin, very long.
        QTest::newRow("not base64") << "%%%***";
        QTest::newRow("base64 of junk") << "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        QTest::newRow("short base64") << "QUJD";
        QTest::newRow("non-latin") << "密码密码";
        QTest::newRow("huge") << QString(100000, 'x');
    }
    void garbageInSettingsIsClearText() {
        QFETCH(QString, stored);
        // What can't be unprotected comes back unchanged, which is what lets a password stored in
        // clear text keep working.
        QCOMPARE(AppLogin::ReadRememberedPassword(stored), stored);
        QCOMPARE(AppLogin::ReadRememberedPassword(QString()), QString());
    }

    void keys() {
        auto* shown = RecordMessages();
        Page page;
        page.login.show();
        page.login.activateWindow();
        // Focus inside the page is checked further down, and that needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&page.login));
        QTest::keyClick(&page.login, Qt::Key_Escape);
        QVERIFY(shown->isEmpty());
        QVERIFY(page.login.isVisible());

        // Return in a field starts the sign-in (here: refused for the empty name).
        QTest::keyClick(page.password()->LineEdit(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(shown->size(), 1, 10000);
        QCOMPARE(shown->first().text, QStringLiteral("用户名不能为空"));
        // After the box is closed, the focus has to land in the field that needs correcting. It is
        // polled because focus can change once the event loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(page.login.focusWidget(), static_cast<QWidget*>(page.user()->LineEdit()), 10000);
    }
};

TARVO_WIDGET_TEST_MAIN(TestAppLogin)
#include "tst_applogin.moc"
