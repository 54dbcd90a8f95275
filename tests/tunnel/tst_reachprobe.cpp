#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "tunnel/ReachProbe.h"

namespace {
// A port nobody listens on: bound, then closed again.
quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

ReachResult RunProbe(const QString& host, quint16 port) {
    ReachProbe probe;
    QSignalSpy finished(&probe, &ReachProbe::Finished);
    probe.Start(host, port);
    if (!finished.wait(30000) || finished.size() != 1) return ReachResult();
    return finished.at(0).at(0).value<ReachResult>();
}
}  // namespace

// The check against real sockets: a listener, a closed port, a listener that lets no more connections in.
class TestReachProbe : public QObject {
    Q_OBJECT

private slots:
    void reachable() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const ReachResult r = RunProbe("127.0.0.1", server.serverPort());
        QCOMPARE(r.outcome, ReachResult::Outcome::Reachable);
        QCOMPARE(r.Text(), QStringLiteral("可达 (%1 ms)").arg(r.ms));
        QCOMPARE(r.port, server.serverPort());
    }

    void refused() {
        const ReachResult r = RunProbe("127.0.0.1", ClosedPort());
        QCOMPARE(r.outcome, ReachResult::Outcome::Refused);
        QCOMPARE(r.Text(), QStringLiteral("端口拒绝连接"));
    }

    // A full accept queue drops further SYNs unanswered, as a filtering firewall does.
    void timesOut() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0);
        QVERIFY(::listen(fd, 0) == 0);
        QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0);
        const quint16 port = ntohs(addr.sin_port);
        // Fill the queue (one place for a backlog of 0; the second takes a further one if there is one): never
        // accepted.
        QTcpSocket first, second;
        first.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(first.waitForConnected(10000));
        second.connectToHost(QHostAddress::LocalHost, port);
        const ReachResult r = RunProbe("127.0.0.1", port);
        ::close(fd);
        QCOMPARE(r.outcome, ReachResult::Outcome::TimedOut);
        QCOMPARE(r.Text(), QStringLiteral("超时"));
    }

    void systemError() {
        const ReachResult r = RunProbe("no-such-host.invalid", 502);
        QCOMPARE(r.outcome, ReachResult::Outcome::Failed);
        QVERIFY(!r.Text().isEmpty());
        QCOMPARE(r.Text(), r.error);
    }

    // A second start drops the first without a result; the history keeps the last ten, newest first.
    void restartAndHistory() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ReachProbe probe;
        QSignalSpy finished(&probe, &ReachProbe::Finished);
        probe.Start("127.0.0.1", ClosedPort());
        probe.Start("127.0.0.1", server.serverPort());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<ReachResult>().outcome, ReachResult::Outcome::Reachable);
        QVERIFY(!probe.Running());

        ReachHistory history;
        for (quint16 port = 1; port <= 12; ++port) {
            ReachResult r;
            r.port = port;
            history.Add("TB1001", r);
        }
        history.Add("TB1002", ReachResult());
        const QList<ReachResult> kept = history.Of("TB1001");
        QCOMPARE(kept.size(), ReachHistory::kKept);
        QCOMPARE(kept.first().port, quint16(12));
        QCOMPARE(kept.last().port, quint16(3));
        QCOMPARE(history.Of("TB1002").size(), 1);
        QVERIFY(history.Of("TB1003").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReachProbe)
#include "tst_reachprobe.moc"
