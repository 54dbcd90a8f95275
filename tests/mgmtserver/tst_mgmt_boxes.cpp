// Boxes on the management server: access bits, edits, box reports, states 0-3 and the networking switch.

#include <QJsonArray>
#include <QtTest>

#include "MgmtServerProcess.h"

namespace {

// Hash sent by Switch() when a test names none. The fixture server runs without
// --default-box-password, so this is expected to open a box until that box reports a password of
// its own.
const QByteArray kDefaultBoxHash = MgmtServerProcess::Md5Upper("864209753");

// Returns the first entry whose sn matches, or an empty object. A reply without a "devices" array
// gives the same empty object, so callers test presence with isEmpty(), and reading a field of a
// missing box yields that field's fallback value.
QJsonObject BoxIn(const HttpReply& list, const QString& sn) {
    for (const QJsonValue& item : list.json.value("devices").toArray()) {
        if (item.toObject().value("sn").toString() == sn) return item.toObject();
    }
    return QJsonObject();
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and around each data row, so every
// row starts with a new server holding no boxes and no users but the administrator. Two tests also
// start local servers of their own because they need other options.
class TestMgmtBoxes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void accessBitsGateBoxChanges_data();
    void accessBitsGateBoxChanges();
    void addDeviceConflicts();
    void editDevice_data();
    void editDevice();
    void removeDevice();
    void statesAndNetworking();
    void networkingEnds_data();
    void networkingEnds();
    void boxPasswordComesFromItsReport();
    void boxTimesOutWhenReportsStop();
    void boxReports_data();
    void boxReports();

private:
    // State of the box as the owner of the token sees it, or -1 when the box is not in that user's
    // list. The same box can give 3 for one user and 2 for another at the same moment.
    int StateFor(const QByteArray& token, const QString& sn);
    // Asks the fixture server to turn networking of a box on or off. Tests with a local server
    // have to spell the request out, since this one goes to m_server.
    HttpReply Switch(const QByteArray& token, const QByteArray& sn, bool on, const QByteArray& hash = kDefaultBoxHash);

    // Owned by the fixture: created in init() and deleted in cleanup().
    MgmtServerProcess* m_server = nullptr;
    // Token from the administrator's sign-in in init(), valid only for the m_server of the current
    // row.
    QByteArray m_admin;
};

void TestMgmtBoxes::init() {
    m_server = new MgmtServerProcess;
    QVERIFY(m_server->Start({"--vpn-server", "10.9.8.7:1194", "--box-timeout", "600"}));
    m_admin = m_server->AdminToken();
    QVERIFY(!m_admin.isEmpty());
}

// A failed QVERIFY or QCOMPARE returns from the test function at once, so the server is released
// here and not at the end of each test.
void TestMgmtBoxes::cleanup() {
    delete m_server;
    m_server = nullptr;
}

int TestMgmtBoxes::StateFor(const QByteArray& token, const QString& sn) {
    const HttpReply list = m_server->Get(ServerPaths::PathDeviceList, {{"token", token}});
    const QJsonObject box = BoxIn(list, sn);
    // Both fallbacks are -1, which is no valid state, so a missing box or a missing "state" item
    // cannot pass for the offline state 0.
    return box.isEmpty() ? -1 : box.value("state").toInt(-1);
}

HttpReply TestMgmtBoxes::Switch(const QByteArray& token, const QByteArray& sn, bool on, const QByteArray& hash) {
    // The switch is a GET whose "vpn" item is the text true or false, and the box password travels
    // as a hash.
    return m_server->Get(ServerPaths::PathDeviceVpn,
                         {{"token", token}, {"sn", sn}, {"password", hash}, {"vpn", on ? "true" : "false"}});
}

// The bits add up: 1 allows adding, 2 deleting and 4 editing, so 7 allows all three. The
// single-bit rows show that no bit grants another's right.
void TestMgmtBoxes::accessBitsGateBoxChanges_data() {
    QTest::addColumn<int>("bits");
    QTest::newRow("none") << 0;
    QTest::newRow("add") << 1;
    QTest::newRow("delete") << 2;
    QTest::newRow("edit") << 4;
    QTest::newRow("all") << 7;
}

// Each request is expected to give 0 when its bit is set and 2 otherwise. With bits 4, for
// example, adding NEW1 gives 2, editing MINE gives 0, both removals give 2, and the list ends with
// MINE renamed and OTHERS untouched.
void TestMgmtBoxes::accessBitsGateBoxChanges() {
    QFETCH(int, bits);
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1", bits));
    // Both boxes are added by the administrator, so Alice reaches MINE only through the
    // association made below and has no tie to OTHERS.
    QVERIFY(m_server->AddBox(m_admin, "MINE"));
    QVERIFY(m_server->AddBox(m_admin, "OTHERS"));
    QVERIFY(m_server->Associate(m_admin, "alice", {"MINE"}));
    const QByteArray alice = m_server->Login("alice", "alicepass1");

    const int add = m_server
                        ->Get(ServerPaths::PathAddDevice, {{"token", alice},
                                                           {"sn", "NEW1"},
                                                           {"alias", "n"},
                                                           {"password", MgmtServerProcess::Md5Upper("")},
                                                           {"remark", ""}})
                        .Code();
    QCOMPARE(add, (bits & 1) ? 0 : 2);
    // Returns just the reply code. The address is a well-formed one, so a refusal comes from the
    // rights and not from the values.
    auto edit = [&](const QByteArray& sn) {
        return m_server
            ->Get(ServerPaths::PathSetDevice,
                  {{"token", alice}, {"sn", sn}, {"alias", "renamed"}, {"remark", "r"}, {"serverIP", "10.1.1.1"}})
            .Code();
    };
    // Editing has to come before removing: with bits 7 the removal below deletes MINE, and a later
    // edit could not return 0.
    QCOMPARE(edit("MINE"), (bits & 4) ? 0 : 2);
    QCOMPARE(edit("OTHERS"), 2);  // not associated: never, whatever the bits
    auto remove = [&](const QByteArray& sn) {
        return m_server->Get(ServerPaths::PathRemoveDevice, {{"token", alice}, {"sn", sn}}).Code();
    };
    QCOMPARE(remove("OTHERS"), 2);
    QCOMPARE(remove("MINE"), (bits & 2) ? 0 : 2);

    // The administrator's list shows exactly what happened.
    const HttpReply all = m_server->Get(ServerPaths::PathDeviceList, {{"token", m_admin}});
    // NEW1 must be absent exactly when the add bit is missing, and MINE absent exactly when the
    // delete bit is present. This catches a request that reports a refusal but still takes effect,
    // or the reverse.
    QCOMPARE(BoxIn(all, "NEW1").isEmpty(), !(bits & 1));
    QCOMPARE(BoxIn(all, "MINE").isEmpty(), bool(bits & 2));
    // The alias is read only while MINE still exists, because a removed box would give an empty
    // string. "box" is the alias AddBox() uses when the caller passes none. With bits 7 the edit
    // therefore shows in its reply code alone.
    if (!(bits & 2)) QCOMPARE(BoxIn(all, "MINE").value("alias").toString(), QString((bits & 4) ? "renamed" : "box"));
    QCOMPARE(BoxIn(all, "OTHERS").value("alias").toString(), QString("box"));
}

// Adding a known serial number has two outcomes: 3 when the caller can already reach the box, and
// 4 when it exists but is not his. Both users get only the add bit, which is all these requests
// need.
void TestMgmtBoxes::addDeviceConflicts() {
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1", 1));
    QVERIFY(m_server->AddUser(m_admin, "bob", "bobpass12", 1));
    const QByteArray alice = m_server->Login("alice", "alicepass1");
    const QByteArray bob = m_server->Login("bob", "bobpass12");
    auto add = [&](const QByteArray& token, const QByteArray& sn) {
        return m_server
            ->Get(ServerPaths::PathAddDevice, {{"token", token},
                                               {"sn", sn},
                                               {"alias", "设备" + sn},
                                               {"password", MgmtServerProcess::Md5Upper("")},
                                               {"remark", "备注"}})
            .Code();
    };
    // A box a user adds is his: it shows in his list with its fields.
    QCOMPARE(add(alice, "A100"), 0);
    const HttpReply list = m_server->Get(ServerPaths::PathDeviceList, {{"token", alice}});
    QCOMPARE(list.Code(), 0);
    const QJsonObject box = BoxIn(list, "A100");
    QCOMPARE(box.value("alias").toString(), QString("设备A100"));
    QCOMPARE(box.value("remark").toString(), QString("备注"));
    QCOMPARE(box.value("serverIP").toString(), QString("10.9.8.7"));
    // The fallback is the opposite of the expected value here and below, so an item missing from
    // the reply fails the test instead of passing as false.
    QCOMPARE(box.value("online").toBool(true), false);
    QCOMPARE(box.value("vpn").toBool(true), false);
    // A box that has not reported must list an empty ip. The fallback "x" tells an empty string
    // from a missing item.
    QCOMPARE(box.value("ip").toString("x"), QString());
    QCOMPARE(box.value("state").toInt(-1), 0);

    QCOMPARE(add(alice, "A100"), 3);    // again, by its owner
    QCOMPARE(add(m_admin, "A100"), 3);  // the administrator reaches every box
    QCOMPARE(add(bob, "A100"), 4);      // someone else's
    // The refused add must not have associated Bob with the box as a side effect.
    QVERIFY(BoxIn(m_server->Get(ServerPaths::PathDeviceList, {{"token", bob}}), "A100").isEmpty());
    // A box added by the administrator is not open to every user, so Bob gets the same 4 as for
    // Alice's box.
    QCOMPARE(add(m_admin, "X9"), 0);
    QCOMPARE(add(bob, "X9"), 4);
}

// Accepted addresses are four-part numeric ones. Host names, short forms, out-of-range octets, an
// empty value and trailing text all give 4, and "listed" then stays at the address the fixture
// server was started with.
void TestMgmtBoxes::editDevice_data() {
    QTest::addColumn<QByteArray>("serverIp");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("listed");
    QTest::newRow("other address") << QByteArray("10.1.2.3") << 0 << "10.1.2.3";
    QTest::newRow("the default") << QByteArray("10.9.8.7") << 0 << "10.9.8.7";
    QTest::newRow("octet above 255") << QByteArray("10.1.2.256") << 4 << "10.9.8.7";
    QTest::newRow("three octets") << QByteArray("10.1.2") << 4 << "10.9.8.7";
    QTest::newRow("empty") << QByteArray("") << 4 << "10.9.8.7";
    QTest::newRow("host name") << QByteArray("vpn.example.com") << 4 << "10.9.8.7";
    QTest::newRow("trailing text") << QByteArray("10.1.2.3; rm") << 4 << "10.9.8.7";
}

// A refused edit must change nothing. In the row "three octets" the alias and remark sent are
// fine, yet the reply is 4, the alias remains "old" and the address remains 10.9.8.7.
void TestMgmtBoxes::editDevice() {
    QFETCH(QByteArray, serverIp);
    QFETCH(int, code);
    QFETCH(QString, listed);
    QVERIFY(m_server->AddBox(m_admin, "B1", "old"));
    const HttpReply reply = m_server->Get(
        ServerPaths::PathSetDevice,
        {{"token", m_admin}, {"sn", "B1"}, {"alias", "new name"}, {"remark", "new remark"}, {"serverIP", serverIp}});
    QCOMPARE(reply.Code(), code);
    QCOMPARE(reply.Succeeded(), code == 0);
    const QJsonObject box = BoxIn(m_server->Get(ServerPaths::PathDeviceList, {{"token", m_admin}}), "B1");
    QCOMPARE(box.value("serverIP").toString(), listed);
    QCOMPARE(box.value("alias").toString(), QString(code == 0 ? "new name" : "old"));
    // The address is valid here, so the unknown serial number is the only thing left to refuse,
    // and it has its own code 3.
    QCOMPARE(m_server
                 ->Get(ServerPaths::PathSetDevice,
                       {{"token", m_admin}, {"sn", "NOPE"}, {"alias", "x"}, {"remark", ""}, {"serverIP", "1.2.3.4"}})
                 .Code(),
             3);
}

void TestMgmtBoxes::removeDevice() {
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1"));
    QVERIFY(m_server->AddBox(m_admin, "B1"));
    QVERIFY(m_server->Associate(m_admin, "alice", {"B1"}));
    QCOMPARE(m_server->Get(ServerPaths::PathRemoveDevice, {{"token", m_admin}, {"sn", "B1"}}).Code(), 0);
    // The second removal finds no box and gives 3, which confirms that the first one took effect.
    QCOMPARE(m_server->Get(ServerPaths::PathRemoveDevice, {{"token", m_admin}, {"sn", "B1"}}).Code(), 3);
    QVERIFY(m_server->Get(ServerPaths::PathDeviceList, {{"token", m_admin}}).json.value("devices").toArray().isEmpty());
    // Added again, it comes without the old associations.
    QVERIFY(m_server->AddBox(m_admin, "B1"));
    const HttpReply users = m_server->Get(ServerPaths::PathDeviceUsrContactList, {{"token", m_admin}, {"sn", "B1"}});
    // The contact list names users whether or not they are associated, and leaves out the
    // administrator: Alice is the single entry, with contact false. Had her association outlived
    // the removal, it would be true.
    QCOMPARE(users.json.value("users").toArray().size(), 1);
    QCOMPARE(users.json.value("users").toArray().first().toObject().value("contact").toBool(true), false);
}

// One box is followed through a full cycle, and each step relies on the state left by the one
// before: offline, online, held by Alice, free, held by Bob, free. Alice and Bob are associated
// with B1, while Carol is not and serves for the refusals.
void TestMgmtBoxes::statesAndNetworking() {
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1"));
    QVERIFY(m_server->AddUser(m_admin, "bob", "bobpass12"));
    QVERIFY(m_server->AddUser(m_admin, "carol", "carolpass1"));
    QVERIFY(m_server->AddBox(m_admin, "B1"));
    QVERIFY(m_server->Associate(m_admin, "alice", {"B1"}));
    QVERIFY(m_server->Associate(m_admin, "bob", {"B1"}));
    const QByteArray alice = m_server->Login("alice", "alicepass1");
    const QByteArray bob = m_server->Login("bob", "bobpass12");
    const QByteArray carol = m_server->Login("carol", "carolpass1");

    // Offline: shown as 0, and cannot be networked.
    QCOMPARE(StateFor(alice, "B1"), 0);
    // Being offline has its own code, 5. The right password is sent, so nothing else stands in the
    // way.
    QCOMPARE(Switch(alice, "B1", true).Code(), 5);
    QCOMPARE(Switch(alice, "NOPE", true).Code(), 3);
    // B1 is offline for Carol too, so getting 2 and not 5 shows that the missing association is
    // reported first.
    QCOMPARE(Switch(carol, "B1", true).Code(), 2);  // not associated

    // Online after its report.
    QCOMPARE(m_server->Report("B1", {{"ip", "10.8.0.5"}}).Code(), 0);
    const QJsonObject online = BoxIn(m_server->Get(ServerPaths::PathDeviceList, {{"token", alice}}), "B1");
    QCOMPARE(online.value("state").toInt(), 1);
    QCOMPARE(online.value("online").toBool(), true);
    QCOMPARE(online.value("vpn").toBool(true), false);
    QCOMPARE(online.value("ip").toString(), QString("10.8.0.5"));

    // Networked by Alice: 3 for her, 2 for everyone else.
    QCOMPARE(Switch(alice, "B1", true, MgmtServerProcess::Md5Upper("")).Code(), 2);  // wrong box password
    const HttpReply on = Switch(alice, "B1", true);
    QVERIFY(on.Succeeded());
    QCOMPARE(on.Code(), 0);
    // The reply carries the address and the port as separate items, taken from the single
    // --vpn-server value of init().
    QCOMPARE(on.json.value("serverIP").toString(), QString("10.9.8.7"));
    QCOMPARE(on.json.value("serverPort").toInt(), 1194);
    QCOMPARE(Switch(alice, "B1", true).Code(), 0);  // again: still hers
    QCOMPARE(StateFor(alice, "B1"), 3);
    QCOMPARE(StateFor(bob, "B1"), 2);
    // State 3 depends on who networked the box and not on rights, so the administrator sees 2 like
    // Bob.
    QCOMPARE(StateFor(m_admin, "B1"), 2);
    QVERIFY(BoxIn(m_server->Get(ServerPaths::PathDeviceList, {{"token", bob}}), "B1").value("vpn").toBool());

    // The status request asks for the box password as well as a token. Its "bind" item names the
    // user who currently holds the box.
    const HttpReply status =
        m_server->Get(ServerPaths::PathDeviceStatus, {{"token", alice}, {"sn", "B1"}, {"password", kDefaultBoxHash}});
    QCOMPARE(status.Code(), 0);
    QCOMPARE(status.json.value("ip").toString(), QString("10.8.0.5"));
    QCOMPARE(status.json.value("serverIP").toString(), QString("10.9.8.7"));
    QCOMPARE(status.json.value("serverPort").toInt(), 1194);
    QCOMPARE(status.json.value("vpn").toBool(), true);
    QCOMPARE(status.json.value("bind").toString(), QString("alice"));
    // Bob is associated but sends a wrong hash. Carol, next, sends the right hash without being
    // associated. Both get 2, so each condition is needed by itself.
    QCOMPARE(m_server->Get(ServerPaths::PathDeviceStatus, {{"token", bob}, {"sn", "B1"}, {"password", "00"}}).Code(),
             2);
    QCOMPARE(
        m_server->Get(ServerPaths::PathDeviceStatus, {{"token", carol}, {"sn", "B1"}, {"password", kDefaultBoxHash}})
            .Code(),
        2);
    QCOMPARE(
        m_server->Get(ServerPaths::PathDeviceStatus, {{"token", bob}, {"sn", "NOPE"}, {"password", kDefaultBoxHash}})
            .Code(),
        3);

    // Bob can neither take it nor switch it off.
    QCOMPARE(Switch(bob, "B1", true).Code(), 4);
    QCOMPARE(Switch(bob, "B1", false).Code(), 4);
    QCOMPARE(StateFor(alice, "B1"), 3);

    // Alice ends it; then Bob may network it.
    const HttpReply off = Switch(alice, "B1", false);
    QCOMPARE(off.Code(), 0);
    // Switching off still returns both address items, though there is nothing left to connect to.
    QVERIFY(off.json.contains("serverIP") && off.json.contains("serverPort"));
    QCOMPARE(StateFor(alice, "B1"), 1);
    QCOMPARE(StateFor(bob, "B1"), 1);
    QCOMPARE(Switch(bob, "B1", true).Code(), 0);
    QCOMPARE(StateFor(bob, "B1"), 3);
    QCOMPARE(StateFor(alice, "B1"), 2);
    // The administrator may end another user's networking.
    QCOMPARE(Switch(m_admin, "B1", false).Code(), 0);
    QCOMPARE(StateFor(bob, "B1"), 1);
}

// Each row names one event that must release the box without Alice switching it off. The text
// selects the branch in networkingEnds().
void TestMgmtBoxes::networkingEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("box reports offline") << "offline";
    QTest::newRow("user signs out") << "logout";
    QTest::newRow("association removed") << "unassociate";
    QTest::newRow("user removed") << "remove user";
    QTest::newRow("box removed") << "remove box";
}

// Alice networks the box, the event happens, and the result is read through Bob's list, because in
// some rows Alice is signed out, removed or no longer associated. In the row "user signs out", Bob
// goes from 2 to 1 and can then take the box himself.
void TestMgmtBoxes::networkingEnds() {
    QFETCH(QString, how);
    QVERIFY(m_server->AddUser(m_admin, "alice", "alicepass1"));
    QVERIFY(m_server->AddUser(m_admin, "bob", "bobpass12"));
    QVERIFY(m_server->AddBox(m_admin, "B1"));
    QVERIFY(m_server->Associate(m_admin, "alice", {"B1"}));
    QVERIFY(m_server->Associate(m_admin, "bob", {"B1"}));
    const QByteArray alice = m_server->Login("alice", "alicepass1");
    const QByteArray bob = m_server->Login("bob", "bobpass12");
    QCOMPARE(m_server->Report("B1").Code(), 0);
    QCOMPARE(Switch(alice, "B1", true).Code(), 0);
    // Confirms that the box is really held before the event, without which a later state of 1
    // would prove nothing.
    QCOMPARE(StateFor(bob, "B1"), 2);

    int expected = 1;  // online and free again
    if (how == "offline") {
        QCOMPARE(m_server->Report("B1", {{"online", "false"}}).Code(), 0);
        // An offline report ends the networking and the online state together, so Bob sees 0 and
        // not 1.
        expected = 0;
    } else if (how == "logout") {
        QCOMPARE(m_server->Get(ServerPaths::PathLogout, {{"token", alice}}).Code(), 0);
    } else if (how == "unassociate") {
        // Only Alice is named in the list sent, and Bob must keep his association, or his state
        // below would be -1.
        QCOMPARE(m_server
                     ->Post(ServerPaths::PathDeviceUsrContactSet, {{"token", m_admin}, {"sn", "B1"}},
                            R"({"users":[{"user":"alice","contact":false}]})")
                     .Code(),
                 0);
    } else if (how == "remove user") {
        QCOMPARE(m_server->Get(ServerPaths::PathUsrRemove, {{"token", m_admin}, {"user", "alice"}}).Code(), 0);
    } else if (how == "remove box") {
        QCOMPARE(m_server->Get(ServerPaths::PathRemoveDevice, {{"token", m_admin}, {"sn", "B1"}}).Code(), 0);
        // The box is added and associated again so that Bob has something to look at. No new
        // report is sent, yet state 1 is expected: the earlier report still counts for the new
        // entry, while the networking does not.
        QVERIFY(m_server->AddBox(m_admin, "B1"));
        QVERIFY(m_server->Associate(m_admin, "bob", {"B1"}));
    }
    QCOMPARE(StateFor(bob, "B1"), expected);
    QCOMPARE(BoxIn(m_server->Get(ServerPaths::PathDeviceList, {{"token", bob}}), "B1").value("vpn").toBool(true),
             false);
    // Skipped for the offline row, where switching on would give 5.
    if (expected == 1) QCOMPARE(Switch(bob, "B1", true).Code(), 0);
}

// The password that opens a box is the one it last reported, and the server's default stands in
// when it reported none.
void TestMgmtBoxes::boxPasswordComesFromItsReport() {
    QVERIFY(m_server->AddBox(m_admin, "B1"));
    const QByteArray own = MgmtServerProcess::Md5Upper("box-secret");
    // The hash is reported in lower case and used in upper case further down, so letter case must
    // not matter.
    QCOMPARE(m_server->Report("B1", {{"password", own.toLower()}}).Code(), 0);
    QCOMPARE(Switch(m_admin, "B1", true).Code(), 2);  // the default no longer opens it
    QCOMPARE(
        m_server->Get(ServerPaths::PathDeviceStatus, {{"token", m_admin}, {"sn", "B1"}, {"password", kDefaultBoxHash}})
            .Code(),
        2);
    QCOMPARE(Switch(m_admin, "B1", true, own).Code(), 0);
    QCOMPARE(m_server->Get(ServerPaths::PathDeviceStatus, {{"token", m_admin}, {"sn", "B1"}, {"password", own}}).Code(),
             0);

    // A server started with another default box password uses it for boxes that report none.
    MgmtServerProcess other;
    QVERIFY(other.Start({"--default-box-password", "other-default"}));
    const QByteArray admin = other.AdminToken();
    QVERIFY(other.AddBox(admin, "B2"));
    // The report carries no password, which leaves the default in force. It is needed all the
    // same, since an offline box would answer 5 whatever the password.
    QCOMPARE(other.Report("B2").Code(), 0);
    // The usual default hash must be refused here, which shows that the option replaces the
    // default instead of adding a second one.
    QCOMPARE(other
                 .Get(ServerPaths::PathDeviceVpn,
                      {{"token", admin}, {"sn", "B2"}, {"password", kDefaultBoxHash}, {"vpn", "true"}})
                 .Code(),
             2);
    QCOMPARE(other
                 .Get(ServerPaths::PathDeviceVpn, {{"token", admin},
                                                   {"sn", "B2"},
                                                   {"password", MgmtServerProcess::Md5Upper("other-default")},
                                                   {"vpn", "true"}})
                 .Code(),
             0);
}

void TestMgmtBoxes::boxTimesOutWhenReportsStop() {
    MgmtServerProcess server;
    // The fixture's timeout of 600 would never run out within a test, so a server with a timeout
    // of 1 is started here.
    QVERIFY(server.Start({"--box-timeout", "1"}));
    const QByteArray admin = server.AdminToken();
    // Reported before it is added: it shows online as soon as it is added.
    const HttpReply report = server.Report("B1");
    // A report from an unknown box is accepted with code 0. The "registered" item is what tells
    // the box whether it has been added.
    QCOMPARE(report.Code(), 0);
    QCOMPARE(report.json.value("registered").toBool(true), false);
    QCOMPARE(report.json.value("interval").toInt(), 1);
    QVERIFY(server.AddBox(admin, "B1"));
    // Besides checking that the flag has turned true, this report renews the online time just
    // before the state checks.
    QCOMPARE(server.Report("B1").json.value("registered").toBool(), true);
    auto state = [&] {
        return BoxIn(server.Get(ServerPaths::PathDeviceList, {{"token", admin}}), "B1").value("state").toInt(-1);
    };
    QCOMPARE(state(), 1);
    QCOMPARE(server
                 .Get(ServerPaths::PathDeviceVpn,
                      {{"token", admin}, {"sn", "B1"}, {"password", kDefaultBoxHash}, {"vpn", "true"}})
                 .Code(),
             0);
    QCOMPARE(state(), 3);
    // Asks again until the state is 0 or 30 seconds have passed. Reading the list sends no report,
    // so the polling itself does not keep the box online.
    QTRY_COMPARE_WITH_TIMEOUT(state(), 0, 30000);
    // Reporting again brings it back, without the old networking.
    QCOMPARE(server.Report("B1").Code(), 0);
    // State 1 and not 3: the timeout released the box, so the administrator would have to switch
    // it on again.
    QCOMPARE(state(), 1);
}

// Items that are missing or malformed give 100, and a missing or wrong key gives 2. The key is
// demanded only from a server started with --box-key.
void TestMgmtBoxes::boxReports_data() {
    QTest::addColumn<QStringList>("serverArgs");
    QTest::addColumn<Items>("items");
    QTest::addColumn<int>("code");
    const QStringList none;
    const QStringList keyed{"--box-key", "k3y"};
    QTest::newRow("plain") << none << Items{{"sn", "B1"}} << 0;
    QTest::newRow("all items")
        << none << Items{{"sn", "B1"}, {"online", "true"}, {"password", kDefaultBoxHash}, {"ip", "10.8.0.9"}} << 0;
    QTest::newRow("no sn") << none << Items{{"online", "true"}} << 100;
    QTest::newRow("sn with blank") << none << Items{{"sn", "B 1"}} << 100;
    QTest::newRow("sn with quote") << none << Items{{"sn", "B1'--"}} << 100;
    QTest::newRow("online yes") << none << Items{{"sn", "B1"}, {"online", "yes"}} << 100;
    // The password item must be a hash, so the clear text whose hash is accepted in the row "all
    // items" is refused.
    QTest::newRow("clear password") << none << Items{{"sn", "B1"}, {"password", "864209753"}} << 100;
    QTest::newRow("bad ip") << none << Items{{"sn", "B1"}, {"ip", "10.8.0"}} << 100;
    QTest::newRow("key missing") << keyed << Items{{"sn", "B1"}} << 2;
    // "k3" is the beginning of the right key, so a partial match must not be enough.
    QTest::newRow("key wrong") << keyed << Items{{"sn", "B1"}, {"key", "k3"}} << 2;
    QTest::newRow("key right") << keyed << Items{{"sn", "B1"}, {"key", "k3y"}} << 0;
}

void TestMgmtBoxes::boxReports() {
    QFETCH(QStringList, serverArgs);
    QFETCH(Items, items);
    QFETCH(int, code);
    MgmtServerProcess server;
    QVERIFY(server.Start(serverArgs));
    const QByteArray admin = server.AdminToken();
    // B1 is added first, so the list can show whether the report had any effect on it.
    QVERIFY(server.AddBox(admin, "B1"));

    // Sent with Get() and not with Report(), so the items go out exactly as the row gives them,
    // including the row that has no sn.
    const HttpReply reply = server.Get(ServerPaths::PathBoxReport, items);
    // A refused report must still come in the common reply form; on failure the test prints the
    // raw body.
    QVERIFY2(reply.HasEnvelope(), reply.body.constData());
    QCOMPARE(reply.Code(), code);
    QCOMPARE(reply.Succeeded(), code == 0);
    const QJsonObject box = BoxIn(server.Get(ServerPaths::PathDeviceList, {{"token", admin}}), "B1");
    // A refused report leaves the box offline. In the row "bad ip" the serial number is right, but
    // the reply is 100 and B1 does not come online.
    QCOMPARE(box.value("online").toBool(), code == 0);
}

// The tests need an event loop but no GUI. The include below is required because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestMgmtBoxes)
#include "tst_mgmt_boxes.moc"
