// The bytes every request puts on the wire, captured by a raw listener on loopback, the reply size bound and
// redirects.

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

#include "RawHttpServer.h"
#include "server/ReplyTexts.h"
#include "server/ServerClient.h"
#include "server/ServerProtocol.h"

using ReplyTexts::DefaultText;
using ReplyTexts::ResultText;

using SendFn = std::function<QNetworkReply*(const ServerProtocol&, QNetworkAccessManager*, const QString&)>;
// Declared as a metatype because QtTest keeps row values by type and hands them back through
// QFETCH. Each row of wireBytes can then carry the request call itself, to be run once a server
// address exists.
Q_DECLARE_METATYPE(SendFn)

namespace {

// An awkward free text: query delimiters, a space, "+", "#", "%", "/", "?", unreserved marks and Chinese.
const QString kAwkward = QString::fromUtf8("a&b=c d+#%中/?-._~");
// The same text as it must appear in a query value: each UTF-8 byte outside the unreserved set
// becomes "%" and two uppercase hex digits. A space is %20, never "+", a real "+" is %2B, 中
// becomes three escapes, and "-._~" stay as they are.
const QByteArray kAwkwardEncoded = "a%26b%3Dc%20d%2B%23%25%E4%B8%AD%2F%3F-._~";

// The expected digests are uppercase hex literals rather than calls to Md5Upper, so a mistake in
// that function cannot slip into the expected values as well.
const QByteArray kMd5Empty = "D41D8CD98F00B204E9800998ECF8427E";
const QByteArray kMd5Secret = "5EF50BDFAEBA5BE9DABDC9804099A663";
const QByteArray kMd5NewSecret = "E891D07030573C88E970846C52E56DB5";
const QByteArray kMd5BoxPw = "FE80E0F8BF655E6F1C61D9066A66B5B1";
// Expected for the input "ab", NUL, "cd" in md5Upper_data, where the digest covers only what
// stands before the zero.
const QByteArray kMd5Ab = "187EF4436122D1CC2F40DC2B92F0EBA0";
const QByteArray kMd5Chinese = "A8105204604A0B11E916F3879AAE3B0B";

// The first three arguments are all strings, so the compiler does not notice a swapped name,
// password or comment; only the expected request line of the row does.
stUsrInfoData Usr(const QString& name, const QString& passwd, const QString& comment, int flags) {
    stUsrInfoData usr;
    usr.strUsrName = name;
    usr.strUsrPasswd = passwd;
    usr.strComment = comment;
    usr.nAccessFlags = flags;
    return usr;
}

// Rows fill every field here, including ones the request must leave out, so that a field sent by
// mistake shows up as a differing request line.
stBoxData Box(const QString& sn, const QString& name, const QString& passwd, const QString& comment,
              const QString& serverIP) {
    stBoxData box;
    box.strSN = sn;
    box.strName = name;
    box.strPasswd = passwd;
    box.strComment = comment;
    box.strServerIP = serverIP;
    return box;
}

// Peak resident memory of this process in kB, from /proc/self/status; -1 when it cannot be read.
qint64 PeakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // For a line such as "VmHWM:   12345 kB", mid(6) cuts the six characters of the label,
    // trimmed() removes the padding, and the first word, 12345, is the result.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    // Also reached when the file opens but has no VmHWM line; the caller treats any negative value
    // as "cannot measure".
    return -1;
}

// Starts the peak over from the present size (Linux: "5" to clear_refs); false when not possible.
bool ResetPeakRss() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // QFile buffers the byte, and it goes out when refs is closed on leaving this function. The
    // reset is therefore done before the caller takes its first PeakRssKb reading.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no fields: every test that needs the network builds its own
// listener and client objects, so tests do not depend on each other's order.
class TestProtocolRequests : public QObject {
    Q_OBJECT

private slots:
    void wireBytes_data();
    void wireBytes();
    void md5Upper_data();
    void md5Upper();
    void replyAnnouncedTooLargeIsAborted();
    void replyGrowingTooLargeIsAborted();
    void replyBodyIsReadWhole();
    void hugeOrEndlessReplyIsRefusedInBoundedMemory_data();
    void hugeOrEndlessReplyIsRefusedInBoundedMemory();
    void encodedReplyIsRefused_data();
    void encodedReplyIsRefused();
    void redirectToAnotherHostIsNotFollowed_data();
    void redirectToAnotherHostIsNotFollowed();
};

void TestProtocolRequests::wireBytes_data() {
    // The call is stored, not made: the listener's address is only known inside wireBytes, which
    // passes it in as the last argument.
    QTest::addColumn<SendFn>("send");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QByteArray>("body");  // empty for GET

    const QString T = QStringLiteral("tok-123");
    // These build the complete first line of the request, so a row also pins the method and the
    // protocol version, not just the path.
    auto get = [](const QByteArray& pathAndQuery) { return "GET " + pathAndQuery + " HTTP/1.1"; };
    auto post = [](const QByteArray& pathAndQuery) { return "POST " + pathAndQuery + " HTTP/1.1"; };

    stLoginData login;
    login.strUsrName = QStringLiteral("alice");
    login.strUsrPasswd = QStringLiteral("secret");
    login.strVersion = QStringLiteral("2.0.1");
    // Login takes the server address inside its data rather than as an argument, so the lambda
    // copies the captured struct and fills in strServer at call time. The domain parameter is
    // expected even though it has no value.
    QTest::newRow("Login") << SendFn([login](auto& p, auto* m, auto& s) {
        stLoginData data = login;
        data.strServer = s;
        return p.Login(m, data);
    }) << get("/user/login?user=alice&domain=&password=" + kMd5Secret + "&ver=2.0.1")
                           << QByteArray();
    // A password that was never set still goes out as a digest, not as an empty parameter, and the
    // user name has to survive full escaping.
    QTest::newRow("Login awkward name, empty password") << SendFn([](auto& p, auto* m, auto& s) {
        stLoginData data;
        data.strUsrName = kAwkward;
        data.strVersion = QStringLiteral("2.0.1");
        data.strServer = s;
        return p.Login(m, data);
    }) << get("/user/login?user=" + kAwkwardEncoded + "&domain=&password=" + kMd5Empty + "&ver=2.0.1")
                                                        << QByteArray();
    QTest::newRow("Logout") << SendFn([T](auto& p, auto* m, auto& s) { return p.Logout(m, s, T); })
                            << get("/user/logout?token=tok-123") << QByteArray();
    // With no token the key stays in the query with nothing after "=", rather than being dropped.
    QTest::newRow("Logout empty token") << SendFn([](auto& p, auto* m, auto& s) { return p.Logout(m, s, QString()); })
                                        << get("/user/logout?token=") << QByteArray();
    QTest::newRow("QueryAllUsrs") << SendFn([T](auto& p, auto* m, auto& s) { return p.QueryAllUsrs(m, s, T); })
                                  << get("/user/list?token=tok-123") << QByteArray();
    QTest::newRow("QuerySingleUsr") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.QuerySingleUsr(m, s, T, kAwkward);
    }) << get("/user/info?token=tok-123&user=" + kAwkwardEncoded)
                                    << QByteArray();
    // strComment travels as "remark" and nAccessFlags as "permission"; the password is sent only
    // as its digest.
    QTest::newRow("RegisterUsr") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.RegisterUsr(m, s, T, Usr("bob", "secret", kAwkward, 7));
    })
                                 << get("/user/add?token=tok-123&user=bob&password=" + kMd5Secret +
                                        "&remark=" + kAwkwardEncoded + "&permission=7")
                                 << QByteArray();
    // The flags are written as a signed decimal, so -5 must arrive as "-5" and not as a large
    // unsigned number. An empty comment keeps its key.
    QTest::newRow("RegisterUsr negative permission")
        << SendFn([T](auto& p, auto* m, auto& s) { return p.RegisterUsr(m, s, T, Usr("bob", "", "", -5)); })
        << get("/user/add?token=tok-123&user=bob&password=" + kMd5Empty + "&remark=&permission=-5") << QByteArray();
    // The "=" inside the name must become %3D, so that it cannot be taken for the separator
    // between key and value.
    QTest::newRow("DropUsr") << SendFn([T](auto& p, auto* m, auto& s) { return p.DropUsr(m, s, T, "a=b"); })
                             << get("/user/remove?token=tok-123&user=a%3Db") << QByteArray();
    // The old password comes from the struct and the new one from the separate argument, each
    // hashed on its own. The comment and flags in the struct must not appear.
    QTest::newRow("ModifyUsrPasswd") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.ModifyUsrPasswd(m, s, T, Usr("bob", "secret", "ignored", 1), "new-secret");
    }) << get("/user/changePassword?token=tok-123&user=bob&oldPassword=" + kMd5Secret + "&newPassword=" + kMd5NewSecret)
                                     << QByteArray();
    // 2147483647 is the largest 32-bit int and must come through unchanged. The password in the
    // struct is not part of this request.
    QTest::newRow("ModifyUsrComment") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.ModifyUsrComment(m, s, T, Usr("bob", "ignored", QString::fromUtf8("备注 1"), 2147483647));
    }) << get("/user/info/set?token=tok-123&user=bob&remark=%E5%A4%87%E6%B3%A8%201&permission=2147483647")
                                      << QByteArray();
    QTest::newRow("QueryUsrDeviceAssocInfo")
        << SendFn([T](auto& p, auto* m, auto& s) { return p.QueryUsrDeviceAssocInfo(m, s, T, "bob"); })
        << get("/user/device/contact/list?token=tok-123&user=bob") << QByteArray();
    // Only the serial number and the contact flag belong in the body, in this key order and
    // without spaces, since the bytes are compared exactly. A quote and a backslash get JSON
    // escapes while 中 stays as raw UTF-8. b.bContact is never set here, so the row also relies on
    // it defaulting to false.
    QTest::newRow("SetUsrDeviceAssocInfo") << SendFn([T](auto& p, auto* m, auto& s) {
        stBoxAssocData a;
        a.strSN = "A1";
        a.bContact = true;
        stBoxAssocData b;
        b.strSN = QString::fromUtf8("B\"2\\中");
        b.strName = "not sent";
        return p.SetUsrDeviceAssocInfo(m, s, T, "bob", {a, b});
    }) << post("/user/device/contact/set?token=tok-123&user=bob")
                                           << QByteArray(R"({"devices":[{"sn":"A1","contact":true},)"
                                                         R"({"sn":"B\"2\\)") +
                                                  QByteArray("\xE4\xB8\xAD") + R"(","contact":false}]})";
    // An empty list still posts a body with an empty array, rather than no body or no "devices"
    // key.
    QTest::newRow("SetUsrDeviceAssocInfo empty")
        << SendFn([T](auto& p, auto* m, auto& s) { return p.SetUsrDeviceAssocInfo(m, s, T, "bob", {}); })
        << post("/user/device/contact/set?token=tok-123&user=bob") << QByteArray(R"({"devices":[]})");
    QTest::newRow("QueryDeviceAssocUsrInfo")
        << SendFn([T](auto& p, auto* m, auto& s) { return p.QueryDeviceAssocUsrInfo(m, s, T, "SN 1"); })
        << get("/device/user/contact/list?token=tok-123&sn=SN%201") << QByteArray();
    // The line break in the name must reach the wire as a backslash followed by "n", because JSON
    // does not allow a raw control character in a string. The comment is not sent, and the unset
    // contact flag is expected as false.
    QTest::newRow("SetDeviceAssocUsrInfo") << SendFn([T](auto& p, auto* m, auto& s) {
        stUsrAssocData a;
        a.strUsrName = "bob";
        a.strComment = "not sent";
        a.bContact = true;
        stUsrAssocData b;
        b.strUsrName = "line\nbreak";
        return p.SetDeviceAssocUsrInfo(m, s, T, "SN1", {a, b});
    }) << post("/device/user/contact/set?token=tok-123&sn=SN1")
                                           << QByteArray(R"({"users":[{"user":"bob","contact":true},)"
                                                         R"({"user":"line\nbreak","contact":false}]})");
    QTest::newRow("SetDeviceAssocUsrInfo empty")
        << SendFn([T](auto& p, auto* m, auto& s) { return p.SetDeviceAssocUsrInfo(m, s, T, "SN1", {}); })
        << post("/device/user/contact/set?token=tok-123&sn=SN1") << QByteArray(R"({"users":[]})");
    // The box password is hashed like a user's, and the server IP given to Box must not be sent
    // when adding.
    QTest::newRow("AddDevice") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.AddDevice(m, s, T, Box("SN1", kAwkward, "box-pw", "c", "1.2.3.4"));
    }) << get("/user/addDevice?token=tok-123&sn=SN1&alias=" + kAwkwardEncoded + "&password=" + kMd5BoxPw + "&remark=c")
                               << QByteArray();
    // Removal names the box by its serial number alone; the other four fields are filled in to
    // show that they stay out.
    QTest::newRow("RemoveDevice") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.RemoveDevice(m, s, T, Box("SN1", "n", "box-pw", "c", "1.2.3.4"));
    }) << get("/user/removeDevice?token=tok-123&sn=SN1")
                                  << QByteArray();
    // Here the server IP is sent and the password is not, the reverse of AddDevice.
    QTest::newRow("ModifyDevice") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.ModifyDevice(m, s, T, Box("SN1", "n", "box-pw", "c d", "10.0.0.1"));
    }) << get("/user/setDevice?token=tok-123&sn=SN1&alias=n&remark=c%20d&serverIP=10.0.0.1")
                                  << QByteArray();
    QTest::newRow("QueryBoxList") << SendFn([T](auto& p, auto* m, auto& s) { return p.QueryBoxList(m, s, T); })
                                  << get("/user/device/list?token=tok-123") << QByteArray();
    QTest::newRow("QueryBoxInfo") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.QueryBoxInfo(m, s, T, Box("SN1", "n", "box-pw", "c", "1.2.3.4"));
    }) << get("/user/device/status?token=tok-123&sn=SN1&password=" + kMd5BoxPw)
                                  << QByteArray();
    // The password is hashed from its UTF-8 bytes, and the switch goes out as the word "true" or
    // "false", not as 1 or 0.
    QTest::newRow("SetBoxVpn on") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.SetBoxVpn(m, s, T, "SN1", QString::fromUtf8("密码"), true);
    }) << get("/user/device/instruct/vpn?token=tok-123&sn=SN1&password=" + kMd5Chinese + "&vpn=true")
                                  << QByteArray();
    QTest::newRow("SetBoxVpn off") << SendFn([T](auto& p, auto* m, auto& s) {
        return p.SetBoxVpn(m, s, T, "SN1", "box-pw", false);
    }) << get("/user/device/instruct/vpn?token=tok-123&sn=SN1&password=" + kMd5BoxPw + "&vpn=false")
                                   << QByteArray();
    QTest::newRow("SendHeartBeats") << SendFn([T](auto& p, auto* m, auto& s) { return p.SendHeartBeats(m, s, T); })
                                    << get("/user/beats?token=tok-123") << QByteArray();
}

void TestProtocolRequests::wireBytes() {
    QFETCH(SendFn, send);
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArray, body);

    // A fresh listener per row means m_requests can hold nothing but what this row sent.
    RawHttpServer server;
    QVERIFY(server.Listen());
    QNetworkAccessManager manager;
    ServerProtocol protocol;
    QNetworkReply* reply = send(protocol, &manager, server.Address());
    QVERIFY(reply);
    // The spy is attached before control returns to the event loop, where the reply makes its
    // progress, so the finished signal cannot be missed.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);

    // Exactly one request: a retry or an extra probe would fail here, before the contents are
    // compared.
    QCOMPARE(server.m_requests.size(), 1);
    const RawHttpServer::Request& request = server.m_requests.first();
    QCOMPARE(request.RequestLine(), requestLine);
    // Address() is thus a bare host and port without a scheme, the form the Host header takes for
    // a port other than the default.
    QCOMPARE(request.Header("Host"), server.Address().toLatin1());
    // Unless this header is set explicitly, Qt offers compression by itself and inflates the
    // answer unasked. encodedReplyIsRefused covers a server that compresses anyway.
    QCOMPARE(request.Header("Accept-Encoding"), QByteArray("identity"));
    // The content type is compared for POST rows only; GET rows carry no body for it to describe.
    if (requestLine.startsWith("POST")) {
        QCOMPARE(request.Header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
    }
    // For GET rows the expected value is empty, so this also proves that no body was attached.
    QCOMPARE(request.body, body);
    reply->deleteLater();
}

void TestProtocolRequests::md5Upper_data() {
    QTest::addColumn<QString>("passwd");
    QTest::addColumn<QString>("hash");
    QTest::newRow("empty") << QString() << QString(kMd5Empty);
    QTest::newRow("ascii") << "secret" << QString(kMd5Secret);
    QTest::newRow("utf-8 bytes") << QString::fromUtf8("密码") << QString(kMd5Chinese);
    // The explicit length of 5 keeps the embedded zero and the "cd" behind it in the QString;
    // without a length the literal would end at "ab" and the row would prove nothing.
    QTest::newRow("stops at a zero") << QString::fromUtf8("ab\0cd", 5) << QString(kMd5Ab);
}

void TestProtocolRequests::md5Upper() {
    QFETCH(QString, passwd);
    QFETCH(QString, hash);
    QCOMPARE(ServerProtocol::Md5Upper(passwd), hash);
}

void TestProtocolRequests::replyAnnouncedTooLargeIsAborted() {
    // Without the bound this reply would wait for 64 MB that never come.
    RawHttpServer server;
    QVERIFY(server.Listen());
    server.m_mode = RawHttpServer::Mode::AnnounceHuge;
    // The announced size must stay above kMaxReplyBodySize, or the client would have no reason to
    // give up early.
    server.m_nStreamBytes = 64 * 1024 * 1024;
    QNetworkAccessManager manager;
    ServerProtocol protocol;
    QNetworkReply* reply = protocol.QueryBoxList(&manager, server.Address(), "t");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    // This is the error Qt reports after abort(), so it tells the client's own refusal apart from
    // a connection that the server closed.
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);

    QVector<stBoxData> boxes;
    QString text;
    // Starts as true so that the check for false below proves the parser wrote to it: a refused
    // reply must not be taken for a lost session.
    bool bDropLine = true;
    QVERIFY(!protocol.ParseQueryBoxList(reply, boxes, text, bDropLine));
    // The failure shows the default text of the operation, since no usable answer from the server
    // exists to take one from.
    QCOMPARE(text, DefaultText(ReplyTexts::kDeviceListRule));
    QVERIFY(!bDropLine);
    reply->deleteLater();
}

void TestProtocolRequests::replyGrowingTooLargeIsAborted() {
    RawHttpServer server;
    QVERIFY(server.Listen());
    server.m_mode = RawHttpServer::Mode::StreamUnframed;
    // No length is announced in this mode, so the client can only notice the excess by counting
    // what arrives. The 4 MiB on top make sure that the stream really crosses the bound.
    server.m_nStreamBytes = ServerProtocol::kMaxReplyBodySize + 4 * 1024 * 1024;
    QNetworkAccessManager manager;
    ServerProtocol protocol;
    QNetworkReply* reply = protocol.QueryAllUsrs(&manager, server.Address(), "t");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(60000));
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    // Whatever arrived before the abort must not be handed out, or a list cut off in the middle
    // could reach the parser.
    QVERIFY(ServerProtocol::ReadReplyBody(reply).isEmpty());

    QVector<stUsrInfoData> usrs;
    QString text;
    bool bDropLine = true;
    QVERIFY(!protocol.ParseQueryAllUsrs(reply, usrs, text, bDropLine));
    QCOMPARE(text, DefaultText(ReplyTexts::kUsrListRule));
    QVERIFY(!bDropLine);
    reply->deleteLater();
}

void TestProtocolRequests::replyBodyIsReadWhole() {
    // A list just over a megabyte arrives in many segments and must be parsed from all of them.
    RawHttpServer server;
    QVERIFY(server.Listen());
    QByteArray body = R"({"succeed":true,"info":"","error":0,"devices":[)";
    const int count = 8000;
    for (int i = 0; i < count; ++i) {
        // An entry is about 134 bytes with its comma, so 8000 of them make roughly 1.07 million
        // bytes. The comma goes before every entry but the first, which keeps the array valid
        // JSON.
        body += (i ? "," : "") + QByteArray(R"({"sn":"SN)") + QByteArray::number(i) +
                R"(","alias":"box","online":true,"vpn":false,"remark":"some words here","ip":"10.0.0.1",)"
                R"("serverIP":"203.0.113.1","state":1})";
    }
    body += "]}";
    server.m_replyBody = body;
    QNetworkAccessManager manager;
    ServerProtocol protocol;
    QNetworkReply* reply = protocol.QueryBoxList(&manager, server.Address(), "t");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));

    QVector<stBoxData> boxes;
    QString text;
    bool bDropLine = true;
    QVERIFY(protocol.ParseQueryBoxList(reply, boxes, text, bDropLine));
    // The count and the last serial number, SN7999, together show that neither the middle nor the
    // tail of the body was lost.
    QCOMPARE(boxes.size(), count);
    QCOMPARE(boxes.last().strSN, QStringLiteral("SN%1").arg(count - 1));
    QCOMPARE(text, ResultText(ReplyTexts::kDeviceListRule, 0));
    reply->deleteLater();
}

void TestProtocolRequests::hugeOrEndlessReplyIsRefusedInBoundedMemory_data() {
    // The mode is carried as a plain int and cast back in the test, so the enum needs no metatype
    // declaration of its own.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("bytes");  // filler the server is ready to send; -1 for no end
    const qint64 GiB = 1024LL * 1024 * 1024;
    // Shared start of each reply head. Every row adds its own framing header and the blank line
    // that ends the head.
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // The length is known up front here, so the client can refuse from the header alone.
    QTest::newRow("1 GiB announced") << int(RawHttpServer::Mode::Feed)
                                     << ok + "Content-Length: " + QByteArray::number(GiB) + "\r\n\r\n" << GiB;
    // With neither a length nor chunks, the body lasts until the connection closes, so only the
    // bytes received can trigger the refusal.
    QTest::newRow("1 GiB without a length") << int(RawHttpServer::Mode::Feed) << ok + "Connection: close\r\n\r\n"
                                            << GiB;
    QTest::newRow("endless without a length") << int(RawHttpServer::Mode::Feed) << ok + "Connection: close\r\n\r\n"
                                              << qint64(-1);
    // Chunked framing gives no total either, and takes a different path through the HTTP decoder
    // than a plain body.
    QTest::newRow("endless chunks") << int(RawHttpServer::Mode::FeedChunked)
                                    << ok + "Transfer-Encoding: chunked\r\n\r\n" << qint64(-1);
}

// However much the server would send, the reply ends at the size cap, as a failure with the operation's own
// text, and this process never holds much more than the cap. The server here writes only as fast as the
// client reads, so what it holds itself stays small.
void TestProtocolRequests::hugeOrEndlessReplyIsRefusedInBoundedMemory() {
    QFETCH(int, mode);
    QFETCH(QByteArray, head);
    QFETCH(qint64, bytes);

    RawHttpServer server;
    QVERIFY(server.Listen());
    server.m_mode = RawHttpServer::Mode(mode);
    server.m_feedHead = head;
    server.m_nStreamBytes = bytes;
    QNetworkAccessManager manager;
    ServerProtocol protocol;
    // The order matters: reset the peak, read it, and only then send the request. Without the
    // reset, a higher peak left by an earlier test could hide the growth caused by this one.
    const bool reset = ResetPeakRss();
    const qint64 before = PeakRssKb();
    QNetworkReply* reply = protocol.QueryBoxList(&manager, server.Address(), "t");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(60000));
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);

    QVector<stBoxData> boxes;
    QString text;
    bool bDropLine = true;
    QVERIFY(!protocol.ParseQueryBoxList(reply, boxes, text, bDropLine));
    QCOMPARE(text, DefaultText(ReplyTexts::kDeviceListRule));
    QVERIFY(!bDropLine);
    reply->deleteLater();

    // The client hangs up: the server stops feeding far below what it offered.
    QTRY_VERIFY_WITH_TIMEOUT(server.m_bFeedClosed, 20000);
    const qint64 cap = ServerProtocol::kMaxReplyBodySize;
    // m_nFed may pass the cap somewhat, because data already in socket buffers counts as sent.
    // Eight times the cap leaves room for that and is still meant to lie far below the gigabyte on
    // offer.
    QVERIFY2(server.m_nFed < 8 * cap, qPrintable(QString::number(server.m_nFed)));
    // Generous: the cap held once or twice over plus the buffers on the way; a reply kept whole would be
    // a gigabyte or grow until killed.
    if (!reset || before < 0) QSKIP("the peak memory of this process cannot be measured here");
    const qint64 grownKb = PeakRssKb() - before;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in quarantine, so every buffer the read went through still counts.
    const qint64 boundKb = 16 * cap / 1024;
#else
    // The cap is in bytes and the peak in kB, hence the division: each MiB of cap allows 6144 kB
    // of growth.
    const qint64 boundKb = 6 * cap / 1024;
#endif
    QVERIFY2(grownKb < boundKb, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grownKb)));
}

void TestProtocolRequests::encodedReplyIsRefused_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("plain");
    // A well-formed list with one box, which would parse successfully if the body were inflated.
    // The refusal therefore cannot come from bad content.
    const QByteArray list = R"({"succeed":true,"info":"","error":0,"devices":[{"sn":"SN1","alias":"a","online":true,)"
                            R"("vpn":false,"remark":"","ip":"10.0.0.1","serverIP":"203.0.113.1","state":1}]})";
    // Under the size bound once inflated, so nothing but the encoding itself can refuse it.
    const QByteArray bomb = list + QByteArray(int(ServerProtocol::kMaxReplyBodySize) - 1024 * 1024, ' ');
    QTest::newRow("gzip list") << QByteArray("gzip") << list;
    QTest::newRow("deflate list") << QByteArray("deflate") << list;
    // The padding is spaces, which JSON allows after the closing brace and which compress to very
    // little. A small transfer would thus grow to almost the full bound if it were inflated.
    QTest::newRow("gzip bomb") << QByteArray("gzip") << bomb;
}

// The server must send what we ask for (no encoding); an encoded body is not inflated, nor taken.
void TestProtocolRequests::encodedReplyIsRefused() {
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, plain);
    RawHttpServer server;
    QVERIFY(server.Listen());
    // qCompress puts a four-byte length in front of the zlib data; mid(4) removes it, as HTTP has
    // no such prefix.
    server.m_replyBody = qCompress(plain, 9).mid(4);  // a zlib stream; Qt's inflater takes it under either name
    server.m_replyHeaders = "Content-Encoding: " + encoding + "\r\n";
    QNetworkAccessManager manager;
    ServerProtocol protocol;
    QNetworkReply* reply = protocol.QueryBoxList(&manager, server.Address(), "t");
    qint64 received = 0;
    // Keeps the latest progress figure, which would count inflated bytes if Qt decompressed the
    // body.
    connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 bytes, qint64) { received = bytes; });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(60000));

    // At most the compressed size may have been received. For the padded row, inflating would push
    // the figure far beyond it.
    QVERIFY2(received <= server.m_replyBody.size(), qPrintable(QString::number(received)));
    QVector<stBoxData> boxes;
    QString text;
    bool bDropLine = true;
    QVERIFY(!protocol.ParseQueryBoxList(reply, boxes, text, bDropLine));
    QCOMPARE(text, DefaultText(ReplyTexts::kDeviceListRule));
    // The output list must stay empty as well, so a caller that overlooks the return value gets no
    // boxes from a refused reply.
    QVERIFY(boxes.isEmpty());
    QVERIFY(!bDropLine);
    reply->deleteLater();
}

void TestProtocolRequests::redirectToAnotherHostIsNotFollowed_data() {
    QTest::addColumn<int>("status");
    // Covers both kinds of redirect: those after which clients may change the method, and 307 and
    // 308, which keep it.
    for (int status : {301, 302, 303, 307, 308}) QTest::newRow(qPrintable(QString::number(status))) << status;
}

// The sign-in request carries the password's hash: a redirect must not take it to another host, nor may that
// host's answer sign the user in.
void TestProtocolRequests::redirectToAnotherHostIsNotFollowed() {
    QFETCH(int, status);
    RawHttpServer other;
    // A second loopback address makes this a different host, not merely a different port on the
    // same one.
    QVERIFY(other.Listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    // A complete, successful sign-in answer: if the redirect were followed, the login would
    // succeed, and the checks below would fail.
    other.m_replyBody = R"({"succeed":true,"error":0,"info":"","auth":1,"token":"stolen","ca-text":"client\n",)"
                        R"("ca-name":"x.ovpn","ver":"2","permission":7})";
    RawHttpServer redirect;
    QVERIFY(redirect.Listen());
    redirect.m_mode = RawHttpServer::Mode::Redirect;
    redirect.m_nStatus = status;
    redirect.m_location = "http://" + other.Address().toLatin1() + "/user/login?user=alice&password=X";

    // Uses the whole client rather than ServerProtocol alone, because the signal and the signed-in
    // state are what must not change.
    ServerClient client;
    QSignalSpy login(&client, &ServerClient::LoginSignal);
    stLoginData data;
    data.strServer = redirect.Address();
    data.strUsrName = QStringLiteral("alice");
    data.strUsrPasswd = QStringLiteral("secret");
    data.strVersion = QString::fromLatin1(kClientProtocolVersion);
    client.Login(data);
    QVERIFY(login.wait(20000));
    // The first argument of the signal is the outcome. A refused redirect has to be reported as a
    // failed login, not leave the caller waiting.
    QCOMPARE(login.first().at(0).toBool(), false);
    QVERIFY(!client.IsLogin());
    // One request only: the client neither repeats the sign-in nor asks the same server again.
    QCOMPARE(redirect.m_requests.size(), 1);
    QCOMPARE(other.m_requests.size(), 0);  // a followed redirect would have asked it before the result
}

// Runs the tests under QCoreApplication, which supplies the event loop that networking needs
// without requiring a display. The moc file is included below because a class with Q_OBJECT is
// defined in this source file.
QTEST_GUILESS_MAIN(TestProtocolRequests)
#include "tst_protocol_requests.moc"
