/*
 * Runs ChildProcess against real programs and checks what the operating system then reports,
 * beside table tests of its two command-line helpers. The lifecycle test starts the fake tunnel,
 * reads the arguments it received back from its log, and follows the pid through Stop. Other tests
 * cover a failed start, signal delivery, a planted pid file and the death of the parent. Log
 * records and exits arrive asynchronously, so they are polled with a time limit.
 */
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TunnelTestSupport.h"
#include "platform/ChildProcess.h"

using namespace TunnelTest;

class TestChildProcess : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this _data slot first, then runs commandLine once per row and names the row in
    // a failure.
    void commandLine_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("empty stays empty") << ""
                                           << "";
        QTest::newRow("blank put in front") << "--config x"
                                            << " --config x";
        QTest::newRow("leading blank kept") << " --config x"
                                            << " --config x";
    }
    void commandLine() {
        QFETCH(QString, arguments);
        QFETCH(QString, commandLine);
        QCOMPARE(ChildProcess::CommandLine(arguments), commandLine);
    }

    void splitCommandLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("blanks") << " a  b\tc " << QStringList{"a", "b", "c"};
        QTest::newRow("quoted path with blank") << "--config \"C:\\vpn dir\\a.ovpn\" --remote h 1"
                                                << QStringList{"--config", "C:\\vpn dir\\a.ovpn", "--remote", "h", "1"};
        QTest::newRow("backslashes before quote") << "\"a\\\\\" b" << QStringList{"a\\", "b"};
        QTest::newRow("escaped quote") << "a\\\"b" << QStringList{"a\"b"};
        QTest::newRow("empty quotes") << "a \"\" b" << QStringList{"a", "", "b"};
        QTest::newRow("plain backslashes") << "a\\\\b" << QStringList{"a\\\\b"};
    }
    void splitCommandLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, args);
        QCOMPARE(ChildProcess::SplitCommandLine(line), args);
    }

    void startStopRestartAndReap() {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log"));
        qputenv("TARVO_FAKE_TUNNEL_LOG", QFile::encodeName(log));

        ChildProcess process;
        process.Stop();  // nothing recorded: nothing happens
        QVERIFY(!process.IsRunning());

        QVERIFY(process.Start(FakeTunnel(), QStringList{"--config", "\"/a b/c.ovpn\"", "--remote", "h", "7"}));
        const qint64 first = process.ProcessId();
        QVERIFY(IsAlive(first));
        // Start can return before the program has written its record, so wait until the record is
        // complete.
        QTRY_COMPARE_WITH_TIMEOUT(ReadLog(log).size(), 1, 30000);
        const QStringList run = ReadLog(log).at(0);
        // Index 0 is the pid line and PATH follows the arguments, so mid(1, 5) takes just the five
        // arg lines. The path has lost its quotes but kept its blank.
        QCOMPARE(run.mid(1, 5), (QStringList{"arg=--config", "arg=/a b/c.ovpn", "arg=--remote", "arg=h", "arg=7"}));

        // A second start while one is recorded changes nothing.
        QVERIFY(!process.Start(FakeTunnel(), QStringLiteral("--other")));
        QCOMPARE(process.ProcessId(), first);
        // The list comes back joined with single blanks and its quotes still in place; only the
        // program sees them removed.
        QCOMPARE(process.Arguments(), QStringLiteral("--config \"/a b/c.ovpn\" --remote h 7"));
        QCOMPARE(process.Program(), FakeTunnel());

        process.Stop();
        QVERIFY(!process.IsRunning());
        QVERIFY(process.Program().isEmpty() && process.Arguments().isEmpty());
        // Killed and reaped: the pid no longer exists at all (not even as a zombie).
        QVERIFY(::kill(pid_t(first), 0) != 0);

        QVERIFY(process.Start(FakeTunnel(), QString()));
        QVERIFY(IsAlive(process.ProcessId()));
        QVERIFY(process.ProcessId() != first);
    }

    void missingProgramFailsToStart() {
        ChildProcess process;
        QVERIFY(!process.Start(QStringLiteral("/nonexistent/openvpn"), QStringLiteral("--config x")));
        QVERIFY(!process.IsRunning());
        QCOMPARE(process.ProcessId(), qint64(0));
    }

    // The client blocks every signal while it starts the program; the program must not inherit that, or
    // it could not be asked to end.
    void startedProgramHearsSignals() {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        ChildProcess process;
        QVERIFY(process.StartArgumentVector(sleep, {QStringLiteral("60")}));
        // SIGTERM ends sleep by default; were it blocked, sleep would run its full 60 seconds,
        // past the 30-second wait below.
        QVERIFY(::kill(pid_t(process.ProcessId()), SIGTERM) == 0);
        ChildProcess::ExitStatus exit;
        QTRY_VERIFY_WITH_TIMEOUT(process.PollExit(&exit), 30000);
        QVERIFY(exit.killed);
        QCOMPARE(exit.code, int(SIGTERM));
    }

    // A pid file another user could have written (the shared temporary folder) never gets a process killed.
    void pidFileInSharedFolderIsNotTrusted() {
        QProcess victim;
        victim.start(FakeTunnel(), QStringList());
        QVERIFY(victim.waitForStarted(30000));
        const qint64 pid = victim.processId();
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        QFile planted(QDir::tempPath() + QStringLiteral("/TarvoClient-tunnel.pid"));
        QVERIFY(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Pid and program path both match the live victim, so a mismatch between them cannot be
        // what spares it.
        planted.write(QByteArray::number(pid) + '\n' + QFile::encodeName(FakeTunnel()) + '\n');
        planted.close();
        { ChildProcess process; }
        qputenv("XDG_RUNTIME_DIR", saved);
        planted.remove();
        QVERIFY(!victim.waitForFinished(1000));  // a kill would have landed by now
        QVERIFY(IsAlive(pid));
        victim.kill();
        victim.waitForFinished(30000);
    }

    void childDiesWithItsKilledParent() {
        QProcess host;
        host.start(TestSupport::BinaryDir() + QStringLiteral("/tests/platform/tunnelhost"), {FakeTunnel()});
        QVERIFY(host.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(host.canReadLine(), 30000);
        const qint64 child = host.readLine().trimmed().toLongLong();
        // The child must be seen alive first, or its absence later proves nothing. SIGKILL cannot
        // be caught, so no destructor in the host gets to stop the child.
        QVERIFY(IsAlive(child));

        ::kill(pid_t(host.processId()), SIGKILL);
        QVERIFY(host.waitForFinished(30000));
        // The child belongs to the host, not to this test, so it cannot be waited for here and its
        // pid is polled instead.
        QTRY_VERIFY_WITH_TIMEOUT(!IsAlive(child), 30000);
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
