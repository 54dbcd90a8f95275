// The reply reading helper: its bounds and its parser reuse.

#include <QtTest>

#include "server/JsonReader.h"
#include "server/JsonRecord.h"

namespace {
// 1048576 bytes, far above the short bodies used here, so the size limit decides an outcome only
// where a case passes a limit of its own.
constexpr qint64 kBound = 1024 * 1024;
}

class TestJsonReader : public QObject {
    Q_OBJECT

private slots:
    void readsWithAndWithoutPadding();
    void twoReadersOnOneThread();
    void readerAfterLargeBody();
    void sizeBound();
    void depthBound();
    void firstDuplicateKeyCounts();
    void recordFindsKeysInAnyOrder_data();
    void recordFindsKeysInAnyOrder();
};

void TestJsonReader::readsWithAndWithoutPadding() {
    const char text[] = R"({"a":"x","n":12,"list":[{"k":1},2,{"k":3}]})";
    QByteArray padded;
    // sizeof counts the closing zero too, so at least kPadding bytes of capacity remain behind the
    // text and the append fits without a new allocation.
    padded.reserve(int(sizeof text) + JsonReader::kPadding);
    padded.append(text);
    // fromRawData wraps text without copying it, so text must outlive raw; the minus one leaves
    // out the closing zero.
    const QByteArray raw = QByteArray::fromRawData(text, int(sizeof text) - 1);  // nothing behind it
    // Copying into the braces shares the data of both arrays, so the spare capacity of padded
    // survives into the loop.
    for (const QByteArray& body : {padded, raw}) {
        JsonReader reader;
        QVERIFY(reader.Parse(body, kBound));
        QCOMPARE(reader.Root().Text("a"), QStringLiteral("x"));
        QCOMPARE(reader.Root().Int("n"), 12);
        QCOMPARE(reader.Root().ArraySize("list"), 3);
        int sum = 0;
        // Only the two objects are visited, 1 + 3 = 4; the bare 2 counts in ArraySize but is
        // passed over here.
        QVERIFY(reader.Root().ForEachObject("list", [&](const JsonObject& item) { sum += item.Int("k"); }));
        QCOMPARE(sum, 4);
        QVERIFY(!reader.Root().ForEachObject("a", [](const JsonObject&) {}));
    }
}

void TestJsonReader::twoReadersOnOneThread() {
    // The second reader must not reuse the memory the first one still reads from.
    JsonReader first;
    // The body is a temporary that is gone after this statement, so the later reads of first
    // cannot lean on it.
    QVERIFY(first.Parse(R"({"who":"first","pad":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})", kBound));
    {
        JsonReader second;
        QVERIFY(second.Parse(R"({"who":"second","other":[1,2,3]})", kBound));
        QCOMPARE(second.Root().Text("who"), QStringLiteral("second"));
    }
    QCOMPARE(first.Root().Text("who"), QStringLiteral("first"));
    JsonReader third;  // the thread's parser is still lent to `first`
    QVERIFY(third.Parse(R"({"who":"third"})", kBound));
    QCOMPARE(first.Root().Text("who"), QStringLiteral("first"));
}

void TestJsonReader::readerAfterLargeBody() {
    {
        JsonReader reader;
        const QByteArray big = R"({"s":")" + QByteArray(6 * 1024 * 1024, 'z') + R"("})";
        // The body is 6291456 + 8 = 6291464 bytes, over kBound, so this call passes 8 MiB instead.
        QVERIFY(reader.Parse(big, 8 * 1024 * 1024));
        QCOMPARE(reader.Root().Text("s").size(), 6 * 1024 * 1024);
    }
    JsonReader reader;
    QVERIFY(reader.Parse(R"({"s":"small"})", kBound));
    QCOMPARE(reader.Root().Text("s"), QStringLiteral("small"));
}

void TestJsonReader::sizeBound() {
    JsonReader reader;
    // 8 bytes of JSON around 100 letters make 108, so a limit of 108 passes and 107 fails: the
    // bound is inclusive.
    const QByteArray body = R"({"s":")" + QByteArray(100, 'x') + R"("})";
    QVERIFY(reader.Parse(body, body.size()));
    QVERIFY(!reader.Parse(body, body.size() - 1));
    QVERIFY(!reader.Root().IsValid());  // a failed parse leaves nothing to read
    QVERIFY(!reader.Root().Has("s"));
}

void TestJsonReader::depthBound() {
    // For depth 3 the loop runs twice and gives [[1]], which makes three levels with the object
    // around it.
    auto nested = [](size_t depth) {
        QByteArray inner = "1";
        for (size_t i = 1; i < depth; ++i) {
            inner = "[" + inner + "]";
        }
        return R"({"v":)" + inner + "}";  // the object itself is one level
    };
    JsonReader reader;
    QVERIFY(reader.Parse(nested(JsonReader::kMaxDepth), kBound));
    QVERIFY(!reader.Parse(nested(JsonReader::kMaxDepth + 1), kBound));
}

void TestJsonReader::firstDuplicateKeyCounts() {
    JsonReader reader;
    QVERIFY(reader.Parse(R"({"error":1,"error":0})", kBound));
    QCOMPARE(reader.Root().Int("error"), 1);
}

void TestJsonReader::recordFindsKeysInAnyOrder_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");  // a|b|c|d as read, "-" for absent
    QTest::newRow("in order") << QByteArray(R"({"a":"1","b":"2","c":"3","d":"4"})") << "1|2|3|4";
    QTest::newRow("reversed") << QByteArray(R"({"d":"4","c":"3","b":"2","a":"1"})") << "1|2|3|4";
    // The key aa begins like a, and there is an empty key as well, so keys have to be compared
    // whole.
    QTest::newRow("shuffled, extras") << QByteArray(R"({"x":0,"c":"3","aa":9,"a":"1","d":"4","":5,"b":"2"})")
                                      << "1|2|3|4";
    // The text a stored under x must not be taken for the key a.
    QTest::newRow("some missing") << QByteArray(R"({"c":"3","x":"a"})") << "-|-|3|-";
    QTest::newRow("duplicates: first counts") << QByteArray(R"({"b":"2","a":"1","b":"x","a":"y"})") << "1|2|-|-";
    QTest::newRow("empty") << QByteArray("{}") << "-|-|-|-";
}

void TestJsonReader::recordFindsKeysInAnyOrder() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    static constexpr std::array<std::string_view, 4> keys{"a", "b", "c", "d"};
    JsonReader reader;
    QVERIFY(reader.Parse(body, kBound));
    const JsonRecord<4> record(reader.Root(), keys);
    QStringList got;
    for (size_t i = 0; i < keys.size(); ++i) {
        got << (record.Has(i) ? record.Text(i) : QStringLiteral("-"));
    }
    QCOMPARE(got.join('|'), expected);
    // True only when a and b are both there: the duplicates row passes although c and d are
    // absent, while the row with c alone gives false.
    QCOMPARE(record.HasFirst(2), expected.startsWith("1|2"));
}

QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_json_reader.moc"
