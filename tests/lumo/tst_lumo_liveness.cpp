/*
 * Runs a real server program as a child process and measures how a connected client notices that
 * it has died or gone silent. The child announces its port on standard output, and the client
 * under test connects to that port over loopback. Signals then kill, freeze or resume the child
 * while the test polls the client's online state against a timer. Text calls, sent and read back,
 * show whether the connection still carries data. A server must have started before its address is
 * used.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <memory>

#include "lumo/Lumo.h"

using namespace Lumo;

namespace {

// The server runs as a child process so that it can really be killed or frozen.
class ServerProcess {
public:
    bool start() {
        // With the variable unset the program name is empty, nothing starts, and the wait below
        // returns false.
        m_process.start(qEnvironmentVariable("LUMO_TEST_SERVER"), QStringList());
        if (!m_process.waitForStarted(10000)) return false;
        // Output may arrive in pieces, so reading waits for a whole line; each piece gets its own
        // 10 seconds.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000)) return false;
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("PORT ")) return false;
        // For "PORT 4242" the text from index 5 is "4242". toUInt() gives 0 for anything that is
        // not a number, so the check for 0 also catches bad text.
        m_port = line.mid(5).toUInt();
        return m_port != 0;
    }
    ~ServerProcess() {
        signal(SIGCONT);
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    void signal(int sig) {
        // processId() is 0 when no child runs, and kill(0, sig) would signal the test's own
        // process group.
        if (m_process.processId() > 0) ::kill(pid_t(m_process.processId()), sig);
    }
    // SIGSTOP takes effect asynchronously; wait until every thread of the server is stopped.
    bool freeze() {
        signal(SIGSTOP);
        QElapsedTimer timer;
        timer.start();
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_process.processId());
        while (timer.elapsed() < 10000) {
            bool allStopped = true;
            for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile stat(tasks + "/" + tid + "/stat");
                // A thread may end between the listing and this open; it no longer counts.
                if (!stat.open(QIODevice::ReadOnly)) continue;
                const QByteArray line = stat.readAll();
                // The thread name stands in parentheses and may itself hold spaces or ")", so the
                // last ")" is the anchor. In "4711 (my srv) T 1" it is at index 12, and the state
                // letter follows at 14.
                const int close = line.lastIndexOf(')');
                if (close < 0 || line.mid(close + 2, 1) != "T") allStopped = false;
            }
            if (allStopped) return true;
            QTest::qWait(5);
        }
        return false;
    }
    Net::Address address() const { return Net::Address("127.0.0.1", m_port); }

private:
    QProcess m_process;
    unsigned m_port = 0;
};

std::string Echo(RPC::DispatchClient* client, const std::string& text, unsigned timeOutMs) {
    RPC::SyncProxy proxy(client);
    proxy.setTimeOut(timeOutMs);
    utils::IBuffer* args = proxy.argsBuffer("echo");
    utils::Serialize(args, text);
    proxy.sync();
    return utils::ReadText(proxy.resultBuffer());
}

}  // namespace

class LumoLivenessTest : public QObject {
    Q_OBJECT
private slots:
    void killedServerGoesOffline();
    void frozenServerGoesOfflineAndStaysGivenUp();
    void callToFrozenServerEndsAtItsTimeOut();
    void idleConnectionStaysOnline();
};

void LumoLivenessTest::killedServerGoesOffline() {
    ServerProcess server;
    QVERIFY(server.start());
    RPC::DispatchClient client(server.address(), Net::TCPClient::NewFactory());
    client.setRetryMaxTimes(0);
    QVERIFY(client.online());
    QCOMPARE(Echo(&client, "hi", 5000), std::string("hi"));

    server.signal(SIGKILL);
    QElapsedTimer timer;
    timer.start();
    // The wait is longer than the 3000 ms demanded below, so that a client that is merely late
    // still gets its time logged.
    QTRY_VERIFY_WITH_TIMEOUT(!client.online(), 6000);
    qInfo("offline %lld ms after SIGKILL", timer.elapsed());
    QVERIFY(timer.elapsed() < 3000);
    QVERIFY_EXCEPTION_THROWN(Echo(&client, "x", 5000), Net::Exception);
    QVERIFY(!Net::TCPClient::CheckConnection(server.address(), 1000));
}

void LumoLivenessTest::frozenServerGoesOfflineAndStaysGivenUp() {
    ServerProcess server;
    QVERIFY(server.start());
    RPC::DispatchClient client(server.address(), Net::TCPClient::NewFactory());
    client.setRetryMaxTimes(0);
    QVERIFY(client.online());

    QVERIFY(server.freeze());
    QElapsedTimer timer;
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(!client.online(), 8000);
    qInfo("offline %lld ms after SIGSTOP", timer.elapsed());
    QVERIFY(timer.elapsed() < 4000);

    server.signal(SIGCONT);
    QVERIFY(!client.online());  // given up: no reconnection with 0 retries
    QVERIFY_EXCEPTION_THROWN(Echo(&client, "x", 5000), Net::Exception);
    RPC::DispatchClient fresh(server.address(), Net::TCPClient::NewFactory());
    // A new client is served by the resumed process, so the old one's failure comes from its own
    // state and not from the server.
    QCOMPARE(Echo(&fresh, "thawed", 5000), std::string("thawed"));
}

void LumoLivenessTest::callToFrozenServerEndsAtItsTimeOut() {
    // A call is bounded by its own time-out, not by the keep-alive limit; the silent peer is given up with it.
    ServerProcess server;
    QVERIFY(server.start());
    RPC::DispatchClient client(server.address(), Net::TCPClient::NewFactory());
    client.setRetryMaxTimes(0);
    // A finished call proves the connection is up before the freeze, so the later failure cannot
    // be one of connecting.
    QCOMPARE(Echo(&client, "warm", 5000), std::string("warm"));

    QVERIFY(server.freeze());
    QElapsedTimer timer;
    timer.start();
    QVERIFY_EXCEPTION_THROWN(Echo(&client, "lost", 4000), Net::Exception);
    qInfo("call failed %lld ms after SIGSTOP (time-out 4000 ms)", timer.elapsed());
    // 10 ms of slack below the time-out absorbs rounding between the two clocks.
    QVERIFY(timer.elapsed() >= 3990);
    QVERIFY(timer.elapsed() < 15000);
    QVERIFY(!client.online());
}

void LumoLivenessTest::idleConnectionStaysOnline() {
    // Several keep-alive periods without calls: the pings alone keep it up.
    ServerProcess server;
    QVERIFY(server.start());
    RPC::DispatchClient client(server.address(), Net::TCPClient::NewFactory());
    client.setRetryMaxTimes(0);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 4000) {
        QVERIFY(client.online());
        QTest::qWait(100);
    }
    QCOMPARE(Echo(&client, "still", 5000), std::string("still"));
}

QTEST_GUILESS_MAIN(LumoLivenessTest)
#include "tst_lumo_liveness.moc"
