#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TunnelTestSupport.h"
#include "platform/ChildProcess.h"
#include "tunnel/TunnelWatch.h"

// The status line of a tunnel that is up, against a stand-in program whose management interface reports the
// connection once and then stays silent, as a link with no traffic does.
class TestWatchLine : public QObject {
    Q_OBJECT

private slots:
    void connectedLineCountsUpWithoutTraffic() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ChildProcess process;
        TunnelWatch watch(process);
        const QStringList args = watch.Prepare(dir.path());
        QVERIFY(!args.isEmpty());
        qputenv("TARVO_FAKE_TUNNEL_SAYS",
                ">STATE:1,CONNECTED,SUCCESS,10.8.0.6,127.0.0.1,1194,,\r\n>BYTECOUNT:100,200\r\n");
        const bool started = process.StartArgumentVector(TunnelTest::FakeTunnel(), args);
        qunsetenv("TARVO_FAKE_TUNNEL_SAYS");
        QVERIFY(started);
        watch.Begin(true);
        QTRY_VERIFY_WITH_TIMEOUT(watch.Current().phase == Tunnel::Phase::Connected, 30000);

        QStringList shown;
        connect(&watch, &TunnelWatch::StatusChanged, this, [&] { shown << watch.StatusText(); });
        QTRY_VERIFY2_WITH_TIMEOUT(shown.size() >= 2 && shown.last() != shown.first(), qPrintable(shown.join(" | ")),
                                  20000);
        QVERIFY2(shown.last().startsWith(QStringLiteral("隧道已建立 10.8.0.6 · 00:00:")), qPrintable(shown.last()));
        disconnect(&watch, &TunnelWatch::StatusChanged, this, nullptr);
        watch.Stop();
        process.Stop();
    }

    // A verbose program's output does not fill the (often in-memory) runtime folder: past the cap the file is
    // emptied, and the program goes on writing at its start.
    void outputFileStaysBounded() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ChildProcess process;
        TunnelWatch watch(process);
        QVERIFY(!watch.Prepare(dir.path()).isEmpty());
        const QString done = dir.filePath(QStringLiteral("done"));
        qputenv("TARVO_FAKE_TUNNEL_CHATTER", QByteArray::number(8 * TunnelWatch::kOutputCap));
        qputenv("TARVO_FAKE_TUNNEL_DONE", QFile::encodeName(done));
        const bool started = process.StartArgumentVector(TunnelTest::FakeTunnel(), {});
        qunsetenv("TARVO_FAKE_TUNNEL_CHATTER");
        qunsetenv("TARVO_FAKE_TUNNEL_DONE");
        QVERIFY(started);
        watch.SetTimeoutSeconds(3600);  // it never comes up: the watch must go on looking
        watch.Begin(true);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(done), 60000);
        const QString output = dir.filePath(QStringLiteral("tunnel.out"));
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(output) && QFileInfo(output).size() <= TunnelWatch::kOutputCap,
                                  qPrintable(QString::number(QFileInfo(output).size())), 30000);
        QVERIFY(process.IsRunning());
        QCOMPARE(watch.Current().phase, Tunnel::Phase::Starting);
        watch.Stop();
        process.Stop();
    }
};

QTEST_GUILESS_MAIN(TestWatchLine)
#include "tst_watchline.moc"
