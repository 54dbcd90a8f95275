// ScanThread against real peers: the box simulator and crafted traffic in one network namespace, the scan in
// another, joined by a veth pair. Namespace tests skip where namespaces cannot be made (and fail under CI).

#include <QAtomicInt>
#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSet>
#include <QtTest>

#include "NetnsPair.h"
#include "discovery/ScanThread.h"

namespace {

struct ScanResult {
    bool ran = false;
    QVector<stDeviceInfo> devices;
    int signalCount = -1;
    qint64 ms = -1;
    QString output;
};

QString Probe() {
    return QStringLiteral(TARVO_DISCOVERY_PROBE);
}

QString BoxSim() {
#ifdef TARVO_BOXSIM_EXE
    return QStringLiteral(TARVO_BOXSIM_EXE);
#else
    return {};
#endif
}

ScanResult RunScan(const NetnsPair& pair) {
    NsProcess scan;
    scan.Start(pair.ScanNs(), Probe(), {"scan", NetnsPair::kScanIf});
    const QStringList lines = scan.Finish(60000);
    ScanResult result;
    result.output = lines.join('\n') + '\n' + scan.Stderr();
    static const QRegularExpression device("^device ip=([0-9a-f]*) info=([0-9a-f]*) n=(-?\\d+)$");
    static const QRegularExpression done("^done ms=(-?\\d+) signals=(\\d+)$");
    for (const QString& line : lines) {
        QRegularExpressionMatch m = device.match(line);
        if (m.hasMatch()) {
            stDeviceInfo d;
            d.strIP = QByteArray::fromHex(m.captured(1).toLatin1()).toStdString();
            d.strInfo = QByteArray::fromHex(m.captured(2).toLatin1()).toStdString();
            d.nInfo = m.captured(3).toInt();
            result.devices << d;
        }
        m = done.match(line);
        if (m.hasMatch()) {
            result.ran = true;
            result.ms = m.captured(1).toLongLong();
            result.signalCount = m.captured(2).toInt();
        }
    }
    return result;
}

QSet<QString> Addresses(const QVector<stDeviceInfo>& devices) {
    QSet<QString> set;
    for (const stDeviceInfo& d : devices) set << QString::fromStdString(d.strIP);
    return set;
}

// Starts the simulator in ns on address; the configuration port it bound, or 0.
quint16 StartBox(NsProcess& box, const QString& ns, const QString& address, const QString& sn) {
    box.Start(ns, BoxSim(), {"--address", address, "--config-port", "0", "--vpn-port", "0", "--sn", sn});
    static const QRegularExpression ready("^tarvo-boxsim listening address=\\S+ config-port=(\\d+) vpn-port=\\d+$");
    const QRegularExpressionMatch m = box.WaitForLine(ready);
    return m.hasMatch() ? m.captured(1).toUShort() : 0;
}

}  // namespace

#define REQUIRE_NETNS(pair)                                                                               \
    do {                                                                                                  \
        QString why_;                                                                                     \
        if (!(pair).Create(&why_)) {                                                                      \
            const QString reason_ = "network namespaces cannot be made here: " + why_;                    \
            if (qEnvironmentVariable("CI") == "true") QFAIL(qPrintable(reason_ + " (CI must run this)")); \
            QSKIP(qPrintable(reason_));                                                                   \
        }                                                                                                 \
    } while (0)

#define REQUIRE_BOXSIM()                                                                     \
    do {                                                                                     \
        if (BoxSim().isEmpty()) QSKIP("the box simulator is not built (TARVO_BUILD_PEERS)"); \
    } while (0)

class TestScanThread : public QObject {
    Q_OBJECT

private slots:
    void reportsOnceWithoutAddresses();
    void destructorWaitsForTheScan();

    void findsBoxWithoutCapture();
    void sameAddressGivesOneRecord();
    void eachAddressHasItsOwnRequest();
    void dropsMalformedReplies();
    void listsArpRequestersWhenNoBoxAnswers();
    void capturedFrameRules();
    void reportsEmptyListWhenNothingAnswers();
};

// An adapter without addresses has nothing to broadcast on and no capture device: the one signal still comes,
// queued to this thread, with an empty list.
void TestScanThread::reportsOnceWithoutAddresses() {
    ScanThread scan(nullptr, QNetworkInterface());
    QVector<QVector<stDeviceInfo>> received;
    connect(&scan, &ScanThread::UpdateDeviceList, this, [&](QVector<stDeviceInfo> infos) { received << infos; });
    scan.start();
    QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished() && !received.isEmpty(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 1);
    QVERIFY(received.first().isEmpty());
}

// Deleting a running scan blocks until run() has ended (and emitted), so nothing runs on a dead object.
void TestScanThread::destructorWaitsForTheScan() {
    const QNetworkInterface loopback = QNetworkInterface::interfaceFromName("lo");
    if (!loopback.isValid()) QSKIP("no loopback interface");
    QAtomicInt emitted = 0;
    auto* scan = new ScanThread(nullptr, loopback);
    connect(
        scan, &ScanThread::UpdateDeviceList, scan, [&emitted] { emitted.fetchAndAddOrdered(1); }, Qt::DirectConnection);
    scan->start();
    delete scan;
    QCOMPARE(emitted.loadAcquire(), 1);
}

// The box answers the broadcast: found with its address, its serial number and its configuration port. ARP
// requests on the link meanwhile are not listed, since the capture runs only when nobody answers.
void TestScanThread::findsBoxWithoutCapture() {
    REQUIRE_BOXSIM();
    NetnsPair pair;
    REQUIRE_NETNS(pair);
    NsProcess box;
    const quint16 configPort = StartBox(box, pair.BoxNs(), "10.77.0.2", "TB21000042");
    QVERIFY2(configPort != 0, qPrintable(box.Stderr()));
    NsProcess inject;
    inject.Start(pair.BoxNs(), Probe(), {"inject", NetnsPair::kBoxIf, NetnsPair::kScanMac, "10.77.0.1"});
    QVERIFY2(inject.WaitForLine(QRegularExpression("^ready$")).hasMatch(), qPrintable(inject.Stderr()));

    const ScanResult result = RunScan(pair);
    QVERIFY2(result.ran, qPrintable(result.output));
    QCOMPARE(result.signalCount, 1);
    QCOMPARE(result.devices.size(), 1);
    QCOMPARE(result.devices[0].strIP, std::string("10.77.0.2"));
    QCOMPARE(result.devices[0].strInfo, std::string("TB21000042"));
    QCOMPARE(result.devices[0].nInfo, int(configPort));
    qInfo("scan of one address with a box answering: %lld ms", result.ms);
}

// Two boxes on one address both answer; the scan keeps one record.
void TestScanThread::sameAddressGivesOneRecord() {
    REQUIRE_BOXSIM();
    NetnsPair pair;
    REQUIRE_NETNS(pair);
    NsProcess first;
    NsProcess second;
    QVERIFY2(StartBox(first, pair.BoxNs(), "10.77.0.2", "TB-FIRST") != 0, qPrintable(first.Stderr()));
    QVERIFY2(StartBox(second, pair.BoxNs(), "10.77.0.2", "TB-SECOND") != 0, qPrintable(second.Stderr()));

    const ScanResult result = RunScan(pair);
    QVERIFY2(result.ran, qPrintable(result.output));
    QCOMPARE(result.devices.size(), 1);
    QCOMPARE(result.devices[0].strIP, std::string("10.77.0.2"));
    const QString sn = QString::fromStdString(result.devices[0].strInfo);
    QVERIFY2(sn == "TB-FIRST" || sn == "TB-SECOND", qPrintable(sn));
    // Both really answered: the duplicate was dropped by the scan, not lost on the way.
    QTRY_VERIFY_WITH_TIMEOUT(first.Stderr().contains("answered"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(second.Stderr().contains("answered"), 10000);
}

// Two IPv4 addresses on the adapter: a request on each network, each with its own request number, and the
// box of each network found.
void TestScanThread::eachAddressHasItsOwnRequest() {
    REQUIRE_BOXSIM();
    NetnsPair pair;
    REQUIRE_NETNS(pair);
    QString why;
    QVERIFY2(pair.AddAddress(true, "10.78.0.1/24", &why), qPrintable(why));
    QVERIFY2(pair.AddAddress(false, "10.78.0.2/24", &why), qPrintable(why));
    NsProcess boxA;
    NsProcess boxB;
    const quint16 portA = StartBox(boxA, pair.BoxNs(), "10.77.0.2", "TB-A");
    const quint16 portB = StartBox(boxB, pair.BoxNs(), "10.78.0.2", "TB-B");
    QVERIFY2(portA && portB, qPrintable(boxA.Stderr() + boxB.Stderr()));

    const ScanResult result = RunScan(pair);
    QVERIFY2(result.ran, qPrintable(result.output));
    QCOMPARE(result.devices.size(), 2);
    QCOMPARE(Addresses(result.devices), (QSet<QString>{"10.77.0.2", "10.78.0.2"}));
    for (const stDeviceInfo& d : result.devices) {
        const bool a = d.strIP == "10.77.0.2";
        QCOMPARE(d.strInfo, std::string(a ? "TB-A" : "TB-B"));
        QCOMPARE(d.nInfo, int(a ? portA : portB));
    }
    static const QRegularExpression answered("request (\\d+) from (\\S+):\\d+ answered");
    QTRY_VERIFY_WITH_TIMEOUT(answered.match(boxA.Stderr()).hasMatch() && answered.match(boxB.Stderr()).hasMatch(),
                             10000);
    const QRegularExpressionMatch ma = answered.match(boxA.Stderr());
    const QRegularExpressionMatch mb = answered.match(boxB.Stderr());
    QCOMPARE(ma.captured(2), QString("10.77.0.1"));
    QCOMPARE(mb.captured(2), QString("10.78.0.1"));
    QVERIFY2(ma.captured(1) != mb.captured(1), qPrintable(ma.captured(1)));
    qInfo("scan of two addresses with boxes answering: %lld ms", result.ms);
}

// A responder sends every malformed kind of reply before a good one: only the good one is kept, once.
void TestScanThread::dropsMalformedReplies() {
    NetnsPair pair;
    REQUIRE_NETNS(pair);
    NsProcess responder;
    responder.Start(pair.BoxNs(), Probe(), {"respond", "43690"});
    QVERIFY2(responder.WaitForLine(QRegularExpression("^ready$")).hasMatch(), qPrintable(responder.Stderr()));

    const ScanResult result = RunScan(pair);
    QVERIFY2(result.ran, qPrintable(result.output));
    QCOMPARE(result.signalCount, 1);
    QCOMPARE(result.devices.size(), 1);
    QCOMPARE(result.devices[0].strIP, std::string("10.77.0.9"));
    QCOMPARE(result.devices[0].strInfo, std::string("good"));
    QCOMPARE(result.devices[0].nInfo, 7);
    QVERIFY(responder.WaitForLine(QRegularExpression("^answered \\d+$"), 10000).hasMatch());
}

// Nobody answers: hosts that ask for an address during the capture are listed without info; the scanning
// host's own requests are not.
void TestScanThread::listsArpRequestersWhenNoBoxAnswers() {
    NetnsPair pair;
    REQUIRE_NETNS(pair);
    NsProcess boxPing;
    NsProcess ownPing;
    // Absent addresses: each ping keeps its host asking by ARP about once a second.
    boxPing.Start(pair.BoxNs(), "ping", {"-n", "-q", "-i", "0.2", "-w", "30", "10.77.0.99"});
    ownPing.Start(pair.ScanNs(), "ping", {"-n", "-q", "-i", "0.2", "-w", "30", "10.77.0.98"});

    const ScanResult result = RunScan(pair);
    QVERIFY2(result.ran, qPrintable(result.output));
    QCOMPARE(result.signalCount, 1);
    const QSet<QString> found = Addresses(result.devices);
    QVERIFY2(found.contains("10.77.0.2"), qPrintable(result.output));
    QVERIFY2(!found.contains("10.77.0.1"), qPrintable(result.output));
    for (const stDeviceInfo& d : result.devices) {
        QVERIFY(d.strInfo.empty());
        QCOMPARE(d.nInfo, 0);
    }
    qInfo("scan of one address with the capture fallback: %lld ms", result.ms);
}

// Crafted frames on the link: only broadcast ARP requests from other hosts with a real sender address count.
void TestScanThread::capturedFrameRules() {
    NetnsPair pair;
    REQUIRE_NETNS(pair);
    NsProcess inject;
    inject.Start(pair.BoxNs(), Probe(), {"inject", NetnsPair::kBoxIf, NetnsPair::kScanMac, "10.77.0.1"});
    QVERIFY2(inject.WaitForLine(QRegularExpression("^ready$")).hasMatch(), qPrintable(inject.Stderr()));

    const ScanResult result = RunScan(pair);
    QVERIFY2(result.ran, qPrintable(result.output));
    QCOMPARE(result.signalCount, 1);
    const QSet<QString> found = Addresses(result.devices);
    QVERIFY2(found.contains("10.77.0.50"), qPrintable(result.output));  // a plain request
    QVERIFY2(found.contains("10.77.0.60"), qPrintable(result.output));  // padded to the Ethernet minimum
    // probe, reply, unicast, other hardware, other protocol, our source, our address, 41 and 14 bytes long
    for (const char* skipped : {"0.0.0.0", "10.77.0.52", "10.77.0.53", "10.77.0.54", "10.77.0.55", "10.77.0.56",
                                "10.77.0.1", "10.77.0.57", "10.77.0.58"})
        QVERIFY2(!found.contains(skipped), qPrintable(QString(skipped) + "\n" + result.output));
    QCOMPARE(result.devices.size(), found.size());  // no duplicates although every frame came many times
}

void TestScanThread::reportsEmptyListWhenNothingAnswers() {
    NetnsPair pair;
    REQUIRE_NETNS(pair);
    const ScanResult result = RunScan(pair);
    QVERIFY2(result.ran, qPrintable(result.output));
    QCOMPARE(result.signalCount, 1);
    QVERIFY2(result.devices.isEmpty(), qPrintable(result.output));
}

QTEST_GUILESS_MAIN(TestScanThread)
#include "tst_scanthread.moc"
