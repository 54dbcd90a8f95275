// The discovery formats on their own: request bytes, reply acceptance and parsing, ARP frame rules.

#include <QRandomGenerator>
#include <QtTest>

#include "discovery/DiscoveryProtocol.h"
#include "discovery/PcapLibrary.h"

namespace {

// Low byte first on any host: 20 becomes 14 00 00 00 in hex.
QByteArray LE32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Lengths are taken from the texts themselves, so rows that need a false length put the bytes
// together by hand with LE32. A negative n is sent as two's complement: -5 goes out as FB FF FF
// FF.
QByteArray Payload(const QByteArray& info, const QByteArray& ip, qint32 n) {
    return LE32(quint32(info.size())) + info + LE32(quint32(ip.size())) + ip + LE32(quint32(n));
}

// The stated length is the caller's claim and may disagree with what follows; several refused rows
// depend on that.
QByteArray Header(quint32 number, char command, quint32 stated) {
    return LE32(number) + QByteArray(1, command) + LE32(stated);
}

QByteArray Reply(quint32 number, const QByteArray& payload) {
    return Header(number, 1, quint32(payload.size())) + payload;
}

// Four different bytes with the top bit set, so a swapped byte order or a sign extension in the
// parser would change the number and fail the valid rows.
const quint32 kNumber = 0x89ABCDEFu;

// Gives a 42-byte frame. src fills both the Ethernet source and the ARP sender hardware address,
// while sender is already four raw bytes.
QByteArray Arp(const QByteArray& dst, const QByteArray& src, quint16 hw, quint16 proto, quint16 op,
               const QByteArray& sender) {
    auto be16 = [](quint16 v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF)); };
    return dst + src + be16(0x0806) + be16(hw) + be16(proto) + QByteArray("\x06\x04", 2) + be16(op) + src + sender +
           QByteArray(6, '\0') + QByteArray("\x0a\x4d\x00\xc8", 4);
}

const QByteArray kBroadcast(6, '\xFF');
const QByteArray kOwnMac("\x02\x00\x00\x00\x00\x01", 6);
const QByteArray kOtherMac("\x02\x00\x00\x00\x00\x50", 6);
const QByteArray kSender("\x0a\x4d\x00\x32", 4);  // 10.77.0.50

}  // namespace

// Qt Test runs a slot once for each row its _data partner adds, and QFETCH reads the columns by
// name. A slot without a partner, such as requestLayout, runs once.
class TestDiscoveryProtocol : public QObject {
    Q_OBJECT

private slots:
    void requestNumber_data();
    void requestNumber();
    void requestLayout();
    void parseReply_data();
    void parseReply();
    void arpFrame_data();
    void arpFrame();
    void parseMac_data();
    void parseMac();
    void captureLibrary_data();
    void captureLibrary();
};

// The rows fix the rule that the number is the low 32 bits of the millisecond time, with 0
// replaced by 1.
void TestDiscoveryProtocol::requestNumber_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<quint32>("number");
    // The expected number is 3487918203, above the signed 32-bit range, so a detour through a
    // signed type may not clamp it.
    QTest::newRow("low bits") << Q_INT64_C(1700000000123) << quint32(Q_INT64_C(1700000000123) & 0xFFFFFFFF);
    QTest::newRow("zero becomes one") << Q_INT64_C(0) << 1u;
    // The time itself is not zero, only its low half is, so the test for zero has to come after
    // the cut to 32 bits.
    QTest::newRow("low bits zero become one") << Q_INT64_C(0x500000000) << 1u;
    QTest::newRow("all ones") << Q_INT64_C(0x1FFFFFFFF) << 0xFFFFFFFFu;
}

void TestDiscoveryProtocol::requestNumber() {
    QFETCH(qint64, ms);
    QFETCH(quint32, number);
    QCOMPARE(DiscoveryProtocol::RequestNumber(ms), number);
}

void TestDiscoveryProtocol::requestLayout() {
    const auto request = DiscoveryProtocol::BuildRequest(0x04030201u);
    const QByteArray bytes(reinterpret_cast<const char*>(request.data()), int(request.size()));
    // The number low byte first, then command 1, then a stated length of 0 because a request has
    // no payload.
    QCOMPARE(bytes, QByteArray("\x01\x02\x03\x04\x01\x00\x00\x00\x00", 9));
}

void TestDiscoveryProtocol::parseReply_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QByteArray>("ip");
    QTest::addColumn<int>("n");

    // 4 + 10 + 4 + 12 + 4 = 34 bytes of payload. Many refused rows below start from this one and
    // damage one thing.
    const QByteArray good = Payload("TB21000001", "192.168.1.20", 127);
    QTest::newRow("valid") << Reply(kNumber, good) << true << QByteArray("TB21000001") << QByteArray("192.168.1.20")
                           << 127;
    // The smallest reply that is accepted: 12 bytes of payload, 21 with the header. Empty texts
    // are no reason to refuse.
    QTest::newRow("empty texts") << Reply(kNumber, Payload("", "", 0)) << true << QByteArray() << QByteArray() << 0;
    // The zero byte inside the text must not end it, so the literal is given its size and the
    // record is compared as bytes.
    QTest::newRow("bytes kept as sent") << Reply(kNumber, Payload(QByteArray("a\0\xff", 3), "10.0.0.1", -5)) << true
                                        << QByteArray("a\0\xff", 3) << QByteArray("10.0.0.1") << -5;
    // The stated length covers the tail too (38), so the header is truthful; the parser must stop
    // after the integer and ignore the rest.
    QTest::newRow("bytes after the integer")
        << Reply(kNumber, good + "tail") << true << QByteArray("TB21000001") << QByteArray("192.168.1.20") << 127;
    const QByteArray largest = Payload(QByteArray(1024 - 9 - 12 - 8, 'x'), "10.0.0.1", 1);
    QTest::newRow("1024 bytes") << Reply(kNumber, largest) << true << QByteArray(1024 - 9 - 12 - 8, 'x')
                                << QByteArray("10.0.0.1") << 1;

    // The text and integer columns are only fillers here: parseReply() does not compare them when
    // the reply is refused.
    auto bad = [](const char* name, const QByteArray& datagram) {
        QTest::newRow(name) << datagram << false << QByteArray() << QByteArray() << 0;
    };
    bad("other request number", Reply(kNumber + 1, good));
    bad("command 0", Header(kNumber, 0, quint32(good.size())) + good);
    bad("command 2", Header(kNumber, 2, quint32(good.size())) + good);
    // The payload has 34 bytes, so this row states 35 and the next 33: the stated length must
    // match exactly, not merely fit.
    bad("stated length one more", Header(kNumber, 1, quint32(good.size() + 1)) + good);
    bad("stated length one less", Header(kNumber, 1, quint32(good.size() - 1)) + good);
    // Adding the 9 header bytes to this length in 32 bits would wrap to 8.
    bad("stated length 0xFFFFFFFF", Header(kNumber, 1, 0xFFFFFFFFu) + good);
    bad("stated length counts the header", Header(kNumber, 1, quint32(good.size() + 9)) + good);
    bad("empty", QByteArray());
    bad("eight bytes", Header(kNumber, 1, 0).left(8));
    // The stated length of 0 is truthful, but even an empty record needs 12 bytes of payload.
    bad("header only", Header(kNumber, 1, 0));
    // Two bytes where a four-byte length should be, so reading the prefix itself needs a bounds
    // check.
    bad("first length prefix cut", Reply(kNumber, QByteArray("\x05\x00", 2)));
    bad("first text cut", Reply(kNumber, LE32(20) + "TB21"));
    bad("second length prefix missing", Reply(kNumber, LE32(2) + "TB"));
    // Claims 40 bytes with 8 + 4 = 12 left.
    bad("second text cut", Reply(kNumber, LE32(2) + "TB" + LE32(40) + "10.0.0.1" + LE32(1)));
    bad("integer cut", Reply(kNumber, good.left(good.size() - 1)));
    // Ends right after the second text, so both texts can be read but the record is incomplete.
    bad("integer missing", Reply(kNumber, good.left(good.size() - 4)));
    bad("first length 0xFFFFFFFF", Reply(kNumber, LE32(0xFFFFFFFFu) + "10.0.0.1" + LE32(1)));
    // In 32 bits, 4 + 0xFFFFFFFC is 0, so a wrapped end offset would seem to lie within the
    // payload.
    bad("first length wraps", Reply(kNumber, LE32(0xFFFFFFFCu) + "10.0.0.1" + LE32(1)));
    bad("second length 0xFFFFFFFF", Reply(kNumber, LE32(1) + "x" + LE32(0xFFFFFFFFu) + "10.0.0.1" + LE32(1)));
    // The second text starts at offset 4 + 1 + 4 = 9, and 9 + 0xFFFFFFFB wraps to 4, again an
    // offset that looks valid.
    bad("second length wraps", Reply(kNumber, LE32(1) + "x" + LE32(0xFFFFFFFBu) + "10.0.0.1" + LE32(1)));
    bad("1024 bytes of garbage after a good header", Header(kNumber, 1, 1015) + QByteArray(1015, '\xFF'));
    // A fixed seed keeps the garbage the same from run to run, so a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray garbage(1024, '\0');
    for (char& c : garbage) c = char(random.bounded(256));
    bad("1024 bytes of garbage", garbage);
}

void TestDiscoveryProtocol::parseReply() {
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, ip);
    QFETCH(int, n);

    // Held in a buffer of exactly its size, so that a read past the end shows under the sanitizers.
    std::vector<unsigned char> bytes(datagram.begin(), datagram.end());
    // These marker values prove that a refused reply leaves the caller's record alone, with no
    // field half filled.
    stDeviceInfo record{"untouched", "untouched", 99};
    QCOMPARE(DiscoveryProtocol::ParseReply(bytes.data(), bytes.size(), kNumber, &record), accepted);
    if (accepted) {
        QCOMPARE(QByteArray::fromStdString(record.strInfo), info);
        QCOMPARE(QByteArray::fromStdString(record.strIP), ip);
        QCOMPARE(record.nInfo, n);
    } else {
        QCOMPARE(record.strInfo, std::string("untouched"));
        QCOMPARE(record.strIP, std::string("untouched"));
        QCOMPARE(record.nInfo, 99);
    }
}

void TestDiscoveryProtocol::arpFrame_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("sender");  // empty: skipped

    const QByteArray request = Arp(kBroadcast, kOtherMac, 1, 0x0800, 1, kSender);
    QTest::newRow("broadcast request") << request << "10.77.0.50";
    // 42 + 18 = 60 bytes, the Ethernet minimum without checksum. Bytes after the ARP part are
    // allowed.
    QTest::newRow("padded to 60 bytes") << request + QByteArray(18, '\0') << "10.77.0.50";
    QTest::newRow("one byte short") << request.left(41) << QString();
    QTest::newRow("header only") << request.left(14) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("unicast") << Arp(kOwnMac, kOtherMac, 1, 0x0800, 1, kSender) << QString();
    // Differs from broadcast in the last bit only, so all six bytes have to be compared.
    QTest::newRow("almost broadcast") << Arp(QByteArray(5, '\xFF') + '\xFE', kOtherMac, 1, 0x0800, 1, kSender)
                                      << QString();
    QTest::newRow("our own source") << Arp(kBroadcast, kOwnMac, 1, 0x0800, 1, kSender) << QString();
    QTest::newRow("hardware type 6") << Arp(kBroadcast, kOtherMac, 6, 0x0800, 1, kSender) << QString();
    QTest::newRow("protocol IPv6") << Arp(kBroadcast, kOtherMac, 1, 0x86DD, 1, kSender) << QString();
    QTest::newRow("reply") << Arp(kBroadcast, kOtherMac, 1, 0x0800, 2, kSender) << QString();
    // Both bytes of the operation are 1, so code that looked at just one of them would take this
    // for a request.
    QTest::newRow("operation 0x0101") << Arp(kBroadcast, kOtherMac, 1, 0x0800, 0x0101, kSender) << QString();
    QTest::newRow("probe") << Arp(kBroadcast, kOtherMac, 1, 0x0800, 1, QByteArray(4, '\0')) << QString();
    QTest::newRow("our own address") << Arp(kBroadcast, kOtherMac, 1, 0x0800, 1, QByteArray("\x0a\x4d\x00\x01", 4))
                                     << QString();
    QTest::newRow("our second address") << Arp(kBroadcast, kOtherMac, 1, 0x0800, 1, QByteArray("\xc0\xa8\x01\xfe", 4))
                                        << QString();
    // Octets of 0x80 and above would come out negative if they were read as signed characters.
    QTest::newRow("high octets") << Arp(kBroadcast, kOtherMac, 1, 0x0800, 1, QByteArray("\xff\x00\x80\x09", 4))
                                 << "255.0.128.9";
}

void TestDiscoveryProtocol::arpFrame() {
    QFETCH(QByteArray, frame);
    QFETCH(QString, sender);
    const std::vector<unsigned char> bytes(frame.begin(), frame.end());
    DiscoveryProtocol::MacAddress own{};
    std::copy(kOwnMac.begin(), kOwnMac.end(), own.begin());
    // Must survive a refusal, just as the record in parseReply() does.
    std::string found = "untouched";
    const bool accepted =
        DiscoveryProtocol::AcceptArpFrame(bytes.data(), bytes.size(), own, {"10.77.0.1", "192.168.1.254"}, &found);
    // The expected result follows from the sender column: an empty one means that the frame must
    // be skipped.
    QCOMPARE(accepted, !sender.isEmpty());
    QCOMPARE(QString::fromStdString(found), accepted ? sender : QString("untouched"));
}

void TestDiscoveryProtocol::parseMac_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("mac");
    QTest::newRow("mixed case") << "02:AB:cd:00:10:FF" << QByteArray("\x02\xab\xcd\x00\x10\xff", 6);
    // Text that is not six colon-separated hex pairs yields six zero bytes; the remaining rows
    // each break that form differently.
    QTest::newRow("empty") << "" << QByteArray(6, '\0');
    QTest::newRow("five bytes") << "02:AB:cd:00:10" << QByteArray(6, '\0');
    QTest::newRow("dashes") << "02-AB-cd-00-10-FF" << QByteArray(6, '\0');
    // A lenient number reader would take the 0, stop at the G and return a plausible address.
    QTest::newRow("not hex") << "0G:AB:cd:00:10:FF" << QByteArray(6, '\0');
}

void TestDiscoveryProtocol::parseMac() {
    QFETCH(QString, text);
    QFETCH(QByteArray, mac);
    const auto parsed = DiscoveryProtocol::ParseMac(text.toStdString());
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(parsed.data()), 6), mac);
}

// The capture library is loaded at the first ARP stage; one that is missing or lacks a function is refused
// whole, so a scan never calls through a null pointer.
void TestDiscoveryProtocol::captureLibrary_data() {
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<bool>("loads");
#ifdef _WIN32
    // No capture library under wine: a missing one and a DLL without its functions.
    QTest::newRow("missing") << QByteArray("tarvo-no-such-capture.dll") << false;
    // This one does load, so the refusal has to come from looking up the functions.
    QTest::newRow("without the functions") << QByteArray("kernel32.dll") << false;
#else
    // Needs the capture library installed on the test machine under the first of its system names.
    QTest::newRow("the system's") << QByteArray(PcapLibrary::SystemNames()[0]) << true;
    QTest::newRow("missing") << QByteArray("libtarvo-no-such-capture.so") << false;
    // A real library that loads but offers none of the capture functions.
    QTest::newRow("without the functions") << QByteArray("libm.so.6") << false;
#endif
}

void TestDiscoveryProtocol::captureLibrary() {
    QFETCH(QByteArray, fileName);
    QFETCH(bool, loads);
    const std::unique_ptr<PcapLibrary> lib = PcapLibrary::Load(fileName.constData());
    QCOMPARE(lib != nullptr, loads);
    // The refused rows end here; what follows calls through the loaded pointers.
    if (!lib) return;
    QVERIFY(lib->findalldevs && lib->freealldevs && lib->open_live && lib->close && lib->compile && lib->setfilter &&
            lib->freecode && lib->next_ex);
#ifndef _WIN32
    // Checked only outside Windows, as these two pointers are not part of the Windows set tested
    // above.
    QVERIFY(lib->get_selectable_fd && lib->setnonblock);
#endif
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* devices = nullptr;
    QCOMPARE(lib->findalldevs(&devices, error), 0);
    QVERIFY(devices);  // at least the loopback
    // The list was allocated by the capture library, so it goes back through the same library,
    // while lib still holds it loaded.
    lib->freealldevs(devices);
    QVERIFY(PcapLibrary::System());
}

// Runs the tests without creating an application object, which is enough because nothing here
// needs an event loop.
QTEST_APPLESS_MAIN(TestDiscoveryProtocol)
#include "tst_discoveryprotocol.moc"
