/*
 * Checks the login page and the main frame in English, both the texts and whether they fit. The
 * tests depend on their order: the first one switches the process from Chinese to English and
 * leaves English installed, and the later ones build their windows on that. One management server
 * serves the class, with the user amy and one box linked to her, so that her page has a row to
 * show after the sign-in. EnglishBoxes collects the titles, texts and faults of the message boxes
 * raised while it exists.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "shell/AppFrmWnd.h"
#include "shell/AppLogin.h"
#include "platform/AppSettings.h"
#include "EnglishBoxes.h"
#include "MgmtServerProcess.h"
#include "widgets/PixmapLineEdit.h"
#include "server/ServerClient.h"
#include "WidgetTestMain.h"

namespace {

const QString kLanguage = QStringLiteral("language");

// Takes a plain QWidget, so it works for a login page alone and for the one inside the frame.
QPushButton* LoginButton(QWidget* w) {
    return w->findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn"));
}

}  // namespace

// The login page and the main frame as an English-speaking user sees them.
class TestEnglishShell : public QObject {
    Q_OBJECT

    MgmtServerProcess m_server;

    static QString Join(const QStringList& list) { return list.join(QLatin1Char('\n')); }

private slots:
    void initTestCase() {
        QVERIFY(m_server.Start());
        const QByteArray admin = m_server.AdminToken();
        QVERIFY(m_server.AddUser(admin, "amy", "amy-password", 7));
        QVERIFY(m_server.AddBox(admin, "EN1", "Pump"));
        // The link is what makes EN1 appear in amy's list; mainFrameBeforeAndAfterSignIn waits for
        // exactly that one row.
        QVERIFY(m_server.Associate(admin, "amy", {"EN1"}));
    }

    // First, while the process still has no translator: start-up installs what the setting picks.
    void startUpFollowsTheLanguageSetting() {
        Platform::OpenSettings()->setValue(kLanguage, QStringLiteral("zh"));
        QCOMPARE(Language::ForUser(), QStringLiteral("zh"));
        QVERIFY(Language::Install(Language::ForUser()));
        {
            // A page built under the Chinese setting, gone before the language changes. The
            // English texts are checked on a new page, not on one that was open during the switch.
            ServerClient client;
            AppLogin login(&client);
            QCOMPARE(LoginButton(&login)->text(), QStringLiteral("登录"));
        }
        Platform::OpenSettings()->setValue(kLanguage, QStringLiteral("en"));
        QCOMPARE(Language::ForUser(), QStringLiteral("en"));
        QVERIFY(Language::Install(Language::ForUser()));
        ServerClient client;
        AppLogin login(&client);
        QCOMPARE(LoginButton(&login)->text(), QStringLiteral("Sign In"));
    }

    void loginPage() {
        Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"),
                                           QStringLiteral("127.0.0.1:%1").arg(m_server.Port()));
        ServerClient client;
        AppLogin login(&client);
        // The size the page has inside the main frame, so a text that would be cut off there is
        // cut off here too.
        login.setFixedSize(1024, 560);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QCOMPARE(login.findChild<QCheckBox*>()->text(), QStringLiteral("Remember password"));
        QCOMPARE(login.findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->LineEdit()->placeholderText(),
                 QStringLiteral("User name"));
        QCOMPARE(login.findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))->LineEdit()->placeholderText(),
                 QStringLiteral("Password"));
        VERIFY_ENGLISH(&login);

        // Refused before asking the server: the box says why, in English, uncut.
        EnglishBoxes boxes;
        // Cleared explicitly, so the refusal does not depend on a remembered name.
        login.findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(QString());
        // The box is raised and answered within the click, so its texts can be compared right
        // away.
        LoginButton(&login)->click();
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Sign-in Failed")});
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Enter your user name.")});
        VERIFY_NO_FAULTS(boxes.faults);
    }

    void mainFrameBeforeAndAfterSignIn() {
        Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"),
                                           QStringLiteral("127.0.0.1:%1").arg(m_server.Port()));
        EnglishBoxes boxes;
        AppFrmWnd frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.findChild<QPushButton*>(QStringLiteral("settingsBtn"))->toolTip(),
                 QStringLiteral("Local configuration"));
        VERIFY_ENGLISH(&frame);

        frame.LoginPage()->findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(QStringLiteral("amy"));
        frame.LoginPage()
            ->findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))
            ->setText(QStringLiteral("amy-password"));
        LoginButton(frame.LoginPage())->click();
        auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("mainStack"));
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 1, 60000);
        // An unexpected box fails the test and its text is printed, which tells why the sign-in
        // went wrong.
        QVERIFY2(boxes.titles.isEmpty(), qPrintable(Join(boxes.texts)));
        QWidget* page = stack->currentWidget();
        QCOMPARE(page->findChild<QPushButton*>(QStringLiteral("addDevBtn"))->text(), QStringLiteral("Add Box"));
        // The list is filled some time after the page opens. Waiting for the row lets the check
        // below cover a filled page, not an empty one.
        QTRY_COMPARE_WITH_TIMEOUT(page->findChild<QAbstractItemView*>()->model()->rowCount(), 1, 30000);
        VERIFY_ENGLISH(&frame);

        // Created before Logout(), so the answer can't be missed; the test ends with amy signed
        // out.
        QSignalSpy out(frame.Client(), &ServerClient::LogoutSignal);
        frame.Client()->Logout();
        QVERIFY(out.wait(30000));
    }
};

TARVO_WIDGET_TEST_MAIN(TestEnglishShell)
#include "tst_english_shell.moc"
