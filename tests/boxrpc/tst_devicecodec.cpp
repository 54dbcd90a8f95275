// The value encoding of the device records: exact bytes, round trips, and every way a reply can be
// short or wrong.

#include "lumo/MemoryBuffer.h"

#include <QtTest>
#include <cstring>
#include <functional>

#include "boxrpc/DeviceCodec.h"

using Lumo::utils::MemoryBuffer;
using namespace DeviceCodec;

namespace {

// Builds expected wire bytes by hand, independent of the codec under test.
struct Bytes {
    // Each appender returns the object itself, so an expected message is written as one chain that
    // ends in .data.
    QByteArray data;
    // Least significant byte first. The cast to quint32 keeps the shifts on an unsigned value, so
    // negatives come out as two's complement: -2 gives FE FF FF FF.
    Bytes& i32(qint32 v) {
        for (int i = 0; i < 4; ++i) data.append(char((quint32(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    // The bit pattern is copied out and then shifted, so the byte order does not depend on the
    // host. 18.5 is 0x4032800000000000 and gives 00 00 00 00 00 80 32 40.
    Bytes& f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) data.append(char((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    // One byte with no padding; the bool row uses it for its value.
    Bytes& u8(quint8 v) {
        data.append(char(v));
        return *this;
    }
    // The length counts bytes, not characters, and no terminator follows. An empty text is
    // therefore just four zero bytes, and one Chinese character in UTF-8 has length 3.
    Bytes& text(const QByteArray& t) {
        i32(t.size());
        data.append(t);
        return *this;
    }
};

// Passes the size explicitly, so zero bytes inside the message are kept, and copies the bytes, so
// the result may outlive the buffer.
QByteArray Contents(const MemoryBuffer& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

stRunTimeInfo SampleRunTime() {
    return {"2.4.1", "TB21000001", "192.168.1.100", "aux", "TB-2100", "ETH+4G"};
}
stSysInfo SampleSys() {
    return {"5.10", "Linux", "2023-06-18", "b1"};
}
// Four different numbers, so two fields written in each other's place change the bytes that
// wireBytes compares. The parts add up: 1840 + 5616 = 7456.
stSpaceInfo SampleSpace() {
    return {7456, 1840, 5616, 512};
}
stAdapterCommonInfo SampleAdapter() {
    return {0, 1, 0, "192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8"};
}
// The empty string in the middle checks that a field without text still takes its four length
// bytes and does not shift the fields after it.
st4GConnectInfo Sample4G() {
    return {1, 1, 18.5, "46000", "CMNET", "", "p4", "01:02:03"};
}
// The four Chinese characters take 12 bytes in UTF-8, so a length counted in characters would
// break the round trip.
stWifiConnectInfo SampleWifi() {
    return {1, 1, 24.0, "车间无线", "12345678", "00:10:00"};
}
stWifiHotspotInfo SampleHotspot() {
    return {1, 1, 2, "TarvoBox", "7315594280", "192.168.100.1"};
}
AdapterList SampleAdapters() {
    return {{"eth0", 0}, {"4G", 1}, {"wlan0", 2}};
}
// An empty name between two others must survive as an element of its own; dropping it would change
// the count from 3 to 2.
NetworkNameList SampleNames() {
    return {"Workshop-AP", "", "车间无线"};
}

// One row per record: its tagged reply bytes, and a check that a read of a prefix of them fails and
// leaves a destination holding the initial values exactly as it was.
struct Shape {
    // The complete message, tag included, as WriteTagged produced it. The two functions below hide
    // the record type, so rows of different types can share one test column.
    QByteArray good;
    std::function<bool(MemoryBuffer&)> readsToSample;   // true when the read succeeds with the sample
    std::function<bool(MemoryBuffer&)> failsUntouched;  // true when the read fails, destination initial
};

// Writes the sample once to obtain the good bytes, then binds the type T into two checks that
// replyShapes can call without knowing it.
template <typename T>
Shape MakeShape(const T& sample) {
    MemoryBuffer b;
    WriteTagged(&b, sample);
    Shape s;
    s.good = Contents(b);
    // Captures the sample by value, because the check runs long after the argument of MakeShape is
    // gone.
    s.readsToSample = [sample](MemoryBuffer& in) {
        // The braces matter for the plain types: without them an int or bool would start with an
        // indeterminate value and the comparisons would mean nothing.
        T out{};
        return ReadTagged(&in, out) && out == sample;
    };
    s.failsUntouched = [](MemoryBuffer& in) {
        T out{};
        // The copy is taken before the read, so a record filled halfway before the failure shows
        // up as a difference.
        const T before = out;
        return !ReadTagged(&in, out) && out == before;
    };
    return s;
}

}  // namespace

// Needed to carry a Shape through QVariant in addColumn and QFETCH. It has to stand outside the
// unnamed namespace, at global scope, and after the complete type.
Q_DECLARE_METATYPE(Shape)

class TestDeviceCodec : public QObject {
    Q_OBJECT

private slots:
    void freshRecordsHoldInitialValues() {
        // Declared without braces or arguments, so the values come from the record types
        // themselves. Four fields starting at -1 add up to -4; zeroed ones would give 0.
        const stSpaceInfo space;
        QCOMPARE(space.nDiskSize + space.nUsedDiskSize + space.nAvailDiskSize + space.nAvailMemory, -4);
        const st4GConnectInfo lte;
        QCOMPARE(lte.nEnable, -1);
        QCOMPARE(lte.nState, -1);
        // The signal is the exception among the numbers checked here: it starts at 0.0, not at -1.
        QCOMPARE(lte.dSignal, 0.0);
        QVERIFY(lte.strParam1.empty() && lte.strOnlineTime.empty());
        const stWifiHotspotInfo hotspot;
        QCOMPARE(hotspot.nClientCount, -1);
        const stAdapterCommonInfo adapter;
        QCOMPARE(adapter.bDhcp, -1);
        QCOMPARE(adapter.nFlag, -1);
        QCOMPARE(adapter.nType, -1);
    }

    // The exact bytes: tags as String, record fields in table order, a pair as text then int.
    void wireBytes_data() {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        // The generic parameter keeps the exact type of the argument, and that type decides the
        // tag: -2 goes out as int and true as bool. Each call uses a new buffer, so rows do not
        // run together.
        auto tagged = [](auto value) {
            MemoryBuffer b;
            WriteTagged(&b, value);
            return Contents(b);
        };
        // Eleven bytes in all: 03 00 00 00 for the tag length, the three letters of int, then FE
        // FF FF FF.
        QTest::newRow("int") << tagged(-2) << Bytes().text("int").i32(-2).data;
        QTest::newRow("bool") << tagged(true) << Bytes().text("bool").u8(1).data;
        // Built as a String explicitly; a bare literal would be passed on as a const char pointer.
        // The tag carries the full namespace.
        QTest::newRow("String") << tagged(Lumo::utils::String("10.8.0.1"))
                                << Bytes().text("Lumo::utils::String").text("10.8.0.1").data;
        // The fields follow the tag without names or separators: 4 length bytes, 11 tag letters
        // and four ints of 4 bytes make 31 bytes.
        QTest::newRow("stSpaceInfo") << tagged(SampleSpace())
                                     << Bytes().text("stSpaceInfo").i32(7456).i32(1840).i32(5616).i32(512).data;
        QTest::newRow("stAdapterCommonInfo") << tagged(SampleAdapter())
                                             << Bytes()
                                                    .text("stAdapterCommonInfo")
                                                    .i32(0)
                                                    .i32(1)
                                                    .i32(0)
                                                    .text("192.168.1.10")
                                                    .text("255.255.255.0")
                                                    .text("192.168.1.1")
                                                    .text("8.8.8.8")
                                                    .data;
        // The double follows the two ints directly, with no alignment padding, and the empty text
        // still appears as a zero length.
        QTest::newRow("st4GConnectInfo") << tagged(Sample4G())
                                         << Bytes()
                                                .text("st4GConnectInfo")
                                                .i32(1)
                                                .i32(1)
                                                .f64(18.5)
                                                .text("46000")
                                                .text("CMNET")
                                                .text("")
                                                .text("p4")
                                                .text("01:02:03")
                                                .data;
        QTest::newRow("stWifiHotspotInfo") << tagged(SampleHotspot())
                                           << Bytes()
                                                  .text("stWifiHotspotInfo")
                                                  .i32(1)
                                                  .i32(1)
                                                  .i32(2)
                                                  .text("TarvoBox")
                                                  .text("7315594280")
                                                  .text("192.168.100.1")
                                                  .data;
        // Only the list as a whole is tagged. The count comes next, and the elements follow
        // without tags of their own.
        QTest::newRow("adapter list") << tagged(SampleAdapters())
                                      << Bytes()
                                             .text("std::vector<std::pair<std::string, int>>")
                                             .i32(3)
                                             .text("eth0")
                                             .i32(0)
                                             .text("4G")
                                             .i32(1)
                                             .text("wlan0")
                                             .i32(2)
                                             .data;
        // The second name has length 3, the number of its UTF-8 bytes.
        QTest::newRow("name list") << tagged(NetworkNameList{"a", "车"})
                                   << Bytes().text("std::vector<std::string>").i32(2).text("a").text("车").data;

        // In an argument list the count comes first and each argument has its own tag. Of the two
        // 2s expected here, the first is the count and the second the value of the int.
        MemoryBuffer args;
        WriteArgs(&args, 2, SampleSpace());
        QTest::newRow("arguments")
            << Contents(args)
            << Bytes().i32(2).text("int").i32(2).text("stSpaceInfo").i32(7456).i32(1840).i32(5616).i32(512).data;
        // A call without arguments is not an empty message: the zero count still takes four bytes.
        MemoryBuffer none;
        WriteArgs(&none);
        QTest::newRow("no arguments") << Contents(none) << Bytes().i32(0).data;
    }
    void wireBytes() {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex so that a mismatch can be read in the test output, zero bytes and
        // non-ASCII text included.
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
    }

    // Per record: the whole reply reads back; every shorter prefix, a trailing byte on the tag, a tag of
    // another record or in other case, all fail and leave the destination as it was.
    void replyShapes_data() {
        QTest::addColumn<Shape>("shape");
        QTest::newRow("stRunTimeInfo") << MakeShape(SampleRunTime());
        QTest::newRow("stSysInfo") << MakeShape(SampleSys());
        QTest::newRow("stSpaceInfo") << MakeShape(SampleSpace());
        QTest::newRow("stAdapterCommonInfo") << MakeShape(SampleAdapter());
        QTest::newRow("st4GConnectInfo") << MakeShape(Sample4G());
        QTest::newRow("stWifiConnectInfo") << MakeShape(SampleWifi());
        QTest::newRow("stWifiHotspotInfo") << MakeShape(SampleHotspot());
        QTest::newRow("adapter list") << MakeShape(SampleAdapters());
        QTest::newRow("name list") << MakeShape(SampleNames());
        // The plain samples differ from the 0, false and empty text that the destination starts
        // with; otherwise a read that stored nothing could pass for a success.
        QTest::newRow("int") << MakeShape(7);
        QTest::newRow("bool") << MakeShape(true);
        QTest::newRow("String") << MakeShape(Lumo::utils::String("10.8.0.1"));
    }
    void replyShapes() {
        QFETCH(Shape, shape);
        {
            // Every attempt gets a buffer of its own, so none inherits the state that an earlier
            // read left behind.
            MemoryBuffer in(shape.good.constData(), shape.good.size());
            QVERIFY(shape.readsToSample(in));
        }
        // Cuts the message at every position from nothing to one byte short. For the int row these
        // are lengths 0 to 10, which fall in the tag length, the tag text and the value in turn.
        for (int len = 0; len < shape.good.size(); ++len) {
            MemoryBuffer in(shape.good.constData(), len);
            if (!shape.failsUntouched(in)) QFAIL(qPrintable(QString("prefix of %1 bytes was accepted").arg(len)));
        }

        // The tag: 4-byte length, then its text. Grow it by one byte, or change one letter's case.
        const quint32 tagLen = quint32(quint8(shape.good[0])) | quint32(quint8(shape.good[1])) << 8;
        const QByteArray tag = shape.good.mid(4, int(tagLen));
        const QByteArray value = shape.good.mid(4 + int(tagLen));
        // The last candidate must be a real tag of another type: the int row tries bool, and the
        // other rows try int. The zero byte is built with an explicit size because a C string
        // would end before it.
        for (const QByteArray& wrongTag :
             {tag + QByteArray(1, '\0'), tag + " ", tag.left(tag.size() - 1), tag.toUpper(),
              QByteArray("int") == tag ? QByteArray("bool") : QByteArray("int")}) {
            // The length in front matches the wrong tag and the value stays whole, so the tag text
            // is the sole reason left to refuse the message.
            const QByteArray bad = Bytes().text(wrongTag).data + value;
            MemoryBuffer in(bad.constData(), bad.size());
            // Hex makes a trailing space or zero byte visible in the message.
            if (!shape.failsUntouched(in)) QFAIL(qPrintable("tag accepted: " + wrongTag.toHex()));
        }
    }

    void listCounts_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("size");
        // Each row starts with this valid tag, so the outcome depends on the count and the
        // elements alone.
        const QByteArray tag = Bytes().text("std::vector<std::string>").data;
        QTest::newRow("zero") << tag + Bytes().i32(0).data << true << 0;
        QTest::newRow("one") << tag + Bytes().i32(1).text("x").data << true << 1;
        // The count fits a signed 32-bit int, so it cannot be refused for its sign. Only 5 bytes
        // follow it, and the read has to fail on those.
        QTest::newRow("two billion") << tag + Bytes().i32(2000000000).text("x").data << false << -1;
        // Taken as unsigned, -1 would be 4294967295 elements. The size of -1 in the failing rows
        // is a filler that the test does not compare.
        QTest::newRow("negative") << tag + Bytes().i32(-1).data << false << -1;
        QTest::newRow("one short") << tag + Bytes().i32(2).text("x").data << false << -1;
        // The count is right, but the one element announces 10 bytes and has 3.
        QTest::newRow("element cut") << tag + Bytes().i32(1).i32(10).data + "abc" << false << -1;
        QTest::newRow("no count") << tag << false << -1;
    }
    void listCounts() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(int, size);
        MemoryBuffer in(reply.constData(), reply.size());
        // Starts with an element so that both outcomes show: a successful read replaces it, down
        // to size 0 for the zero row, and a failed one keeps it.
        NetworkNameList names{"kept"};
        QCOMPARE(ReadTagged(&in, names), ok);
        if (ok)
            QCOMPARE(int(names.size()), size);
        else
            QCOMPARE(names, NetworkNameList{"kept"});
    }

    // Same oversized count, but with pairs. The first pair is complete, 12 bytes, and must not be
    // left in the list when the second one is missing.
    void adapterListTwoBillion() {
        const QByteArray reply =
            Bytes().text("std::vector<std::pair<std::string, int>>").i32(2000000000).text("eth0").i32(0).data;
        MemoryBuffer in(reply.constData(), reply.size());
        AdapterList list;
        QVERIFY(!ReadTagged(&in, list));
        QVERIFY(list.empty());
    }

    void argumentsReadBack_data() {
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<bool>("ok");
        MemoryBuffer good;
        WriteArgs(&good, 2, SampleAdapter());
        QTest::newRow("good") << Contents(good) << true;
        // Dropping the first four bytes removes the true count of 2, so a false one can be put
        // before two intact arguments.
        QTest::newRow("count too small") << Bytes().i32(1).data + Contents(good).mid(4) << false;
        QTest::newRow("count too large") << Bytes().i32(3).data + Contents(good).mid(4) << false;
        // Count and total size are the same as in the good row; the order of the tags is what
        // gives the swap away.
        QTest::newRow("arguments swapped") << [] {
            MemoryBuffer b;
            WriteArgs(&b, SampleAdapter(), 2);
            return Contents(b);
        }() << false;
        // The missing byte is the last of the DNS text, which then announces 7 bytes and has 6.
        QTest::newRow("cut") << Contents(good).left(Contents(good).size() - 1) << false;
    }
    void argumentsReadBack() {
        QFETCH(QByteArray, args);
        QFETCH(bool, ok);
        MemoryBuffer in(args.constData(), args.size());
        // Starts at a value other than the 2 sent, so the comparison below proves that the
        // argument was stored.
        int adapter = -1;
        stAdapterCommonInfo info;
        QCOMPARE(ReadArgs(&in, adapter, info), ok);
        if (ok) {
            QCOMPARE(adapter, 2);
            QVERIFY(info == SampleAdapter());
        }
    }

    // A null buffer is reported through the return value, and the record passed along keeps its
    // initial values.
    void nullBuffersFail() {
        stSpaceInfo info;
        QVERIFY(!ReadTagged(nullptr, info));
        QVERIFY(!WriteTagged(nullptr, info));
        QVERIFY(info == stSpaceInfo());
    }
};

// Creates no application object, as nothing here needs an event loop. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestDeviceCodec)
#include "tst_devicecodec.moc"
