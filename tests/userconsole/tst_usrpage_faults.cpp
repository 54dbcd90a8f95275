#include <QElapsedTimer>
#include <QLineEdit>
#include <QStackedWidget>

#include "shell/AppFrmWnd.h"
#include "shell/AppLogin.h"
#include "widgets/PixmapLineEdit.h"
#include "server/ReplyTexts.h"
#include "StallRelay.h"
#include "TunnelTestSupport.h"
#include "UserPageFixture.h"
#include "WidgetTestMain.h"

using ReplyTexts::DefaultText;
using ReplyTexts::ResultText;

using namespace UserPageTest;

namespace {

const QString kError = QStringLiteral("错误提示");
const QString kDisconnectTitle = QStringLiteral("断开联机");
const QString kOffline = QStringLiteral("用户离线");
const QString kConnected = QStringLiteral("已联机");

}  // namespace

// The user page when the server goes away, is killed, hangs, fails on a refresh, or forgets the sign-in.
class TestUsrPageFaults : public QObject {
    Q_OBJECT

    // Each test gets its own server: several of them stop it.
    QScopedPointer<Peer> m_peer;

    // A signed-in page with the box "<user>1" online and its refresh timer out of the way; heartbeats
    // off so that a stopped server is noticed only through the page's own requests.
    bool OpenPage(Session& s, const QByteArray& user, quint16 port = 0) {
        if (!m_peer->AddUserWithBoxes(user, 7, {user + "1"})) return false;
        s.client.SetHeartBeatInterval(3600 * 1000);
        if (!s.SignIn(user, port) || !s.OpenWithRows(7, 1)) return false;
        s.page->SetRefreshInterval(3600 * 1000);
        return true;
    }
    static bool Connect(Session& s) {
        s.Button("connectDeviceBtn")->click();
        return QTest::qWaitFor([&] { return s.Cell(0, 2) == kConnected; }, kLong);
    }

private slots:
    void initTestCase() { RegisterServerMetaTypes(); }
    void init() {
        m_peer.reset(new Peer);
        QVERIFY(m_peer->MakeTunnelFolder());
        QVERIFY(m_peer->Start());
    }
    void cleanup() { m_peer.reset(); }

    void serverGoneDuringConnect() {
        BoxRecorder boxes;
        Session s(*m_peer);
        QVERIFY(OpenPage(s, "ada"));
        QCOMPARE(m_peer->server.Stop(), 0);
        s.Button("connectDeviceBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(kError), 1, kLong);
        QCOMPARE(boxes.LastText(kError), DefaultText(ReplyTexts::kDeviceVpnRule, ReplyTexts::kVpnOnFailed));
        QVERIFY(!s.Busy());
        QVERIFY(!s.link.TunnelProcess().IsRunning());
        QCOMPARE(s.Button("connectDeviceBtn")->text(), QStringLiteral("联机设备"));
    }

    void serverGoneDuringDisconnect() {
        BoxRecorder boxes;
        Session s(*m_peer);
        QVERIFY(OpenPage(s, "bea"));
        QVERIFY(Connect(s));
        QVERIFY(s.link.TunnelProcess().IsRunning());
        QCOMPARE(m_peer->server.Stop(), 0);
        s.Button("connectDeviceBtn")->click();  // returns once the result or the time-out is in
        QCOMPARE(boxes.Count(kDisconnectTitle), 1);
        QCOMPARE(boxes.LastText(kDisconnectTitle), QStringLiteral("拉取设备列表失败"));
        QVERIFY(!s.link.TunnelProcess().IsRunning());  // the tunnel ends whatever the server said
        QCOMPARE(s.Button("connectDeviceBtn")->text(), QStringLiteral("断开联机"));
        QVERIFY(!s.Busy());
    }

    // A server that takes the requests and never answers: a connect shows nothing (the busy indicator goes
    // by itself), a disconnect gives up after 6 s.
    void hungServer() {
        BoxRecorder boxes;
        StallRelay relay(m_peer->server.Port());
        Session s(*m_peer);
        QVERIFY(OpenPage(s, "cid", relay.Port()));

        relay.Stall();
        s.Button("connectDeviceBtn")->click();
        QPointer<BusyWidget> busy = s.Busy();
        QVERIFY(busy);
        QTRY_VERIFY_WITH_TIMEOUT(relay.HoldsRequests(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(busy->isVisible(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!busy || !busy->isVisible(), kLong);
        QVERIFY(busy);  // closed by its 2 s lifetime, not by an answer
        QCOMPARE(boxes.All().size(), 0);
        relay.Release();  // the late answer still completes the connect
        QTRY_COMPARE_WITH_TIMEOUT(s.Cell(0, 2), kConnected, kLong);
        QCOMPARE(boxes.All().size(), 0);

        relay.Stall();
        QElapsedTimer waited;
        waited.start();
        s.Button("connectDeviceBtn")->click();
        QVERIFY2(waited.elapsed() >= 5500, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(boxes.Count(kDisconnectTitle), 1);
        QCOMPARE(boxes.LastText(kDisconnectTitle), QStringLiteral("断开联机失败"));
        QVERIFY(!s.Busy());
        relay.Release();
        QTRY_VERIFY_WITH_TIMEOUT(!s.link.TunnelProcess().IsRunning(), kLong);
        QCOMPARE(boxes.All().size(), 1);  // the late result goes to nobody
    }

    // A server that takes the refreshes and never answers: each one times out, and no tick sends another
    // while one is waiting.
    void hungServerGetsOneRefreshAtATime() {
        BoxRecorder boxes;
        StallRelay relay(m_peer->server.Port());
        Session s(*m_peer);
        QVERIFY(OpenPage(s, "fay", relay.Port()));
        s.client.SetRequestTimeout(1000);
        int failures = 0;
        connect(&s.client, &ServerClient::QueryBoxListSignal, this, [&](bool ok) { failures += !ok; });
        relay.Watch("GET /user/device/list");
        relay.Stall();
        s.page->SetRefreshInterval(100);
        QTRY_VERIFY_WITH_TIMEOUT(failures >= 2, kLong);
        s.page->SetRefreshInterval(3600 * 1000);
        QCOMPARE(relay.MostHeldAtOnce(), 1);
        QCOMPARE(boxes.LastText(kError), DefaultText(ReplyTexts::kDeviceListRule));
    }

    // With the server gone, every refresh tick fails; while its error box is open the next failures add
    // no box inside it, and once it is closed the next failure opens one again. The table stays as it was.
    void failingRefreshKeepsOneBox() {
        BoxRecorder boxes;
        Session s(*m_peer);
        QVERIFY(OpenPage(s, "dot"));
        QCOMPARE(m_peer->server.Stop(), 0);
        // The boxes stay open for several ticks each: the user is slow to answer.
        boxes.HoldUntil(1000);
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] { boxes.CloseHeld(); });
        answer.start(1500);
        int failures = 0;
        connect(&s.client, &ServerClient::QueryBoxListSignal, this, [&](bool ok) { failures += !ok; });
        s.page->SetRefreshInterval(200);
        QTRY_VERIFY_WITH_TIMEOUT(failures >= 8 && boxes.Count(kError) >= 2, kLong);
        s.page->SetRefreshInterval(3600 * 1000);
        answer.stop();
        boxes.HoldUntil(0);
        QCOMPARE(boxes.MaxOpen(), 1);
        for (const auto& shown : boxes.All()) {
            QCOMPARE(shown.title, kError);
            QCOMPARE(shown.text, DefaultText(ReplyTexts::kDeviceListRule));
        }
        QCOMPARE(s.Rows(), 1);
        QCOMPARE(s.Cell(0, 0), QStringLiteral("dot1"));
        QVERIFY(s.page->IsListening());
    }

    // The server forgets the sign-in: the failed refresh, then the prompt; accepting signs in again
    // and the page refreshes as before.
    void expiredSignInReconnects() {
        BoxRecorder boxes;
        Session s(*m_peer);
        QVERIFY(OpenPage(s, "eli"));
        const QByteArray oldToken = s.Token();
        QVERIFY(m_peer->server.Get(ServerPaths::PathLogout, {{"token", oldToken}}).Succeeded());
        s.page->SetRefreshInterval(1000);
        QTRY_VERIFY_WITH_TIMEOUT(boxes.Count(kOffline) == 1 && s.page->IsListening(), kLong);
        QCOMPARE(boxes.LastText(kError), ResultText(ReplyTexts::kDeviceListRule, 1));
        QCOMPARE(boxes.LastText(kOffline), QStringLiteral("用户掉线了，是否重连"));
        QVERIFY(boxes.All().last().hasCancel);
        QVERIFY(s.client.IsLogin());
        QVERIFY(s.Token() != oldToken);
        QCOMPARE(s.exits->size(), 0);

        // The page lives again: a box added at the server shows up with the next refresh.
        QVERIFY(m_peer->server.AddBox(m_peer->admin, "eli2"));
        QVERIFY(m_peer->server.Associate(m_peer->admin, "eli", {"eli2"}));
        QVERIFY(s.WaitRows(2));

        // ... and a second loss is noticed again; declining leaves the page.
        boxes.Reject(kOffline);
        QVERIFY(m_peer->server.Get(ServerPaths::PathLogout, {{"token", s.Token()}}).Succeeded());
        QTRY_COMPARE_WITH_TIMEOUT(s.exits->size(), 1, kLong);
        QCOMPARE(boxes.Count(kOffline), 2);
        QVERIFY(!s.page->IsListening());
    }

    void failedReconnectAsksAgain() {
        BoxRecorder boxes;
        Session s(*m_peer);
        QVERIFY(OpenPage(s, "fox"));
        // The account goes: every sign-in is refused from now on.
        QVERIFY(
            m_peer->server.Get(ServerPaths::PathUsrRemove, {{"token", m_peer->admin}, {"user", "fox"}}).Succeeded());
        boxes.Reject(QStringLiteral("登录错误"));
        s.Button("deviceListQueryBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.exits->size(), 1, kLong);
        QCOMPARE(boxes.Count(kOffline), 1);
        QCOMPARE(boxes.LastText(QStringLiteral("登录错误")), ResultText(ReplyTexts::kLoginRule, 1));
        QVERIFY(boxes.All().last().hasCancel);
        QVERIFY(!s.page->IsListening());
    }

    // The server killed outright mid-session: the next heartbeat fails and the page offers to sign in again;
    // the table stays as it was, and declining leaves the page.
    void serverKilledMidSessionPromptsForSignIn() {
        BoxRecorder boxes;
        boxes.Reject(kOffline);
        Session s(*m_peer);
        QVERIFY(m_peer->AddUserWithBoxes("hal", 7, {"hal1"}));
        s.client.SetHeartBeatInterval(300);
        QVERIFY(s.SignIn("hal") && s.OpenWithRows(7, 1));
        s.page->SetRefreshInterval(3600 * 1000);
        m_peer->server.Kill();
        QTRY_COMPARE_WITH_TIMEOUT(s.exits->size(), 1, kLong);
        QCOMPARE(boxes.Count(kOffline), 1);
        QCOMPARE(boxes.LastText(kOffline), QStringLiteral("用户掉线了，是否重连"));
        QVERIFY(boxes.All().last().hasCancel);
        QCOMPARE(boxes.All().size(), 1);  // nothing before the prompt
        QVERIFY(!s.page->IsListening());
        QCOMPARE(s.Rows(), 1);
        QCOMPARE(s.Cell(0, 0), QStringLiteral("hal1"));
    }

    // Without the tunnel program the connect fails with a text that says where the program belongs.
    void missingTunnelProgramSaysWhereItBelongs() {
        BoxRecorder boxes;
        Session s(*m_peer);
        QVERIFY(OpenPage(s, "ian"));
        const QString program = Platform::GetVpnDir() + Platform::TunnelProgramName();
        QVERIFY(QFile::remove(program));
        s.Button("connectDeviceBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(kError), 1, kLong);
        QCOMPARE(boxes.LastText(kError), QStringLiteral("找不到隧道程序，请将它放在 %1")
                                             .arg(QDir::toNativeSeparators(QDir().absoluteFilePath(program))));
        QVERIFY(!s.link.TunnelProcess().IsRunning());
    }

    // Through the main frame: declining the prompt returns to the login page.
    void declinedPromptReturnsToLogin() {
        QVERIFY(m_peer->AddUserWithBoxes("gil", 1, {"gil1"}));
        Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"),
                                           QStringLiteral("127.0.0.1:%1").arg(m_peer->server.Port()));
        BoxRecorder boxes;
        boxes.Reject(kOffline);
        AppFrmWnd frame;
        frame.show();
        AppLogin* login = frame.LoginPage();
        login->findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(QStringLiteral("gil"));
        login->findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))
            ->setText(QString::fromUtf8(Peer::Password("gil")));
        login->findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn"))->click();
        auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("mainStack"));
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 1, kLong);
        QPointer<UserPage> page = qobject_cast<UserPage*>(stack->currentWidget());
        QVERIFY(page);
        QCOMPARE(page->size(), QSize(1024, 560));
        auto* add = page->findChild<QPushButton*>(QStringLiteral("addDevBtn"));
        QVERIFY(add->isEnabled());  // the access bits of the sign-in reach the page
        QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("delDevBtn"))->isEnabled());

        QVERIFY(m_peer->server.Get(ServerPaths::PathLogout, {{"token", frame.Client()->State().strToken.toUtf8()}})
                    .Succeeded());
        page->SetRefreshInterval(200);
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 0, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!page, kLong);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(boxes.Count(kOffline), 1);
        QTRY_VERIFY_WITH_TIMEOUT(frame.Client()->IsLogout(), kLong);
    }
};

TARVO_WIDGET_TEST_MAIN(TestUsrPageFaults)
#include "tst_usrpage_faults.moc"
