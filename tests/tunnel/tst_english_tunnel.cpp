// The tunnel's status lines and failure texts in English.

#include <QtTest>

#include "platform/ChildProcess.h"
#include "EnglishUi.h"
#include "tunnel/TunnelText.h"
#include "tunnel/TunnelWatch.h"

class TestEnglishTunnel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test skips the test functions when this fails, so no text is compared in the wrong
    // language.
    void initTestCase() { QVERIFY(UseEnglish()); }

    void tunnelTexts() {
        Tunnel::Status status;
        status.phase = Tunnel::Phase::Connecting;
        status.step = "WAIT";
        QCOMPARE(Tunnel::StatusLine(status, 0, 30), QStringLiteral("Connecting the tunnel… (waiting for the server)"));
        status.phase = Tunnel::Phase::Failed;
        status.cause = Tunnel::FailCause::TimedOut;
        // The 30 passed in comes back as the limit in the text, and the step still set to WAIT no
        // longer shows.
        QCOMPARE(Tunnel::StatusLine(status, 0, 30),
                 QStringLiteral("Tunnel failed: could not set up the tunnel within 30 s"));
        // The reason goes behind a colon, in the status line and in the error box alike.
        status.cause = Tunnel::FailCause::Exited;
        status.exitCode = 1;
        // FailureReason gives the bare reason, without the "Tunnel failed: " that StatusLine puts
        // before it.
        QCOMPARE(Tunnel::FailureReason(status, 30), QStringLiteral("the tunnel program exited (exit code 1)"));

        ChildProcess process;
        TunnelWatch watch(process);
        // The process is never started; false alone tells the watch that the start failed.
        watch.Begin(false);
        QCOMPARE(watch.FailureText(), QStringLiteral("the tunnel program could not be started"));
        // Looks for leftover Chinese only, and leaves the exact wording of the status line open.
        QVERIFY2(!HasChinese(watch.StatusText()), qPrintable(watch.StatusText()));
    }
};

QTEST_GUILESS_MAIN(TestEnglishTunnel)
#include "tst_english_tunnel.moc"
