/*
 * Exercises the serialized form of strings, numbers and list counts in a memory buffer, and the
 * parser that cuts a byte stream into frames, mostly at their limits. Well-formed input comes from
 * the library's own writers; malformed input is put together by hand with Header and LengthThen,
 * which allow a length that does not match the bytes. The recurring rule is that a refused
 * operation changes nothing: neither the target variable nor the bytes left in the buffer. Slots
 * ending in _data supply the rows for the slot of the same name, which runs once per row.
 */
#include <QTest>
#include <cstring>
#include <vector>

#include "lumo/FrameParser.h"
#include "lumo/Lumo.h"
#include "lumo/Wire.h"

using namespace Lumo;

namespace {

// Takes the length as a bare number and appends no body, so a row can announce far more than it
// delivers. The fields end at byte 12: four single bytes, the id at offset 4 and the length at
// offset 8.
std::vector<unsigned char> Header(unsigned char m0, unsigned char m1, unsigned char version, unsigned char type,
                                  std::uint32_t id, std::uint32_t length) {
    std::vector<unsigned char> h(Wire::kHeaderSize);
    h[0] = m0;
    h[1] = m1;
    h[2] = version;
    h[3] = type;
    Wire::PutU32(h.data() + 4, id);
    Wire::PutU32(h.data() + 8, length);
    return h;
}

// The prefix is independent of bytes.size(): LengthThen(10, "short") claims ten bytes and supplies
// five.
std::vector<unsigned char> LengthThen(std::uint32_t length, const std::string& bytes) {
    std::vector<unsigned char> v(4);
    Wire::PutU32(v.data(), length);
    v.insert(v.end(), bytes.begin(), bytes.end());
    return v;
}

}  // namespace

// Qt Test finds the tests through the meta-object, so each has to be declared under private slots;
// a function outside that section would compile and not be run.
class LumoSerializeTest : public QObject {
    Q_OBJECT
private slots:
    void bufferReadsOnlyWhatIsThere();
    void bufferCapRefusesAndMarksOverflow();
    void valuesRoundTrip();
    void textReadsFail_data();
    void textReadsFail();
    void listCount_data();
    void listCount();
    void throwingReadersRaiseDeserializeBlockError();
    void parserCutsFramesFedByteByByte();
    void parserRejectsBadHeaders_data();
    void parserRejectsBadHeaders();
    void parserHoldsOnlyReceivedBytes();
};

void LumoSerializeTest::bufferReadsOnlyWhatIsThere() {
    utils::MemoryBuffer buffer;
    const std::int32_t value = 0x01020304;
    QVERIFY(buffer.write(&value, 4, 0));
    unsigned char bytes[4];
    QVERIFY(buffer.peek(bytes, 4));
    QCOMPARE(int(bytes[0]), 4);  // memory order, little-endian here
    std::int64_t tooWide = 0;
    QVERIFY(!buffer.read(&tooWide, 8, 0));
    QCOMPARE(buffer.remaining(), std::size_t(4));  // a failed read consumes nothing
    std::int32_t back = 0;
    QVERIFY(buffer.read(&back, 4, 0));
    QCOMPARE(back, value);
    // The four bytes are used up by the read before, so even a single byte more must fail.
    QVERIFY(!buffer.read(&back, 1, 0));
}

void LumoSerializeTest::bufferCapRefusesAndMarksOverflow() {
    utils::MemoryBuffer buffer(8);
    const char bytes[9] = "abcdefgh";
    QVERIFY(buffer.write(bytes, 6, 0));
    QVERIFY(!buffer.overflowed());
    // 6 + 3 = 9 is one byte past the cap of 8. The write is refused as a whole: the size stays 6
    // instead of being filled up to 8.
    QVERIFY(!buffer.write(bytes, 3, 0));
    QVERIFY(buffer.overflowed());
    QCOMPARE(buffer.size(), std::size_t(6));
    QVERIFY(!utils::Serialize(&buffer, "x"));  // length + byte would pass the cap
    // 6 + 4 + 1 = 11 is past 8. The unchanged size shows that no part of the length prefix was
    // left behind, which a reader would take for the start of a text.
    QCOMPARE(buffer.size(), std::size_t(6));
}

void LumoSerializeTest::valuesRoundTrip() {
    utils::MemoryBuffer buffer;
    // The space also ends the last hex escape; a 'b' right after \x92 would be read as one more
    // hex digit.
    const std::string utf8 = "\xe5\xae\x9d\xe7\x9b\x92 box";  // multi-byte text travels as bytes
    QVERIFY(utils::String("Lumo::utils::String").serialize(&buffer));
    QVERIFY(utils::Serialize(&buffer, utf8));
    QVERIFY(utils::Serialize(&buffer, ""));
    QVERIFY(utils::WriteInt32(&buffer, -1));
    QVERIFY(utils::WriteDouble(&buffer, -63.5));
    QVERIFY(utils::WriteBool(&buffer, true));

    // String::serialize and Serialize put the same bytes on the buffer
    utils::MemoryBuffer a, b;
    utils::String(utf8).serialize(&a);
    utils::Serialize(&b, utf8);
    QCOMPARE(a.toString(), b.toString());
    // Four length bytes and ten text bytes, 14 in all: the length counts bytes, not the six
    // characters.
    QCOMPARE(a.size(), 4 + utf8.size());

    // The reads repeat the order of the writes above.
    utils::String tag;
    QVERIFY(tag.deserialize(&buffer));
    QCOMPARE(tag.str(), std::string("Lumo::utils::String"));
    std::string text = "old";
    QVERIFY(utils::Deserialize(&buffer, text));
    QCOMPARE(text, utf8);
    // text still holds the previous string here, so a reader that returned early on length zero
    // without clearing it would be caught.
    QVERIFY(utils::Deserialize(&buffer, text));
    QVERIFY(text.empty());
    QCOMPARE(utils::ReadInt32(&buffer), -1);
    QCOMPARE(utils::ReadDouble(&buffer), -63.5);
    QCOMPARE(utils::ReadBool(&buffer), true);
    QCOMPARE(buffer.remaining(), std::size_t(0));
}

void LumoSerializeTest::textReadsFail_data() {
    QTest::addColumn<QByteArray>("bytes");
    // QByteArray copies the bytes, so the temporary vector of a row may go away once the row is
    // added.
    auto row = [](const char* name, const std::vector<unsigned char>& v) {
        QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
    };
    row("empty buffer", {});
    row("three length bytes", {5, 0, 0});
    row("length past the bytes", LengthThen(10, "short"));
    row("length of two billion", LengthThen(2000000000u, "abc"));
    // Guards against wrapping: 0xFFFFFFFF + 4 is 3 in 32 bits, which would pass a check against
    // the 7 bytes present if prefix and length were added first.
    row("length of 4 GiB - 1", LengthThen(0xFFFFFFFFu, "abc"));
    row("length past the text cap", LengthThen(Limits::kMaxText + 1, std::string(64, 'x')));
}

void LumoSerializeTest::textReadsFail() {
    QFETCH(QByteArray, bytes);
    utils::MemoryBuffer buffer(bytes.constData(), std::size_t(bytes.size()));
    std::string text = "untouched";
    QVERIFY(!utils::Deserialize(&buffer, text));
    QCOMPARE(text, std::string("untouched"));
    // The four length bytes count as well: a reader that has taken the prefix and then finds the
    // text missing must give it back. That is also why the same buffer can serve the second
    // attempt below.
    QCOMPARE(buffer.remaining(), std::size_t(bytes.size()));

    utils::String value("kept");
    QVERIFY(!value.deserialize(&buffer));
    QCOMPARE(value.str(), std::string("kept"));
    QVERIFY(!utils::Deserialize(nullptr, text));
}

// elementBytes is the least space one element takes. A count is plausible when count times
// elementBytes fits into the bytes that follow: 3 * 4 = 12 fits into 12, 4 * 4 = 16 does not.
void LumoSerializeTest::listCount_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("elementBytes");
    QTest::addColumn<int>("bytesAfter");
    QTest::addColumn<bool>("ok");
    QTest::newRow("zero") << qint64(0) << 4 << 0 << true;
    QTest::newRow("fits") << qint64(3) << 4 << 12 << true;
    QTest::newRow("one element short") << qint64(4) << 4 << 12 << false;
    QTest::newRow("two billion") << qint64(2000000000) << 1 << 64 << false;
    // Written as a signed -1, it reads back as 4294967295 in the unsigned count.
    QTest::newRow("negative") << qint64(-1) << 1 << 64 << false;
    // With zero bytes per element any count would fit the remaining bytes, so the cap alone can
    // refuse this row.
    QTest::newRow("past the list cap") << qint64(Limits::kMaxListCount + 1) << 0 << 64 << false;
}

void LumoSerializeTest::listCount() {
    QFETCH(qint64, count);
    QFETCH(int, elementBytes);
    QFETCH(int, bytesAfter);
    QFETCH(bool, ok);
    utils::MemoryBuffer buffer;
    utils::WriteInt32(&buffer, std::int32_t(count));
    const std::vector<unsigned char> rest(std::size_t(bytesAfter), 0);
    buffer.write(rest.data(), unsigned(rest.size()), 0);
    // An arbitrary start value that shows whether a refused count was written to the output.
    std::uint32_t got = 77;
    QCOMPARE(utils::DeserializeCount(&buffer, got, unsigned(elementBytes)), ok);
    if (ok) {
        QCOMPARE(qint64(got), count);
        // Success takes the four count bytes and leaves the elements for the caller; after a
        // refusal the count is still there too, hence the + 4 below.
        QCOMPARE(buffer.remaining(), std::size_t(bytesAfter));
    } else {
        QCOMPARE(got, 77u);
        QCOMPARE(buffer.remaining(), std::size_t(bytesAfter) + 4);
    }
}

void LumoSerializeTest::throwingReadersRaiseDeserializeBlockError() {
    utils::MemoryBuffer buffer;
    utils::WriteBool(&buffer, true);
    QVERIFY_EXCEPTION_THROWN(utils::ReadInt32(&buffer), utils::deserialize_block_error);
    QVERIFY_EXCEPTION_THROWN(utils::ReadText(&buffer), std::logic_error);  // the base the client relies on
    // Both failed reads came before this one, so getting the value back shows that throwing
    // consumed nothing.
    QCOMPARE(utils::ReadBool(&buffer), true);
    QVERIFY_EXCEPTION_THROWN(utils::ReadBool(nullptr), utils::deserialize_block_error);
}

void LumoSerializeTest::parserCutsFramesFedByteByByte() {
    std::vector<unsigned char> stream;
    Wire::AppendCall(stream, 7, "GetSysInfo", "\x01\x02", 2);
    Wire::AppendFrame(stream, Wire::FrameType::Ping, 8, nullptr, 0);
    Wire::AppendError(stream, 9, "unknown method");

    FrameParser parser;
    std::vector<std::pair<std::uint32_t, std::size_t>> frames;
    // One byte at a time puts a break at every possible position, inside the header fields as well
    // as inside the bodies.
    for (unsigned char byte : stream) {
        std::size_t used = 0;
        const auto status = parser.feed(&byte, 1, used);
        QCOMPARE(used, std::size_t(1));
        QVERIFY(status != FrameParser::Status::Error);
        // Id and body belong to the frame just completed, so they are recorded before the next
        // byte is fed.
        if (status == FrameParser::Status::Frame) frames.emplace_back(parser.id(), parser.body().size());
    }
    QCOMPARE(frames.size(), std::size_t(3));
    // A call's body is a four-byte length, the ten characters of "GetSysInfo" and two parameter
    // bytes, 16 in all. The error below carries its 14 characters in the same way, which makes 18.
    QCOMPARE(frames[0], std::make_pair(7u, std::size_t(4 + 10 + 2)));
    QCOMPARE(frames[1], std::make_pair(8u, std::size_t(0)));
    QCOMPARE(frames[2], std::make_pair(9u, std::size_t(4 + 14)));

    // The same bytes in one piece come out frame by frame.
    FrameParser whole;
    std::size_t offset = 0, used = 0, count = 0;
    while (offset < stream.size()) {
        // feed stops at the end of a frame even when more bytes follow; the caller continues from
        // the position given by used.
        QCOMPARE(whole.feed(stream.data() + offset, stream.size() - offset, used), FrameParser::Status::Frame);
        offset += used;
        ++count;
    }
    QCOMPARE(count, std::size_t(3));
}

// Apart from the garbage row, each header breaks one field and keeps the others as in the accepted
// header of parserHoldsOnlyReceivedBytes, so the refusal can be traced to that field.
void LumoSerializeTest::parserRejectsBadHeaders_data() {
    QTest::addColumn<QByteArray>("bytes");
    auto row = [](const char* name, const std::vector<unsigned char>& v) {
        QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
    };
    row("garbage", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1'});
    row("wrong version", Header('L', 'M', 2, 2, 1, 0));
    row("unknown type", Header('L', 'M', 1, 9, 1, 0));
    row("type zero", Header('L', 'M', 1, 0, 1, 0));
    row("length 4 GiB - 1", Header('L', 'M', 1, 2, 1, 0xFFFFFFFFu));
    // Together with the header exactly at the cap in parserHoldsOnlyReceivedBytes, which is
    // accepted, this fixes the limit to the byte.
    row("length one past the cap", Header('L', 'M', 1, 2, 1, Limits::kMaxFrameBody + 1));
}

void LumoSerializeTest::parserRejectsBadHeaders() {
    QFETCH(QByteArray, bytes);
    FrameParser parser;
    std::size_t used = 0;
    QCOMPARE(parser.feed(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), used),
             FrameParser::Status::Error);
    QVERIFY(!parser.error().empty());
    QVERIFY(parser.body().capacity() == 0);  // nothing reserved for the claimed length
    // it stays failed: the stream cannot be resynchronised
    const unsigned char ping[] = {'L', 'M', 1, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    QCOMPARE(parser.feed(ping, sizeof ping, used), FrameParser::Status::Error);
}

void LumoSerializeTest::parserHoldsOnlyReceivedBytes() {
    // A frame at the cap announced but only partly sent: the parser holds what came, no more.
    const auto header = Header('L', 'M', 1, 2, 3, Limits::kMaxFrameBody);
    FrameParser parser;
    std::size_t used = 0;
    QCOMPARE(parser.feed(header.data(), header.size(), used), FrameParser::Status::NeedMore);
    const std::vector<unsigned char> some(1000, 0xAB);
    QCOMPARE(parser.feed(some.data(), some.size(), used), FrameParser::Status::NeedMore);
    QVERIFY(parser.midFrame());
    // The bound is loose on purpose: a growing vector may reserve more than the 1000 bytes it
    // holds, but not the announced length.
    QVERIFY(parser.body().capacity() < 64 * 1024);
}

// Runs without a GUI application, so no display is needed. The .moc include has to stay because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(LumoSerializeTest)
#include "tst_lumo_serialize.moc"
