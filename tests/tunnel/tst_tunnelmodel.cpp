/*
 * Tests the way from the bytes of the tunnel program's management socket to the texts a user
 * reads. ManagementParser cuts the bytes into events, Model turns events, clock ticks and the exit
 * of the process into one Status, and StatusLine and FailureReason put it into words. Time is a
 * plain number of milliseconds passed to the calls, so time-outs are reached without waiting. A
 * run begins with Start(); Tick(), Exited() and Stop() return true when they are what ends it.
 */
#include <QTest>
#include <random>

#include "tunnel/ManagementParser.h"
#include "tunnel/TunnelModel.h"
#include "tunnel/TunnelText.h"

using namespace Tunnel;

namespace {

// Recorded from the real program connecting to a server, then told to stop.
const char kConnect[] =
    ">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n"
    ">HOLD:Waiting for hold release:0\r\n"
    "SUCCESS: real-time state notification set to ON\r\n"
    "SUCCESS: bytecount interval changed\r\n"
    "SUCCESS: real-time log notification set to ON\r\n"
    ">LOG:1797361449,D,MANAGEMENT: CMD 'hold release'\r\n"
    "SUCCESS: hold release succeeded\r\n"
    ">LOG:1797361449,I,UDPv4 link remote: [AF_INET]127.0.0.1:11940\r\n"
    ">LOG:1797361449,,MANAGEMENT: >STATE:1797361449,WAIT,,,,,,\r\n"
    ">STATE:1797361449,WAIT,,,,,,\r\n"
    ">LOG:1797361449,N,read UDPv4 [ECONNREFUSED]: Connection refused (fd=5,code=111)\r\n"
    ">STATE:1797361449,AUTH,,,,,,\r\n"
    ">LOG:1797361449,,Control Channel: TLSv1.3, cipher TLSv1.3 TLS_AES_256_GCM_SHA384, peer certificate: 256 bits\r\n"
    ">LOG:1797361450,I,Initialization Sequence Completed\r\n"
    ">LOG:1797361450,,MANAGEMENT: >STATE:1797361450,CONNECTED,SUCCESS,10.8.0.6,127.0.0.1,11940,,\r\n"
    ">STATE:1797361450,CONNECTED,SUCCESS,10.8.0.6,127.0.0.1,11940,,\r\n"
    ">BYTECOUNT:1855,1826\r\n"
    ">BYTECOUNT:1258291,314573\r\n";

const char kNoServer[] =
    ">HOLD:Waiting for hold release:0\r\n"
    ">STATE:1797361440,WAIT,,,,,,\r\n"
    ">LOG:1797361440,N,read UDPv4 [ECONNREFUSED]: Connection refused (fd=5,code=111)\r\n"
    ">BYTECOUNT:0,14\r\n";

// One parser serves all pieces, since it has to keep an unfinished line until the rest comes. The
// last piece may be shorter: 10 bytes in pieces of 3 give 3, 3, 3 and 1.
std::vector<MgmtEvent> FeedInPieces(ManagementParser& parser, const QByteArray& bytes, int piece) {
    std::vector<MgmtEvent> all;
    for (int at = 0; at < bytes.size(); at += piece) {
        const int n = qMin(piece, bytes.size() - at);
        for (MgmtEvent& e : parser.Feed(bytes.constData() + at, std::size_t(n))) all.push_back(std::move(e));
    }
    return all;
}

// Each call uses a fresh parser, so the bytes should hold whole lines; a line cut between two
// calls would be lost. All events of a call get the same time.
void FeedAll(Model& model, const QByteArray& bytes, int64_t nowMs) {
    ManagementParser parser;
    for (const MgmtEvent& e : parser.Feed(bytes.constData(), std::size_t(bytes.size()))) model.Feed(e, nowMs);
}

// The 5 is the time-out in seconds that the texts name; it has to match the 5000 ms given to the
// models.
QString Line(const Model& model, int64_t nowMs) {
    return StatusLine(model.Current(), nowMs, 5);
}

}  // namespace

class TestTunnelModel : public QObject {
    Q_OBJECT
private slots:
    // The same transcript gives the same events however the socket cuts it.
    void linesCutAnywhere_data() {
        QTest::addColumn<int>("piece");
        for (int piece : {1, 2, 3, 7, 64, 100000}) QTest::newRow(qPrintable(QString::number(piece))) << piece;
    }
    void linesCutAnywhere() {
        QFETCH(int, piece);
        ManagementParser parser;
        const std::vector<MgmtEvent> events = FeedInPieces(parser, QByteArray(kConnect), piece);
        // Of the 18 lines, four are SUCCESS replies, which leaves the 14 that begin with '>'. A
        // LOG line that quotes a >STATE: line is still one log event.
        QCOMPARE(int(events.size()), 14);
        Model model(5000);
        model.Start(0);
        for (const MgmtEvent& e : events) model.Feed(e, 1000);
        const Status& s = model.Current();
        QCOMPARE(int(s.phase), int(Phase::Connected));
        QCOMPARE(QString::fromStdString(s.localIp), QStringLiteral("10.8.0.6"));
        QCOMPARE(s.bytesIn, uint64_t(1258291));
        QCOMPARE(s.bytesOut, uint64_t(314573));
        // Connected at 1000, so 192000 ms later the clock shows 3 minutes 12 seconds. The last
        // byte counts apply: 1258291 / 1048576 is 1.2 and 314573 / 1024 is 307.2.
        QCOMPARE(Line(model, 1000 + 192000), QStringLiteral("隧道已建立 10.8.0.6 · 00:03:12 · ↓1.2 MB ↑307.2 KB"));
    }

    void garbageAndBadLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("events");
        QTest::newRow("no end yet") << QByteArray(">STATE:1,CONNECTED,SUCCESS,10.8.0.6") << 0;
        QTest::newRow("prompt glued to reply")
            << QByteArray("ENTER PASSWORD:SUCCESS: password is correct\r\n>STATE:1,WAIT,,,,\r\n") << 1;
        QTest::newRow("state without name") << QByteArray(">STATE:1\r\n>STATE:1,,x\r\n>STATE:1,wait\r\n") << 0;
        QTest::newRow("counts not numbers")
            << QByteArray(">BYTECOUNT:12,x\r\n>BYTECOUNT:12\r\n>BYTECOUNT:-1,2\r\n>BYTECOUNT:1,2,3\r\n") << 0;
        // The number does not fit in 64 bits; the whole line is dropped, not clamped or wrapped.
        QTest::newRow("count too big") << QByteArray(">BYTECOUNT:99999999999999999999999,1\r\n") << 0;
        QTest::newRow("log without text") << QByteArray(">LOG:1,N\r\n") << 0;
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end.
        QTest::newRow("zeros and high bytes") << QByteArray("\0\0\xff\xfe>STATE:\n\0>LOG\n", 18) << 0;
        // The first line exceeds kMaxLine and is dropped up to its newline; the parser must then
        // pick up the next line, which gives one event and not two.
        QByteArray huge(ManagementParser::kMaxLine + 10, 'A');
        huge.prepend(">FATAL:");
        QTest::newRow("too long, then a good line") << huge + "\n>FATAL:bad\n" << 1;
        QByteArray endless(3 * ManagementParser::kMaxLine, 'B');
        QTest::newRow("too long without end") << endless << 0;
    }
    void garbageAndBadLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, events);
        for (int piece : {1, 5, bytes.size()}) {
            ManagementParser parser;
            QCOMPARE(int(FeedInPieces(parser, bytes, piece).size()), events);
        }
        // Nothing read from garbage moves a connecting tunnel.
        Model model(5000);
        model.Start(0);
        FeedAll(model, bytes, 10);
        // The row with >FATAL:bad must stay here too: a fatal line alone does not end the attempt.
        // Its text becomes the reason once the process has exited, as exits() shows.
        QVERIFY(model.Current().phase == Phase::Starting || model.Current().phase == Phase::Connecting);
    }

    void textsAreCleanedAndBounded() {
        ManagementParser parser;
        // The literal is split because b is a hex digit and would join \x01. The control character
        // becomes a blank, while the comma stays: only the commas before the text separate fields.
        QByteArray line(
            ">LOG:1,N,a\x01"
            "b,");
        line += QByteArray(2000, 'x') + "\r\n";
        const std::vector<MgmtEvent> events = parser.Feed(line.constData(), std::size_t(line.size()));
        QCOMPARE(int(events.size()), 1);
        QCOMPARE(events[0].text.size(), ManagementParser::kMaxText);
        QVERIFY(events[0].text.compare(0, 4, "a b,") == 0);
    }

    void noServerFailsAtTheTimeOutWithTheProgramsLine() {
        Model model(5000);
        model.Start(1000);
        QCOMPARE(Line(model, 1000), QStringLiteral("隧道启动中…"));
        FeedAll(model, kNoServer, 2000);
        QCOMPARE(Line(model, 2000), QStringLiteral("隧道连接中…（等待服务器）"));
        // Started at 1000 with 5000 ms, the deadline is 6000, and it counts as passed at that very
        // moment.
        QVERIFY(!model.Tick(5999));
        QCOMPARE(model.Deadline(), int64_t(6000));
        QVERIFY(model.Tick(6000));
        const Status& s = model.Current();
        QCOMPARE(int(s.phase), int(Phase::Failed));
        QCOMPARE(int(s.cause), int(FailCause::TimedOut));
        QVERIFY(!s.wasUp);
        QCOMPARE(FailureReason(s, 5), QStringLiteral("read UDPv4 [ECONNREFUSED]: Connection refused (fd=5,code=111)"));
        QVERIFY(!model.Tick(100000));
    }

    void silentProgramFailsWithOurText() {
        Model model(5000);
        model.Start(0);
        QVERIFY(model.Tick(5000));
        QCOMPARE(FailureReason(model.Current(), 5), QStringLiteral("5 秒内未能建立隧道"));
    }

    void lostServerReconnectsThenFails() {
        Model model(5000);
        model.Start(0);
        FeedAll(model, kConnect, 1000);
        FeedAll(model,
                ">LOG:1,N,read UDPv4 [ECONNREFUSED]: Connection refused\r\n"
                ">LOG:1,I,[server] Inactivity timeout (--ping-restart), restarting\r\n"
                ">STATE:1,RECONNECTING,ping-restart,,,,,\r\n",
                20000);
        QCOMPARE(Line(model, 20000), QStringLiteral("隧道重连中：ping-restart"));
        FeedAll(model, ">STATE:2,WAIT,,,,,,\r\n>BYTECOUNT:9,9\r\n", 21000);
        QCOMPARE(Line(model, 21000), QStringLiteral("隧道重连中：ping-restart"));
        // The deadline runs from the RECONNECTING at 20000 to 25000. The WAIT at 21000 neither
        // moves it to 26000 nor turns the line back into that of a first attempt.
        QVERIFY(!model.Tick(24999));
        QVERIFY(model.Tick(25000));
        QVERIFY(model.Current().wasUp);
        // The error line from before the restart is not this failure's reason.
        QCOMPARE(FailureReason(model.Current(), 5), QStringLiteral("5 秒内未能重连（ping-restart）"));

        // Up again in time: connected, and the clock starts anew.
        model.Start(30000);
        FeedAll(model, kConnect, 31000);
        FeedAll(model, ">STATE:3,RECONNECTING,connection-reset,,,,,\r\n>STATE:4,CONNECTED,SUCCESS,10.8.0.7,,\r\n",
                40000);
        QCOMPARE(int(model.Current().phase), int(Phase::Connected));
        // 0 means that no deadline is running.
        QCOMPARE(model.Deadline(), int64_t(0));
        // The clock counts from the second CONNECTED at 40000; from 31000 it would show 10
        // seconds. The byte counts stay, since no new BYTECOUNT has come.
        QCOMPARE(Line(model, 41000), QStringLiteral("隧道已建立 10.8.0.7 · 00:00:01 · ↓1.2 MB ↑307.2 KB"));
    }

    void exits_data() {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("killed");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("wasUp");
        // With killed set, the code is the signal number; otherwise it is the exit code.
        QTest::newRow("killed after up") << QByteArray(kConnect) << true << 9 << "隧道程序被终止（信号 9）" << true;
        // Both a LOG entry of level F and a >FATAL line arrive; the reason is the fuller text of
        // the >FATAL line.
        QTest::newRow("fatal line") << QByteArray(
                                           ">STATE:1,WAIT,,,,\r\n>LOG:1,F,Linux can't set mtu\r\n"
                                           ">FATAL:Linux can't set mtu (1500) on null\r\n")
                                    << false << 1 << "Linux can't set mtu (1500) on null" << false;
        QTest::newRow("last error line")
            << QByteArray(">STATE:1,WAIT,,,,\r\n>LOG:1,N,first\r\n>LOG:1,W,warning\r\n>LOG:1,N,Cannot resolve host\r\n")
            << false << 1 << "Cannot resolve host" << false;
        QTest::newRow("exit status only") << QByteArray() << false << 1 << "隧道程序已退出（退出码 1）" << false;
        // The transcript holds a refused read from before CONNECTED. Getting connected makes that
        // line void, so the exit code is named instead.
        QTest::newRow("error before up is stale")
            << QByteArray(kConnect) << false << 0 << "隧道程序已退出（退出码 0）" << true;
    }
    void exits() {
        QFETCH(QByteArray, lines);
        QFETCH(bool, killed);
        QFETCH(int, code);
        QFETCH(QString, reason);
        QFETCH(bool, wasUp);
        Model model(5000);
        model.Start(0);
        FeedAll(model, lines, 100);
        QVERIFY(model.Exited({killed, code}));
        QCOMPARE(int(model.Current().phase), int(Phase::Failed));
        QCOMPARE(model.Current().wasUp, wasUp);
        QCOMPARE(FailureReason(model.Current(), 5), reason);
        QCOMPARE(Line(model, 200), QStringLiteral("隧道失败：") + reason);
    }

    void exitBeforeTheInterfaceUsesTheProgramsOutput() {
        const std::string refused =
            "Options error: Unrecognized option or missing or extra parameter(s) in c.ovpn:2: bogus (2.6.14)";
        QCOMPARE(PickErrorLine(refused + "\nUse --help for more information.\n"), refused);
        // The time stamp is cut off, and the closing line about exiting is passed over for the one
        // that says why, as the --help hint is above.
        QCOMPARE(PickErrorLine("2026-12-15 19:03:47 Linux can't set mtu\r\n2026-12-15 19:03:47 Exiting due to fatal "
                               "error\r\n"),
                 std::string("Linux can't set mtu"));
        // With nothing to pass over, the last line that is not empty wins.
        QCOMPARE(PickErrorLine("one\ntwo\n\n"), std::string("two"));
        // Control characters become blanks, and a line of blanks still counts as not empty.
        QCOMPARE(PickErrorLine(std::string("\0\x01", 2)), std::string("  "));
        QCOMPARE(PickErrorLine(""), std::string());

        Model model(5000);
        model.Start(0);
        QVERIFY(model.Exited({false, 1, refused}));
        QCOMPARE(FailureReason(model.Current(), 5), QString::fromStdString(refused));
    }

    void stoppedByTheUserIsNoFailure() {
        Model model(5000);
        model.Start(0);
        FeedAll(model, kConnect, 100);
        QVERIFY(model.Stop());
        // Once stopped, the model ignores the kill that ends the process, the passing of time and
        // a late CONNECTED.
        QVERIFY(!model.Exited({true, 9}));
        QVERIFY(!model.Tick(100000));
        FeedAll(model, ">STATE:1,CONNECTED,SUCCESS,10.8.0.6,,\r\n", 200);
        QCOMPARE(int(model.Current().phase), int(Phase::Stopped));
        QCOMPARE(Line(model, 300), QString());
    }

    void texts_data() {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0ull << "0 B";
        QTest::newRow("1023") << 1023ull << "1023 B";
        QTest::newRow("1024") << 1024ull << "1.0 KB";
        QTest::newRow("1.2 MB") << 1258291ull << "1.2 MB";
        // The largest 64-bit value is just under 2^64; divided by 2^40 it rounds to 2^24, which is
        // 16777216. TB is the last unit, so the number grows instead.
        QTest::newRow("huge") << 18446744073709551615ull << "16777216.0 TB";
    }
    void texts() {
        QFETCH(qulonglong, bytes);
        QFETCH(QString, text);
        QCOMPARE(ByteText(bytes), text);
        // 360000000 ms are 100 hours: the hours run past 24 and no days are split off. A negative
        // duration shows as zero.
        QCOMPARE(DurationText(360000000), QStringLiteral("100:00:00"));
        QCOMPARE(DurationText(-5), QStringLiteral("00:00:00"));
    }

    // Random bytes never crash the parser nor grow it without bound.
    void randomBytes() {
        // The fixed seed gives the same bytes in each run, so a failure can be repeated.
        std::mt19937 rng(20);
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes(int(rng() % 3000), Qt::Uninitialized);
            // A little over a quarter of the bytes are line ends, commas or '>', so that lines and
            // fields do form; evenly spread bytes would seldom contain them.
            for (char& c : bytes) c = char(rng() % 4 == 0 ? "\n\r,>"[rng() % 4] : rng() % 256);
            bytes.prepend(">STATE:");
            Model model(5000);
            model.Start(0);
            FeedAll(model, bytes, 1);
            model.Exited({false, 1});
            QCOMPARE(int(model.Current().phase), int(Phase::Failed));
        }
    }
};

QTEST_GUILESS_MAIN(TestTunnelModel)
#include "tst_tunnelmodel.moc"
