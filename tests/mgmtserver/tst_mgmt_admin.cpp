// User management and associations on the management server: who may do what, and what it changes.

#include <QFile>
#include <QJsonArray>
#include <QtTest>

#include "MgmtServerProcess.h"

namespace {

// Runs a management server as a separate process, sends it HTTP requests as the administrator or
// as an ordinary user, and checks the JSON replies. The helpers here turn an array from a reply
// into an object, a list or a map that one comparison can check. init() gives each test and each
// data row a fresh server and administrator token, so users and boxes do not carry over. A typical
// test sets up users and boxes as the administrator, sends the request in question, then reads the
// lists back to see what really changed. Refusals are told apart by the number in Code().
QJsonObject FindIn(const QJsonArray& list, const QString& key, const QString& value) {
    for (const QJsonValue& item : list) {
        // The first match wins. A value that is not a string reads as empty text, so it cannot
        // match the name being looked for.
        if (item.toObject().value(key).toString() == value) return item.toObject();
    }
    // Without a match the caller gets an empty object, whose fields read as defaults: toInt()
    // gives 0, toBool() gives false. A check that expects 7 or true therefore also fails when the
    // whole record is absent.
    return QJsonObject();
}

// Keeps the order of the reply, so comparing the result with a QStringList also checks the order
// in which the server lists things. An element without the key adds an empty string, so the count
// still matches the array.
QStringList Names(const QJsonArray& list, const QString& key) {
    QStringList names;
    for (const QJsonValue& item : list) names << item.toObject().value(key).toString();
    return names;
}

// name -> contact, from an association list.
QMap<QString, bool> Contacts(const QJsonArray& list, const QString& key) {
    // A map, unlike Names(), ignores the order of the reply. Two elements with the same name would
    // collapse into one entry, the later one winning.
    QMap<QString, bool> contacts;
    for (const QJsonValue& item : list) {
        // A missing or non-boolean "contact" reads as false, so only an explicit true counts as
        // associated.
        contacts[item.toObject().value(key).toString()] = item.toObject().value("contact").toBool();
    }
    return contacts;
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, with init() before and
// cleanup() after each row.
class TestMgmtAdmin : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ordinaryUsersCannotManage_data();
    void ordinaryUsersCannotManage();
    void addListAndEditUsers();
    void userLimit();
    void removeUser();
    void associationsBothWays();
    void associationUpdatesRefused_data();
    void associationUpdatesRefused();
    void seedFileAddsDemoData();

private:
    // Owned by the fixture: created in init(), deleted in cleanup(). It is a pointer because each
    // row needs a new process.
    MgmtServerProcess* m_server = nullptr;
    // Token of the administrator on m_server only. Tests that start a further server have to fetch
    // that server's own token.
    QByteArray m_admin;
};

// If a check here fails, Qt Test skips the test itself, so test bodies may take a running server
// and a non-empty token for granted.
void TestMgmtAdmin::init() {
    m_server = new MgmtServerProcess;
    QVERIFY(m_server->Start());
    m_admin = m_server->AdminToken();
    QVERIFY(!m_admin.isEmpty());
}

// Deleting the object per row is what drops the accounts and boxes the row made; the next init()
// starts from nothing.
void TestMgmtAdmin::cleanup() {
    delete m_server;
    m_server = nullptr;
}

// Every row is a request that the administrator may make but alice may not. The body column also
// picks the method: a null QByteArray() means GET, anything else means POST, so a new POST row
// must carry a body that is not null.
void TestMgmtAdmin::ordinaryUsersCannotManage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Items>("items");
    QTest::addColumn<QByteArray>("body");
    const QByteArray hash = MgmtServerProcess::Md5Upper("whatever1");
    QTest::newRow("list") << ServerPaths::PathUsrList << Items{} << QByteArray();
    QTest::newRow("info of another") << ServerPaths::PathUsrInfo << Items{{"user", "bob"}} << QByteArray();
    // Same expected answer as for bob, who exists. An ordinary user gets code 2 either way and
    // cannot learn from it which names are taken; the administrator gets 3 for the same name.
    QTest::newRow("info of nobody") << ServerPaths::PathUsrInfo << Items{{"user", "nobody"}} << QByteArray();
    QTest::newRow("set own info") << ServerPaths::PathUsrInfoSet
                                  << Items{{"user", "alice"}, {"remark", "x"}, {"permission", "7"}} << QByteArray();
    QTest::newRow("add") << ServerPaths::PathUsrAdd
                         << Items{{"user", "mallory"}, {"password", hash}, {"remark", ""}, {"permission", "7"}}
                         << QByteArray();
    QTest::newRow("remove") << ServerPaths::PathUsrRemove << Items{{"user", "bob"}} << QByteArray();
    QTest::newRow("boxes of a user") << ServerPaths::PathUsrDeviceContactList << Items{{"user", "alice"}}
                                     << QByteArray();
    QTest::newRow("set boxes of a user") << ServerPaths::PathUsrDeviceContactSet << Items{{"user", "alice"}}
                                         << QByteArray(R"({"devices":[{"sn":"B1","contact":true}]})");
    QTest::newRow("users of a box") << ServerPaths::PathDeviceUsrContactList << Items{{"sn", "B1"}} << QByteArray();
    QTest::newRow("set users of a box") << ServerPaths::PathDeviceUsrContactSet << Items{{"sn", "B1"}}
                                        << QByteArray(R"({"users":[{"user":"alice","contact":true}]})");
}

void TestMgmtAdmin::ordinaryUsersCannotManage() {
    QFETCH(QString, path);
    QFETCH(Items, items);
    QFETCH(QByteArray, body);
    // alice holds permission 7 and is still refused, so the permission number does not turn an
    // ordinary user into an administrator.
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1", 7));
    QVERIFY(m_server->AddUser(m_admin, "bob", "bobpass12"));
    QVERIFY(m_server->AddBox(m_admin, "B1"));
    const QByteArray alice = m_server->Login("alice", "alicepass1");
    QVERIFY(!alice.isEmpty());

    // alice's token goes in front of the row's items, so the rows themselves stay free of sign-in
    // details.
    const Items withToken = Items{{"token", alice}} + items;
    const HttpReply reply = body.isNull() ? m_server->Get(path, withToken) : m_server->Post(path, withToken, body);
    QVERIFY2(reply.HasEnvelope(), reply.body.constData());
    QVERIFY(!reply.Succeeded());
    // Code 2 means the sender is known but not allowed. A token that is not accepted would give 1,
    // as in removeUser().
    QCOMPARE(reply.Code(), 2);

    // Nothing changed.
    const HttpReply users = m_server->Get(ServerPaths::PathUsrList, {{"token", m_admin}});
    // Catches both directions at once: mallory would appear if "add" had worked, and bob would be
    // gone if "remove" had.
    QCOMPARE(Names(users.json.value("userlist").toArray(), "user"), QStringList({"alice", "bob"}));
    QCOMPARE(FindIn(users.json.value("userlist").toArray(), "user", "alice").value("permission").toInt(), 7);
    const HttpReply boxes = m_server->Get(ServerPaths::PathDeviceList, {{"token", alice}});
    // B1 exists but was never associated with alice, so her list is empty unless one of the two
    // "set" rows slipped through.
    QVERIFY(boxes.json.value("devices").toArray().isEmpty());
}

void TestMgmtAdmin::addListAndEditUsers() {
    const HttpReply added =
        m_server->Get(ServerPaths::PathUsrAdd, {{"token", m_admin},
                                                {"user", "alice"},
                                                {"password", MgmtServerProcess::Md5Upper("alicepass1")},
                                                {"remark", "仓库 A"},
                                                {"permission", "5"}});
    QVERIFY(added.Succeeded());
    QCOMPARE(added.Code(), 0);

    // Names are unique without regard to letter case; the administrator's too.
    for (const QByteArray& name : {QByteArray("alice"), QByteArray("ALICE"), QByteArray("Admin")}) {
        // The password differs from the first one on purpose of the check: only the name can cause
        // the refusal.
        const HttpReply again = m_server->Get(ServerPaths::PathUsrAdd, {{"token", m_admin},
                                                                        {"user", name},
                                                                        {"password", MgmtServerProcess::Md5Upper("x")},
                                                                        {"remark", ""},
                                                                        {"permission", "0"}});
        // Code 3 here means the name is taken, while further down the same number means there is
        // no such user. Its sense depends on the path.
        QCOMPARE(again.Code(), 3);
        QVERIFY(!again.Succeeded());
    }

    HttpReply list = m_server->Get(ServerPaths::PathUsrList, {{"token", m_admin}});
    QCOMPARE(list.Code(), 0);
    const QJsonArray users = list.json.value("userlist").toArray();
    QCOMPARE(Names(users, "user"), QStringList({"alice"}));  // administrators are not listed
    const QJsonObject alice = users.first().toObject();
    QCOMPARE(alice.value("auth").toInt(-1), 1);
    // The default of true makes a missing "online" fail; with the usual default of false it would
    // pass unnoticed.
    QCOMPARE(alice.value("online").toBool(true), false);
    QCOMPARE(alice.value("permission").toInt(), 5);
    QCOMPARE(alice.value("remark").toString(), QString("仓库 A"));

    // Signing in is what switches "online": the list read before this line shows false, the one
    // read after it shows true.
    const QByteArray aliceToken = m_server->Login("alice", "alicepass1");
    QVERIFY(!aliceToken.isEmpty());
    list = m_server->Get(ServerPaths::PathUsrList, {{"token", m_admin}});
    QVERIFY(FindIn(list.json.value("userlist").toArray(), "user", "alice").value("online").toBool());

    // A user may read his own record.
    const HttpReply own = m_server->Get(ServerPaths::PathUsrInfo, {{"token", aliceToken}, {"user", "alice"}});
    QCOMPARE(own.Code(), 0);
    // Presence is checked by key because the toX() readers turn a missing field into a default,
    // which would look like a valid value.
    for (const char* key : {"user", "remark", "online", "auth", "permission"}) QVERIFY(own.json.contains(key));
    QCOMPARE(own.json.value("online").toBool(), true);

    // A negative number is legal here. In two's complement -3 has every bit set except the one
    // worth 2, so a server that kept only a few low bits would give back another number.
    const HttpReply set =
        m_server->Get(ServerPaths::PathUsrInfoSet,
                      {{"token", m_admin}, {"user", "alice"}, {"remark", "moved"}, {"permission", "-3"}});
    QCOMPARE(set.Code(), 0);
    const HttpReply info = m_server->Get(ServerPaths::PathUsrInfo, {{"token", m_admin}, {"user", "alice"}});
    QCOMPARE(info.Code(), 0);
    QCOMPARE(info.json.value("remark").toString(), QString("moved"));
    QCOMPARE(info.json.value("permission").toInt(), -3);  // other bits are carried unchanged

    QCOMPARE(m_server->Get(ServerPaths::PathUsrInfo, {{"token", m_admin}, {"user", "nobody"}}).Code(), 3);
    // The permission item is left out here, and the answer is still about the unknown user.
    QCOMPARE(
        m_server->Get(ServerPaths::PathUsrInfoSet, {{"token", m_admin}, {"user", "nobody"}, {"remark", "x"}}).Code(),
        3);
}

// Needs its own server because the limit is a start option; the one from init() keeps running
// beside it, unused.
void TestMgmtAdmin::userLimit() {
    MgmtServerProcess limited;
    QVERIFY(limited.Start({"--max-users", "2"}));
    const QByteArray admin = limited.AdminToken();
    QVERIFY(limited.AddUser(admin, "u1", "password1"));
    // With a limit of 2 the second user still fits although the administrator exists too, so that
    // account does not count towards the limit.
    QVERIFY(limited.AddUser(admin, "u2", "password2"));
    // Sent by hand rather than with AddUser(), because the test needs the code of the refusal.
    const HttpReply third =
        limited.Get(ServerPaths::PathUsrAdd, {{"token", admin},
                                              {"user", "u3"},
                                              {"password", MgmtServerProcess::Md5Upper("password3")},
                                              {"remark", ""},
                                              {"permission", "0"}});
    QCOMPARE(third.Code(), 4);
    // Removing u1 brings the count from 2 to 1, so the u3 refused a moment ago now fits. The limit
    // is on present users, not on users ever added.
    QCOMPARE(limited.Get(ServerPaths::PathUsrRemove, {{"token", admin}, {"user", "u1"}}).Code(), 0);
    QVERIFY(limited.AddUser(admin, "u3", "password3"));
}

void TestMgmtAdmin::removeUser() {
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1"));
    QVERIFY(m_server->AddBox(m_admin, "B1"));
    QVERIFY(m_server->Associate(m_admin, "alice", {"B1"}));
    // She signs in before the removal, so that there is a live token whose end can be observed.
    const QByteArray alice = m_server->Login("alice", "alicepass1");
    QVERIFY(!alice.isEmpty());

    const HttpReply removed = m_server->Get(ServerPaths::PathUsrRemove, {{"token", m_admin}, {"user", "alice"}});
    QVERIFY(removed.Succeeded());
    QCOMPARE(removed.Code(), 0);
    // Her sign-in ended with her account, and so did her associations.
    QCOMPARE(m_server->Get(ServerPaths::PathBeats, {{"token", alice}}).Code(), 1);
    // Login() gives an empty token when the sign-in is refused.
    QVERIFY(m_server->Login("alice", "alicepass1").isEmpty());
    const HttpReply users = m_server->Get(ServerPaths::PathDeviceUsrContactList, {{"token", m_admin}, {"sn", "B1"}});
    // The list holds one entry per ordinary user, associated or not, so it is empty only because
    // no user is left.
    QVERIFY(users.json.value("users").toArray().isEmpty());

    QCOMPARE(m_server->Get(ServerPaths::PathUsrRemove, {{"token", m_admin}, {"user", "alice"}}).Code(), 3);
    // The administrator's account cannot be removed, even with the administrator's own token; this
    // is code 2, not 3, since the account exists.
    QCOMPARE(m_server->Get(ServerPaths::PathUsrRemove, {{"token", m_admin}, {"user", "admin"}}).Code(), 2);
    // A user of the same name starts without the old associations.
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass2"));
    const HttpReply boxes =
        m_server->Get(ServerPaths::PathUsrDeviceContactList, {{"token", m_admin}, {"user", "alice"}});
    // B1 is listed with false rather than left out: this list shows each box and marks the
    // associated ones. A true here would mean that the old association survived under the reused
    // name.
    QCOMPARE(Contacts(boxes.json.value("devices").toArray(), "sn"), (QMap<QString, bool>{{"B1", false}}));
}

// The steps build on each other. After the first set alice has B1 and B2; the second set takes B1
// from her and gives it to bob; so alice ends with B2 and bob with B1, which the device lists at
// the end confirm.
void TestMgmtAdmin::associationsBothWays() {
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1"));
    QVERIFY(m_server->AddUser(m_admin, "bob", "bobpass12"));
    for (const QByteArray& sn : {QByteArray("B1"), QByteArray("B2"), QByteArray("B3")}) {
        QVERIFY(m_server->AddBox(m_admin, sn, "name-" + sn));
    }

    // Boxes of a user; a box deleted meanwhile is skipped.
    HttpReply set = m_server->Post(
        ServerPaths::PathUsrDeviceContactSet, {{"token", m_admin}, {"user", "alice"}},
        R"({"devices":[{"sn":"B1","contact":true},{"sn":"B2","contact":true},{"sn":"GONE","contact":true}]})");
    QVERIFY(set.Succeeded());
    QCOMPARE(set.Code(), 0);
    HttpReply boxes = m_server->Get(ServerPaths::PathUsrDeviceContactList, {{"token", m_admin}, {"user", "alice"}});
    QCOMPARE(boxes.Code(), 0);
    // B3 was not in the request and reads false. GONE must not appear at all, since the map
    // comparison fails on an extra key.
    QCOMPARE(Contacts(boxes.json.value("devices").toArray(), "sn"),
             (QMap<QString, bool>{{"B1", true}, {"B2", true}, {"B3", false}}));
    QCOMPARE(FindIn(boxes.json.value("devices").toArray(), "sn", "B2").value("alias").toString(), QString("name-B2"));

    // The same seen from the box; its list holds ordinary users only, with their remarks.
    HttpReply users = m_server->Get(ServerPaths::PathDeviceUsrContactList, {{"token", m_admin}, {"sn", "B1"}});
    QCOMPARE(users.Code(), 0);
    QCOMPARE(Contacts(users.json.value("users").toArray(), "user"),
             (QMap<QString, bool>{{"alice", true}, {"bob", false}}));
    QVERIFY(FindIn(users.json.value("users").toArray(), "user", "bob").contains("remark"));

    // Users of a box: only the records sent change.
    set = m_server->Post(ServerPaths::PathDeviceUsrContactSet, {{"token", m_admin}, {"sn", "B1"}},
                         R"({"users":[{"user":"alice","contact":false},{"user":"bob","contact":true}]})");
    QCOMPARE(set.Code(), 0);
    // An empty array is a valid update that changes nothing, unlike a missing or misnamed one,
    // which is refused with code 100.
    set = m_server->Post(ServerPaths::PathDeviceUsrContactSet, {{"token", m_admin}, {"sn", "B3"}}, R"({"users":[]})");
    QCOMPARE(set.Code(), 0);
    boxes = m_server->Get(ServerPaths::PathUsrDeviceContactList, {{"token", m_admin}, {"user", "alice"}});
    QCOMPARE(Contacts(boxes.json.value("devices").toArray(), "sn"),
             (QMap<QString, bool>{{"B1", false}, {"B2", true}, {"B3", false}}));

    // What each user may reach follows.
    const QByteArray alice = m_server->Login("alice", "alicepass1");
    const QByteArray bob = m_server->Login("bob", "bobpass12");
    QCOMPARE(
        Names(m_server->Get(ServerPaths::PathDeviceList, {{"token", alice}}).json.value("devices").toArray(), "sn"),
        QStringList({"B2"}));
    QCOMPARE(Names(m_server->Get(ServerPaths::PathDeviceList, {{"token", bob}}).json.value("devices").toArray(), "sn"),
             QStringList({"B1"}));
    // The administrator sees all three boxes without an association to any of them.
    QCOMPARE(
        Names(m_server->Get(ServerPaths::PathDeviceList, {{"token", m_admin}}).json.value("devices").toArray(), "sn"),
        QStringList({"B1", "B2", "B3"}));

    // Unknown objects, and the administrator, who is not associated with boxes.
    QCOMPARE(m_server->Get(ServerPaths::PathUsrDeviceContactList, {{"token", m_admin}, {"user", "nobody"}}).Code(), 3);
    // The administrator exists but is treated like an unknown name, which fits the box's list
    // holding ordinary users only.
    QCOMPARE(m_server->Get(ServerPaths::PathUsrDeviceContactList, {{"token", m_admin}, {"user", "admin"}}).Code(), 3);
    QCOMPARE(m_server->Get(ServerPaths::PathDeviceUsrContactList, {{"token", m_admin}, {"sn", "NOPE"}}).Code(), 3);
    // The arrays are empty, so there is nothing to apply, yet the reply is still 3: the user or
    // box named in the URL is checked in any case.
    QCOMPARE(
        m_server
            ->Post(ServerPaths::PathUsrDeviceContactSet, {{"token", m_admin}, {"user", "nobody"}}, R"({"devices":[]})")
            .Code(),
        3);
    QCOMPARE(
        m_server->Post(ServerPaths::PathDeviceUsrContactSet, {{"token", m_admin}, {"sn", "NOPE"}}, R"({"users":[]})")
            .Code(),
        3);
}

// Each row must be refused with code 100. The rows that contain a valid element name alice and B1,
// the pair that the test reads back afterwards.
void TestMgmtAdmin::associationUpdatesRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Items>("items");
    QTest::addColumn<QByteArray>("body");
    const Items user{{"user", "alice"}};
    const Items box{{"sn", "B1"}};
    QTest::newRow("not JSON") << ServerPaths::PathUsrDeviceContactSet << user << QByteArray("devices=B1");
    QTest::newRow("empty body") << ServerPaths::PathUsrDeviceContactSet << user << QByteArray("");
    QTest::newRow("array at top") << ServerPaths::PathUsrDeviceContactSet << user << QByteArray(R"([{"sn":"B1"}])");
    QTest::newRow("devices not an array")
        << ServerPaths::PathUsrDeviceContactSet << user << QByteArray(R"({"devices":{"sn":"B1","contact":true}})");
    // Well-formed JSON, but "users" belongs to the opposite path; this one expects "devices".
    QTest::newRow("wrong key") << ServerPaths::PathUsrDeviceContactSet << user << QByteArray(R"({"users":[]})");
    // One bad element refuses the whole update, also the good element before it.
    QTest::newRow("contact as text") << ServerPaths::PathUsrDeviceContactSet << user
                                     << QByteArray(
                                            R"({"devices":[{"sn":"B1","contact":true},{"sn":"B2","contact":"true"}]})");
    QTest::newRow("sn as number") << ServerPaths::PathUsrDeviceContactSet << user
                                  << QByteArray(R"({"devices":[{"sn":"B1","contact":true},{"sn":7,"contact":true}]})");
    QTest::newRow("missing contact") << ServerPaths::PathDeviceUsrContactSet << box
                                     << QByteArray(R"({"users":[{"user":"alice","contact":true},{"user":"bob"}]})");
    // The + operators bind tighter than <<, so the three pieces become one body before they enter
    // the row. Its brackets balance: one array holding 5000 nested ones, which tests depth rather
    // than broken syntax.
    QTest::newRow("deeply nested") << ServerPaths::PathDeviceUsrContactSet << box
                                   << QByteArray(R"({"users":[)") + QByteArray(5000, '[') + QByteArray(5000, ']') +
                                          "]}";
    QTest::newRow("truncated") << ServerPaths::PathDeviceUsrContactSet << box
                               << QByteArray(R"({"users":[{"user":"alice","con)");
    // The body is fine and only the item that names the user is absent. That counts as a malformed
    // request, code 100, not as an unknown user, code 3.
    QTest::newRow("no user item") << ServerPaths::PathUsrDeviceContactSet << Items{}
                                  << QByteArray(R"({"devices":[{"sn":"B1","contact":true}]})");
}

void TestMgmtAdmin::associationUpdatesRefused() {
    QFETCH(QString, path);
    QFETCH(Items, items);
    QFETCH(QByteArray, body);
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1"));
    QVERIFY(m_server->AddUser(m_admin, "bob", "bobpass12"));
    QVERIFY(m_server->AddBox(m_admin, "B1"));
    QVERIFY(m_server->AddBox(m_admin, "B2"));

    // Always a POST, also for the empty body, which in this test is a case of its own.
    const HttpReply reply = m_server->Post(path, Items{{"token", m_admin}} + items, body);
    QVERIFY2(reply.HasEnvelope(), reply.body.constData());
    QVERIFY(!reply.Succeeded());
    QCOMPARE(reply.Code(), 100);

    const HttpReply users = m_server->Get(ServerPaths::PathDeviceUsrContactList, {{"token", m_admin}, {"sn", "B1"}});
    // Both paths write the same association, so reading it from the box's side covers rows sent to
    // either. If elements were applied one by one, alice would show true after "contact as text".
    QCOMPARE(Contacts(users.json.value("users").toArray(), "user"),
             (QMap<QString, bool>{{"alice", false}, {"bob", false}}));
}

// Works with three servers of its own: one seeded from nothing, one restarted on the first one's
// database, and one given a broken file.
void TestMgmtAdmin::seedFileAddsDemoData() {
    MgmtServerProcess server;
    const QString seedPath = server.TempPath("seed.json");
    QFile seed(seedPath);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(R"({
        "devices": [{"sn": "TB1001", "alias": "泵房", "remark": "demo", "serverIP": "10.8.0.1"}, {"sn": "TB1002"}],
        "users": [{"user": "demo", "password": "demo1234", "remark": "演示", "permission": 7, "devices": ["TB1001"]}]
    })");
    // Closing writes out the buffered text; the server is another process and must find the whole
    // file when it starts.
    seed.close();
    QVERIFY(server.Start({"--seed", seedPath}));
    // The seed file holds the password as plain text, whereas adding a user over HTTP takes the
    // hash from Md5Upper().
    const QByteArray demo = server.Login("demo", "demo1234");
    QVERIFY(!demo.isEmpty());
    const QJsonArray boxes = server.Get(ServerPaths::PathDeviceList, {{"token", demo}}).json.value("devices").toArray();
    // Only the boxes named in the user's own "devices" are associated; TB1002 exists but stays out
    // of this list.
    QCOMPARE(Names(boxes, "sn"), QStringList({"TB1001"}));
    QCOMPARE(boxes.first().toObject().value("alias").toString(), QString("泵房"));
    QCOMPARE(boxes.first().toObject().value("serverIP").toString(), QString("10.8.0.1"));
    const QByteArray admin = server.AdminToken();
    const HttpReply info = server.Get(ServerPaths::PathUsrInfo, {{"token", admin}, {"user", "demo"}});
    QCOMPARE(info.json.value("permission").toInt(), 7);
    QCOMPARE(info.json.value("remark").toString(), QString("演示"));
    QCOMPARE(Names(server.Get(ServerPaths::PathDeviceList, {{"token", admin}}).json.value("devices").toArray(), "sn"),
             QStringList({"TB1001", "TB1002"}));
    // The first server must have ended before the next one opens the same database.
    QCOMPARE(server.Stop(), 0);

    // Applied again at the next start, it adds nothing twice and keeps changes made since.
    MgmtServerProcess again;
    QVERIFY(again.Start({"--seed", seedPath}, QByteArray(), server.DbPath()));
    const QByteArray admin2 = again.AdminToken();
    // Still 1 user and 2 boxes; a seed applied blindly a second time would give 2 and 4, or fail.
    QCOMPARE(again.Get(ServerPaths::PathUsrList, {{"token", admin2}}).json.value("userlist").toArray().size(), 1);
    QCOMPARE(again.Get(ServerPaths::PathDeviceList, {{"token", admin2}}).json.value("devices").toArray().size(), 2);

    // A broken seed file stops the start with a message.
    QVERIFY(seed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // This user has no password, which is enough to make the whole file unusable.
    seed.write(R"({"users": [{"user": "x"}]})");
    seed.close();
    MgmtServerProcess broken;
    QVERIFY(!broken.Start({"--seed", seedPath}));
    // Exit code 1 tells a refused start from the 0 of an ordinary stop.
    QCOMPARE(broken.Stop(), 1);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMgmtAdmin)
#include "tst_mgmt_admin.moc"
