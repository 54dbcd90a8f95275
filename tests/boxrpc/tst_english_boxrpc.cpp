// The box messages' result texts in English.

#include <QSignalSpy>
#include <QtTest>

#include "boxrpc/DeviceWriteJob.h"
#include "EnglishUi.h"
#include "boxrpc/VPNRpcObject.h"

// Checks user-visible texts after UseEnglish has switched the language, by calling
// DeviceWriteOutcome directly and by running two VPNRpcObject messages in the test's own thread.
// No dispatcher is involved: Execute has emitted Complete by the time it returns, so each spy is
// read at once.
class TestEnglishBoxRpc : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first, and a failure here skips boxTexts.
    void initTestCase() { QVERIFY(UseEnglish()); }

    void boxTexts() {
        QString text;
        QVERIFY(!DeviceWriteOutcome(false, 0, &text));
        QCOMPARE(text, QStringLiteral("Network communication failed"));
        QVERIFY(DeviceWriteOutcome(true, 0, &text));
        QCOMPARE(text, QStringLiteral("Saved"));

        // 10.0.0 has three parts instead of four, so the change ends at the format check.
        VPNRpcObject malformed(QStringLiteral("10.0.0"), QStringLiteral("127.0.9.30"), VPNRpcObject::kChange);
        QSignalSpy refused(&malformed, SIGNAL(Complete(bool, QString)));
        malformed.Execute();
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("The server IP address is badly formed"));

        // Nothing listens on the box's VPN service here.
        VPNRpcObject absent(QString(), QStringLiteral("127.0.9.30"), VPNRpcObject::kRead);
        QSignalSpy failed(&absent, SIGNAL(Complete(bool, QString)));
        absent.Execute();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("Could not connect to the box"));
    }
};

QTEST_GUILESS_MAIN(TestEnglishBoxRpc)
#include "tst_english_boxrpc.moc"
