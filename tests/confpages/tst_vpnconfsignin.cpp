// The PC's configuration server stored on the VPN page is where the next sign-in goes.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "shell/AppLogin.h"
#include "platform/AppSettings.h"
#include "widgets/ErrMsgBox.h"
#include "MgmtServerProcess.h"
#include "widgets/PixmapLineEdit.h"
#include "confpages/ServerAddressPage.h"
#include "server/ServerClient.h"
#include "WidgetTestMain.h"

// One server process serves the whole class, started before the first test. The path tested runs
// from the page through the stored setting to a real sign-in at that server.
class TestVpnConfSignIn : public QObject {
    Q_OBJECT

    MgmtServerProcess m_server;

private slots:
    void initTestCase() {
        QVERIFY(m_server.Start());
        const QByteArray admin = m_server.AdminToken();
        QVERIFY(m_server.AddUser(admin, "bob", "bob-pw", 1));
        // Comes last because AddUser needs the admin's token, which is given up here.
        QVERIFY(m_server.Get(ServerPaths::PathLogout, {{"token", admin}}).Succeeded());
    }
    // The hook refers to a local list of the test. QtTest calls this even after a failed check has
    // left the test early, so no later box can write into a list that is gone.
    void cleanup() { ErrMsgBox::SetAnswerHook(nullptr); }

    void signInUsesStoredServer() {
        // Somewhere unreachable first, so that only the page's change can make the sign-in work.
        Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"), QStringLiteral("127.0.0.1:1"));
        QStringList shown;
        // Accepting each box at once keeps a modal message from blocking the run; its text is kept
        // for the check after the sign-in.
        ErrMsgBox::SetAnswerHook([&shown](ErrMsgBox* box) {
            shown << box->Text();
            box->accept();
        });

        // Created after the setting is written, because the page shows the stored address from the
        // start.
        ServerAddressPage page;
        auto* oldField = page.findChild<QLineEdit*>(QStringLiteral("oldVpnConfServerLineEdit"));
        auto* newField = page.findChild<QLineEdit*>(QStringLiteral("vpnConfServerLineEdit"));
        auto* button = page.findChild<QPushButton*>(QStringLiteral("pcConfPushButton"));
        QCOMPARE(oldField->text(), QStringLiteral("127.0.0.1:1"));
        newField->setText(QStringLiteral("127.0.0.1:%1").arg(m_server.Port()));
        button->click();

        // Client and login window are created only after the button has stored the new address, so
        // they cannot hold on to the old one.
        ServerClient client;
        AppLogin login(&client);
        login.findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(QStringLiteral("bob"));
        login.findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))->setText(QStringLiteral("bob-pw"));
        QSignalSpy success(&login, &AppLogin::LoginSucess);
        auto* signIn = login.findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn"));
        signIn->click();
        // An enabled button marks the end of the attempt, successful or not. The messages are
        // compared first, so a failed sign-in reports its own text.
        QTRY_VERIFY_WITH_TIMEOUT(signIn->isEnabled(), 60000);
        QCOMPARE(shown, QStringList());
        QCOMPARE(success.size(), 1);
        QVERIFY(client.IsLogin());

        // The spy must exist before the call, and the wait lets the logout finish while the client
        // is still alive.
        QSignalSpy out(&client, &ServerClient::LogoutSignal);
        client.Logout();
        QVERIFY(out.wait(10000));
    }
};

TARVO_WIDGET_TEST_MAIN(TestVpnConfSignIn)
#include "tst_vpnconfsignin.moc"
