// Hostile and malformed input to the management server: every reply stays a JSON envelope with a
// failure code, text is stored as sent (never as SQL), and the server keeps running.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

#include "MgmtServerProcess.h"

// Feeds unusual text, malformed items and broken HTTP to one management server that stays up for
// the whole run. initTestCase() leaves exactly one user, alice, and one box, B1, and the later
// tests count on that: whatever a row adds it must remove again, or the counts in the following
// rows and in cleanupTestCase() fail. The tests go from the inside out: first item values that
// must be accepted, then values that must be refused, then raw requests, and last bytes that are
// not HTTP at all.
class TestMgmtBadInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textItemsKeptVerbatim_data();
    void textItemsKeptVerbatim();
    void malformedItems_data();
    void malformedItems();
    void oversizedAndOddRequests_data();
    void oversizedAndOddRequests();
    void garbageOnTheSocket();

private:
    // Shared by all rows, so damage done by one input shows up in the rows after it.
    MgmtServerProcess m_server;
    QByteArray m_admin;
};

// Runs once, before the first test; a failure here stops the remaining tests.
void TestMgmtBadInput::initTestCase() {
    QVERIFY(m_server.Start());
    m_admin = m_server.AdminToken();
    QVERIFY(!m_admin.isEmpty());
    QVERIFY(m_server.AddUser(m_admin, "alice", "alicepass1"));
    QVERIFY(m_server.AddBox(m_admin, "B1"));
}

// Runs once, after the last test. The administrator's token from the start must still be accepted,
// so nothing in between may have ended that sign-in.
void TestMgmtBadInput::cleanupTestCase() {
    // Whatever came before, the server still answers, the accounts are intact, and it stops cleanly.
    QCOMPARE(m_server.Get(ServerPaths::PathBeats, {{"token", m_admin}}).Code(), 0);
    const HttpReply users = m_server.Get(ServerPaths::PathUsrList, {{"token", m_admin}});
    QCOMPARE(users.json.value("userlist").toArray().size(), 1);
    QCOMPARE(m_server.Stop(), 0);
}

// Each text must be accepted as a user name, a user's remark, a box's alias and a box's remark.
void TestMgmtBadInput::textItemsKeptVerbatim_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("quote") << QByteArray("o'brien");
    QTest::newRow("sql tautology") << QByteArray("x' OR '1'='1");
    QTest::newRow("sql drop") << QByteArray("a'); DROP TABLE users;--");
    QTest::newRow("sql comment and semicolon") << QByteArray("\"; --/*");
    // Each of these characters has a meaning in a URL. Without percent-encoding, & would end the
    // value after "a" and # would cut off the rest.
    QTest::newRow("url metacharacters") << QByteArray("a&b=c+d#e%f?g");
    QTest::newRow("chinese") << QByteArray("用户名测试");
    // Four UTF-8 bytes for one character, which a QString holds as two units, so a conversion that
    // splits the pair would show.
    QTest::newRow("outside the BMP") << QByteArray("box \xF0\x9F\x98\x80");
    // The text holds a backslash, a u and four zeros, not a NUL. It must come back as those
    // characters and not be unescaped a second time.
    QTest::newRow("backslash and json") << QByteArray("{\"a\":\"\\u0000\"}\\");
    // Tab and newline are allowed in names; a NUL is not, as malformedItems() shows.
    QTest::newRow("control characters") << QByteArray("tab\there\nnewline");
    // Used as a LIKE pattern this would match "alice" too, and the removal at the end would then
    // take her account as well.
    QTest::newRow("like wildcards") << QByteArray("%_%");
}

// Takes the text through each way in: as URL items, as the name in a sign-in, and inside a JSON
// body. A row that fails midway returns early and leaves its user and T1 behind, so later counts
// can fail as a result.
void TestMgmtBadInput::textItemsKeptVerbatim() {
    QFETCH(QByteArray, text);
    const QString expected = QString::fromUtf8(text);

    // As a user name and remark.
    HttpReply reply = m_server.Get(ServerPaths::PathUsrAdd, {{"token", m_admin},
                                                             {"user", text},
                                                             {"password", MgmtServerProcess::Md5Upper("pw123456")},
                                                             {"remark", text},
                                                             {"permission", "1"}});
    QCOMPARE(reply.Code(), 0);
    reply = m_server.Get(ServerPaths::PathUsrInfo, {{"token", m_admin}, {"user", text}});
    QCOMPARE(reply.Code(), 0);
    QCOMPARE(reply.json.value("user").toString(), expected);
    QCOMPARE(reply.json.value("remark").toString(), expected);
    const QByteArray token = m_server.Login(text, "pw123456");
    QVERIFY(!token.isEmpty());

    // As a box name and remark, added by that user.
    reply = m_server.Get(ServerPaths::PathAddDevice,
                         {{"token", token}, {"sn", "T1"}, {"alias", text}, {"password", ""}, {"remark", text}});
    QCOMPARE(reply.Code(), 0);
    reply = m_server.Get(ServerPaths::PathDeviceList, {{"token", token}});
    // The list has exactly T1, so adding a box associates it with the user who adds it. B1 is not
    // there yet because it is associated only further down.
    QCOMPARE(reply.json.value("devices").toArray().size(), 1);
    const QJsonObject box = reply.json.value("devices").toArray().first().toObject();
    QCOMPARE(box.value("alias").toString(), expected);
    QCOMPARE(box.value("remark").toString(), expected);

    // In a JSON body.
    QJsonObject item{{"user", expected}, {"contact", true}};
    // QJsonDocument does the escaping, so quotes, backslashes and control characters reach the
    // server as valid JSON.
    const QByteArray body = QJsonDocument(QJsonObject{{"users", QJsonArray{item}}}).toJson(QJsonDocument::Compact);
    QCOMPARE(m_server.Post(ServerPaths::PathDeviceUsrContactSet, {{"token", m_admin}, {"sn", "B1"}}, body).Code(), 0);
    reply = m_server.Get(ServerPaths::PathUsrDeviceContactList, {{"token", m_admin}, {"user", text}});
    // Starts as false, so the check fails both when B1 is absent from the list and when its
    // contact is false.
    bool found = false;
    for (const QJsonValue& entry : reply.json.value("devices").toArray()) {
        if (entry.toObject().value("sn").toString() == "B1") found = entry.toObject().value("contact").toBool();
    }
    QVERIFY(found);

    // Removing it removes that one account and nothing else.
    QCOMPARE(m_server.Get(ServerPaths::PathRemoveDevice, {{"token", m_admin}, {"sn", "T1"}}).Code(), 0);
    QCOMPARE(m_server.Get(ServerPaths::PathUsrRemove, {{"token", m_admin}, {"user", text}}).Code(), 0);
    reply = m_server.Get(ServerPaths::PathUsrList, {{"token", m_admin}});
    QCOMPARE(reply.json.value("userlist").toArray().size(), 1);
    QCOMPARE(reply.json.value("userlist").toArray().first().toObject().value("user").toString(), QString("alice"));
}

// Code 100 stands for an item that is missing or malformed, 3 for a well-formed name that does not
// exist. Which one a row expects shows how far the request gets.
void TestMgmtBadInput::malformedItems_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Items>("items");
    QTest::addColumn<int>("code");
    const QByteArray hash = MgmtServerProcess::Md5Upper("pw123456");
    // C3 opens a two-byte character, but 28 is a plain "(" and cannot continue it.
    const QByteArray invalidUtf8("bad\xC3\x28name");
    QTest::newRow("invalid UTF-8 user") << ServerPaths::PathUsrAdd
                                        << Items{{"user", invalidUtf8}, {"password", hash}, {"permission", "0"}} << 100;
    // C0 AF is a two-byte spelling of 2F, the slash. UTF-8 allows only the shortest form, so the
    // name must be refused and not read as "a/".
    QTest::newRow("overlong UTF-8 slash")
        << ServerPaths::PathUsrAdd << Items{{"user", "a\xC0\xAF"}, {"password", hash}, {"permission", "0"}} << 100;
    // ED A0 80 would decode to U+D800, half of a surrogate pair, which is not a character by
    // itself.
    QTest::newRow("encoded surrogate") << ServerPaths::PathUsrAdd
                                       << Items{{"user", "a\xED\xA0\x80"}, {"password", hash}, {"permission", "0"}}
                                       << 100;
    // The explicit length of 5 keeps the bytes after the NUL; without it the QByteArray would end
    // at "nu" and be a valid name.
    QTest::newRow("NUL in user") << ServerPaths::PathUsrAdd
                                 << Items{{"user", QByteArray("nu\0ll", 5)}, {"password", hash}} << 100;
    QTest::newRow("user of 33") << ServerPaths::PathUsrAdd << Items{{"user", QByteArray(33, 'u')}, {"password", hash}}
                                << 100;
    // 33 characters again, but 99 bytes in UTF-8.
    QTest::newRow("user of 33 chinese") << ServerPaths::PathUsrAdd
                                        << Items{{"user", QString(33, QChar(0x7528)).toUtf8()}, {"password", hash}}
                                        << 100;
    QTest::newRow("empty user") << ServerPaths::PathUsrAdd << Items{{"user", ""}, {"password", hash}} << 100;
    // The password item must have the form of the hash; plain text is refused, not hashed by the
    // server.
    QTest::newRow("clear password") << ServerPaths::PathUsrAdd << Items{{"user", "bob"}, {"password", "pw123456"}}
                                    << 100;
    QTest::newRow("missing password") << ServerPaths::PathUsrAdd << Items{{"user", "bob"}} << 100;
    QTest::newRow("remark of 251") << ServerPaths::PathUsrAdd
                                   << Items{{"user", "bob"}, {"password", hash}, {"remark", QByteArray(251, 'r')}}
                                   << 100;
    // The whole text has to be a number; the leading 7 alone is not taken.
    QTest::newRow("permission text") << ServerPaths::PathUsrAdd
                                     << Items{{"user", "bob"}, {"password", hash}, {"permission", "7 OR 1=1"}} << 100;
    // 99999999999 does not fit in 32 bits, where the largest signed value is 2147483647. It must
    // be refused rather than wrapped.
    QTest::newRow("permission too big") << ServerPaths::PathUsrAdd
                                        << Items{{"user", "bob"}, {"password", hash}, {"permission", "99999999999"}}
                                        << 100;
    QTest::newRow("permission empty") << ServerPaths::PathUsrInfoSet << Items{{"user", "alice"}, {"permission", ""}}
                                      << 100;
    QTest::newRow("info without user") << ServerPaths::PathUsrInfo << Items{} << 100;
    // Legal as a user name, so the answer is "no such user". If the text became part of a query,
    // OR 1=1 would match some account and the reply would succeed.
    QTest::newRow("sql in info user") << ServerPaths::PathUsrInfo << Items{{"user", "' OR 1=1 --"}} << 3;
    QTest::newRow("remove sql user") << ServerPaths::PathUsrRemove << Items{{"user", "alice' OR '1'='1"}} << 3;
    // Serial numbers are stricter than names: when a box is added, a quote or a space is refused
    // outright, while the status request further down merely finds no such box.
    QTest::newRow("sn with sql") << ServerPaths::PathAddDevice << Items{{"sn", "B2' OR 1=1"}, {"alias", "x"}} << 100;
    QTest::newRow("sn non-ASCII") << ServerPaths::PathAddDevice << Items{{"sn", "序列1"}, {"alias", "x"}} << 100;
    QTest::newRow("sn of 65") << ServerPaths::PathAddDevice << Items{{"sn", QByteArray(65, 'S')}, {"alias", "x"}}
                              << 100;
    QTest::newRow("no alias") << ServerPaths::PathAddDevice << Items{{"sn", "B2"}} << 100;
    QTest::newRow("alias of 33") << ServerPaths::PathAddDevice << Items{{"sn", "B2"}, {"alias", QByteArray(33, 'a')}}
                                 << 100;
    QTest::newRow("status sql sn") << ServerPaths::PathDeviceStatus << Items{{"sn", "B1' --"}, {"password", hash}} << 3;
    QTest::newRow("status no password") << ServerPaths::PathDeviceStatus << Items{{"sn", "B1"}} << 100;
    QTest::newRow("switch vpn=yes") << ServerPaths::PathDeviceVpn
                                    << Items{{"sn", "B1"}, {"password", hash}, {"vpn", "yes"}} << 100;
    // Letter case matters in the value of this item.
    QTest::newRow("switch vpn=TRUE") << ServerPaths::PathDeviceVpn
                                     << Items{{"sn", "B1"}, {"password", hash}, {"vpn", "TRUE"}} << 100;
    QTest::newRow("switch without sn") << ServerPaths::PathDeviceVpn << Items{{"password", hash}, {"vpn", "true"}}
                                       << 100;
    QTest::newRow("change password, huge old")
        << ServerPaths::PathUsrChangePassword
        << Items{{"user", "alice"}, {"oldPassword", QByteArray(5000, 'A')}, {"newPassword", hash}} << 100;
    // On this path a bad server address has a code of its own, 4, instead of 100.
    QTest::newRow("setDevice sql serverIP")
        << ServerPaths::PathSetDevice << Items{{"sn", "B1"}, {"serverIP", "1.2.3.4' --"}} << 4;
    QTest::newRow("contact list sql user")
        << ServerPaths::PathUsrDeviceContactList << Items{{"user", "x' OR ''='"}} << 3;
}

void TestMgmtBadInput::malformedItems() {
    QFETCH(QString, path);
    QFETCH(Items, items);
    QFETCH(int, code);
    // Sent as the administrator, so a refusal is about the items and not about missing rights.
    const HttpReply reply = m_server.Get(path, Items{{"token", m_admin}} + items);
    QVERIFY2(reply.HasEnvelope(), reply.body.constData());
    QVERIFY(!reply.Succeeded());
    QCOMPARE(reply.Code(), code);
    // Nothing was added or removed.
    QCOMPARE(m_server.Get(ServerPaths::PathUsrList, {{"token", m_admin}}).json.value("userlist").toArray().size(), 1);
    // B1 alone, which also depends on textItemsKeptVerbatim() having removed its T1 each time.
    QCOMPARE(m_server.Get(ServerPaths::PathDeviceList, {{"token", m_admin}}).json.value("devices").toArray().size(), 1);
}

// Each row gives the HTTP status and the code in the envelope, as the two are independent: a
// request that reaches its handler answers 200 even when the code reports a failure.
void TestMgmtBadInput::oversizedAndOddRequests_data() {
    // Sent as raw bytes: TOKEN becomes the administrator's token.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    auto get = [](const QByteArray& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    };
    // Each entry in headers must end with its own line break, because the one added after them is
    // the blank line that starts the body.
    auto post = [](const QByteArray& target, const QByteArray& headers, const QByteArray& body) {
        return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
               "Content-Type: application/json;charset=UTF-8\r\n" + headers + "\r\n" + body;
    };
    // Kept apart from the body so that a row can announce a length other than the one it sends.
    auto length = [](int n) { return "Content-Length: " + QByteArray::number(n) + "\r\n"; };
    QTest::newRow("unknown path") << get("/user/nothing") << 404 << 100;
    // The path exists, but only for the other method; the answer is 404 all the same, not 405.
    QTest::newRow("POST on a GET path") << post("/user/list?token=TOKEN", length(2), "{}") << 404 << 100;
    QTest::newRow("GET on a POST path") << get("/user/device/contact/set?token=TOKEN&user=alice") << 404 << 100;
    QTest::newRow("URL of 20000 bytes") << get("/user/info?token=TOKEN&user=" + QByteArray(20000, 'u')) << 414 << 100;
    // The length alone is refused, before any of the body is read.
    QTest::newRow("body of 2 MiB announced")
        << post("/user/device/contact/set?token=TOKEN&user=alice", length(2 << 20), QByteArray()) << 413 << 100;
    // The four bytes begin a gzip stream. Their length is given explicitly because the last one is
    // a NUL.
    QTest::newRow("compressed body") << post("/user/device/contact/set?token=TOKEN&user=alice",
                                             length(4) + "Content-Encoding: gzip\r\n",
                                             QByteArray("\x1f\x8b\x08\x00", 4))
                                     << 415 << 100;
    const QByteArray notUtf8("{\"devices\":[{\"sn\":\"\xff\xfe\",\"contact\":true}]}");
    QTest::newRow("body that is not UTF-8")
        << post("/user/device/contact/set?token=TOKEN&user=alice", length(notUtf8.size()), notUtf8) << 200 << 100;
    // Broken escapes do not make the request malformed; what remains is looked up as a name and
    // not found.
    QTest::newRow("invalid percent escapes") << get("/user/info?token=TOKEN&user=%ZZ%") << 200 << 3;
    QTest::newRow("encoded NUL") << get("/user/info?token=TOKEN&user=a%00b") << 200 << 100;
    // Decodes to ' OR ''=' and counts as a token nobody holds, hence code 1.
    QTest::newRow("token with sql") << get("/user/list?token=%27%20OR%20%27%27%3D%27") << 200 << 1;
    QTest::newRow("huge token") << get("/user/list?token=" + QByteArray(4000, 'a')) << 200 << 1;
    // 900 times 7 bytes is 6300, which stays below the length that gives 414. The repeated item is
    // tolerated, and no user is called x.
    QTest::newRow("many items") << get("/user/info?token=TOKEN" + QByteArray("&user=x").repeated(900)) << 200 << 3;
}

void TestMgmtBadInput::oversizedAndOddRequests() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(int, code);
    // Only the request line contains TOKEN, so the replacement leaves the announced body length
    // correct.
    request.replace("TOKEN", m_admin);
    const HttpReply reply = m_server.Raw(request);
    QCOMPARE(reply.status, status);
    QVERIFY2(reply.HasEnvelope(), reply.body.left(200).constData());
    QVERIFY(!reply.Succeeded());
    QCOMPARE(reply.Code(), code);
}

// Writes to a plain socket because these bytes are no valid requests, and after each one checks
// that the server process is still alive.
void TestMgmtBadInput::garbageOnTheSocket() {
    const QList<QByteArray> garbage{
        "NOT HTTP AT ALL\r\n\r\n",
        "GET /user/list HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
        "POST /device/user/contact/set?sn=B1 HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n{}",
        "GET /user/list?token=" + QByteArray(100000, 'a') + " HTTP/1.1\r\n\r\n",
        QByteArray("\x00\xff\xfe\r\n\r\n", 6),
    };
    for (const QByteArray& bytes : garbage) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.Port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(bytes);
        // The server may close before it has taken everything, for instance during the 100000-byte
        // URL, so a lost connection is accepted as well.
        QVERIFY(socket.waitForBytesWritten(5000) || socket.state() != QAbstractSocket::ConnectedState);
        // Either an error reply or a closed connection; never a hang or a crash.
        QByteArray answer;
        // The comma operator reads what has arrived on every poll and then tests the total, so a
        // reply split over several packets is put together. The end of the headers or a closed
        // connection ends the wait; 30 seconds without either is a failure.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll(),
                                  answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState),
                                 30000);
        // An empty answer is fine when the connection was closed, but anything sent must be an
        // HTTP reply.
        if (!answer.isEmpty()) QVERIFY2(answer.startsWith("HTTP/1.1 "), answer.left(100).constData());
        QVERIFY(m_server.IsRunning());
    }
    // A connection that sends half a request and vanishes.
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.Port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /user/li");
        // Gives the bytes a chance to leave first, since abort() drops whatever is still waiting
        // to be written.
        socket.waitForBytesWritten(5000);
        socket.abort();
    }
    // A new connection must still be served after the abandoned one.
    QCOMPARE(m_server.Get(ServerPaths::PathBeats, {{"token", m_admin}}).Code(), 0);
}

// Provides the QCoreApplication that the sockets need for their events, without a GUI.
QTEST_GUILESS_MAIN(TestMgmtBadInput)
#include "tst_mgmt_badinput.moc"
