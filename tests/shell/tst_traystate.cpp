/*
 * Drives TrayState through the calls a tray would make and reads back the look, the notice and the
 * tooltip. Update takes the sign-in flag, the box name and the tunnel status; the look follows
 * from sign-in and phase alone. Notices also depend on the phase seen before, so the order of
 * updates matters there. The tooltip is made on request from the last update and the time passed
 * in.
 */
#include <QImage>
#include <QSet>
#include <QTest>

#include "resources/TarvoResources.h"
#include "shell/TrayState.h"

using Look = TrayState::Look;
using Phase = Tunnel::Phase;
// The enums travel through Qt Test's data table as QVariant columns, which needs them declared as
// metatypes.
Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(Phase)

namespace {
Tunnel::Status InPhase(Phase phase) {
    Tunnel::Status status;
    status.phase = phase;
    return status;
}
}  // namespace

// The tray's picture, tooltip and notices, decided without a tray.
class TestTrayState : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots, so the resources are set up by the time QImage
    // opens an icon path.
    void initTestCase() { TarvoResources::Init(); }

    // Three working phases share one look. Connected outranks a missing sign-in, while Failed
    // shows as an error only when signed in.
    void lookOfSignInAndTunnel_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<Look>("look");
        QTest::newRow("signed out") << false << Phase::Stopped << Look::SignedOut;
        QTest::newRow("signed in") << true << Phase::Stopped << Look::SignedIn;
        QTest::newRow("starting") << true << Phase::Starting << Look::Connecting;
        QTest::newRow("connecting") << true << Phase::Connecting << Look::Connecting;
        QTest::newRow("reconnecting") << true << Phase::Reconnecting << Look::Connecting;
        QTest::newRow("up") << true << Phase::Connected << Look::Up;
        QTest::newRow("failed") << true << Phase::Failed << Look::Error;
        // The tunnel runs on after a lost sign-in until it is stopped: it is still up.
        QTest::newRow("up, sign-in lost") << false << Phase::Connected << Look::Up;
        QTest::newRow("failed, then signed out") << false << Phase::Failed << Look::SignedOut;
    }
    void lookOfSignInAndTunnel() {
        QFETCH(bool, signedIn);
        QFETCH(Phase, phase);
        QFETCH(Look, look);
        // A row is checked both through the static function and through a fresh object's Update,
        // so the two cannot drift apart.
        QCOMPARE(TrayState::LookOf(signedIn, phase), look);
        TrayState state;
        state.Update(signedIn, QStringLiteral("TB1001"), InPhase(phase), 30);
        QCOMPARE(state.Current(), look);
    }

    void everyLookHasItsOwnDrawnPicture() {
        QSet<QString> paths;
        for (Look look : {Look::SignedOut, Look::SignedIn, Look::Connecting, Look::Up, Look::Error}) {
            const QString path = TrayState::IconPath(look);
            // QImage is null for a missing file as well as for one it cannot decode.
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
            paths << path;
        }
        // Two looks sharing a path would collapse into one set entry and give 4.
        QCOMPARE(paths.size(), 5);
    }

    // A tunnel's life as the watch reports it, tick by tick: a notice only where the user should hear of it.
    void noticesOnUpDropReconnectAndFailure() {
        TrayState state;
        const QString box = QStringLiteral("Pump house (TB1001)");
        struct Step {
            Phase phase;
            const char* notice;  // empty: none
            bool warning;
        };
        // The same phase can call for different words: Connected after Connecting announces a new
        // tunnel, Connected after Reconnecting a restored one. A phase that merely repeats stays
        // silent.
        const Step steps[] = {
            {Phase::Stopped, "", false},
            {Phase::Starting, "", false},
            {Phase::Connecting, "", false},
            {Phase::Connecting, "", false},
            {Phase::Connected, "隧道已建立", false},
            {Phase::Connected, "", false},
            {Phase::Reconnecting, "隧道连接中断，正在重连", true},
            {Phase::Connected, "隧道已重新连接", false},
            {Phase::Failed, "隧道程序已退出（退出码 1）", true},
            {Phase::Failed, "", false},
        };
        for (const Step& step : steps) {
            Tunnel::Status status = InPhase(step.phase);
            // Set on every tick, so the steps that have not failed also show that a cause and exit
            // code are ignored outside Failed.
            status.cause = Tunnel::FailCause::Exited;
            status.exitCode = 1;
            const TrayState::Notice notice = state.Update(true, box, status, 30);
            // QString compares null and empty as equal, so silent steps are checked here as well;
            // title and warning matter only for a real notice.
            QCOMPARE(notice.text, QString::fromUtf8(step.notice));
            if (!notice.IsEmpty()) {
                QCOMPARE(notice.title, box);
                QCOMPARE(notice.warning, step.warning);
            }
        }
        // The loop ends signed in with a failed tunnel; losing the sign-in must warn and also
        // change the look without another Update.
        const TrayState::Notice lost = state.SignInLost();
        QVERIFY(!lost.IsEmpty());
        QVERIFY(lost.warning);
        QCOMPARE(state.Current(), Look::SignedOut);
    }

    void toolTipNamesBoxTimeAndBytes() {
        TrayState state;
        // A state that has had no update yet reads as signed out.
        QVERIFY(state.ToolTip(0).contains(QStringLiteral("未登录")));
        Tunnel::Status up = InPhase(Phase::Connected);
        up.connectedAtMs = 1000;
        // Units step by 1024: 3145728 bytes show as 3.0 MB and 2048 bytes as 2.0 KB.
        up.bytesIn = 3 * 1024 * 1024;
        up.bytesOut = 2048;
        state.Update(true, QStringLiteral("Pump house (TB1001)"), up, 30);
        // The argument is the current time in milliseconds: 193000 less the 1000 of connectedAtMs
        // is 192 s, or 3 min 12 s.
        const QString tip = state.ToolTip(1000 + 192000);
        QVERIFY2(tip.contains(QStringLiteral("Pump house (TB1001)")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("00:03:12")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("3.0 MB")) && tip.contains(QStringLiteral("2.0 KB")), qPrintable(tip));
        // The same object goes back to a stopped tunnel, so the tooltip has to follow the latest
        // update.
        state.Update(true, QString(), InPhase(Phase::Stopped), 30);
        QVERIFY(state.ToolTip(0).contains(QStringLiteral("已登录")));
    }
};

QTEST_MAIN(TestTrayState)
#include "tst_traystate.moc"
