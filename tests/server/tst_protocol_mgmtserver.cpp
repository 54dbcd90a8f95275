// The protocol against the real management server on loopback: what it sends is understood, and what comes
// back parses into the records and texts the pages show. Each case has a server of its own and makes what it
// needs, so any one runs alone (tst_protocol_mgmtserver caseName).

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "MgmtServerProcess.h"
#include "ProtocolCalls.h"
#include "server/ReplyTexts.h"
#include "server/ServerProtocol.h"

using ReplyTexts::ResultText;

namespace {

const QString kUsr = QString::fromUtf8("op&1=中 #+");  // delimiters and Chinese must survive the query
const QString kUsrPasswd = QStringLiteral("user-pass-1");
// init writes this text to the file the server is started with, and signIn expects it back
// unchanged in the sign-in result.
const QString kConfText = QStringLiteral("client\ndev tun\nproto udp\n");

}  // namespace

// Qt Test calls init before and cleanup after each test slot. The network manager and the protocol
// object live for the whole run, while the server, its address and both tokens belong to one case
// and are set again for the next.
class TestProtocolMgmtServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signIn();
    void usrAccounts();
    void boxesAndAssociations();
    void userNetworksABox();
    void signOutDropsTheToken();

private:
    // Callers take an empty return as a failed sign-in. The result is optional and needed only by
    // a case that looks at more than the token.
    QString SignIn(const QString& name, const QString& passwd, stLoginResult* result = nullptr);
    // The administrator signed in, the user added and, with a box, TB1001 added and associated with the user.
    void PrepareUsr(bool withBox);

    std::unique_ptr<MgmtServerProcess> m_server;
    QNetworkAccessManager m_manager;
    ServerProtocol m_protocol;
    QString m_address;
    QString m_adminToken;
    QString m_usrToken;
};

QString TestProtocolMgmtServer::SignIn(const QString& name, const QString& passwd, stLoginResult* out) {
    return SignInAt(m_protocol, m_manager, m_address, name, passwd, out);
}

// The order matters: the server object comes first because it supplies the temporary path, the
// configuration file must exist before Start names it, and the port is read only once the server
// has started.
void TestProtocolMgmtServer::init() {
    m_server = std::make_unique<MgmtServerProcess>();
    // Tokens of the previous case belong to a server that is gone, so they are emptied before the
    // new one starts.
    m_adminToken.clear();
    m_usrToken.clear();
    QFile conf(m_server->TempPath("client.ovpn"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(kConfText.toUtf8());
    // Closing flushes what QFile still buffers, so the complete text is on disk before the server
    // gets the file name.
    conf.close();
    QVERIFY2(m_server->Start({"--vpn-config", conf.fileName(), "--vpn-server", "10.9.0.1:1195"}),
             qPrintable(m_server->Log()));
    m_address = QStringLiteral("127.0.0.1:%1").arg(m_server->Port());
}

// Each case also requires the server to end with exit code 0. If the comparison fails, the
// function returns before the reset, and the next init replaces the old object by assignment.
void TestProtocolMgmtServer::cleanup() {
    QCOMPARE(m_server->Stop(), 0);
    m_server.reset();
}

// A failed QVERIFY returns only from this helper, not from the slot that called it. Callers
// therefore have to check currentTestFailed right after the call, or they would go on without a
// token, user or box.
void TestProtocolMgmtServer::PrepareUsr(bool withBox) {
    m_adminToken = SignIn("admin", MgmtServerProcess::kAdminPassword);
    QVERIFY(!m_adminToken.isEmpty());
    const QByteArray admin = m_adminToken.toUtf8();
    // Users and boxes are set up through the process object, not through m_protocol, so the calls
    // under test do not prepare their own ground.
    QVERIFY(m_server->AddUser(admin, kUsr.toUtf8(), kUsrPasswd.toUtf8()));
    if (!withBox) return;
    QVERIFY(m_server->AddBox(admin, "TB1001"));
    // The association needs both ends to exist, so it comes after the user and the box have been
    // added.
    QVERIFY(m_server->Associate(admin, kUsr.toUtf8(), {"TB1001"}));
}

void TestProtocolMgmtServer::signIn() {
    stLoginData data;
    data.strUsrName = "admin";
    // The first attempt fails on the password alone; the name, version and address stay the same
    // for the later attempt with this record.
    data.strUsrPasswd = "wrong";
    data.strVersion = kClientProtocolVersion;
    data.strServer = m_address;
    Reply refused = Wait(m_protocol.Login(&m_manager, data));
    stLoginResult result;
    QString text;
    // Starts as true so that the check for false below shows that the parser itself wrote the
    // flag.
    bool bDropLine = true;
    QVERIFY(!m_protocol.ParseLogin(refused.get(), result, text, bDropLine));
    // A wrong password is code 1 of the sign-in rule. In the heartbeat rule the same code means a
    // lost session, but here the flag must stay false.
    QCOMPARE(text, ResultText(ReplyTexts::kLoginRule, 1));
    QVERIFY(!bDropLine);

    m_adminToken = SignIn("admin", MgmtServerProcess::kAdminPassword, &result);
    QVERIFY(!m_adminToken.isEmpty());
    // Type 0 is the administrator; an added user reads back as type 1 in usrAccounts.
    QCOMPARE(result.nUsrType, 0);
    // The server was started with a full path, but only the file name without its directory is
    // expected in the reply.
    QCOMPARE(result.strConfName, QStringLiteral("client.ovpn"));
    QCOMPARE(result.strConfText, kConfText);

    // The password is right this time, yet the administrator already holds a token from the
    // sign-in above, so the server refuses with code 2.
    data.strUsrPasswd = MgmtServerProcess::kAdminPassword;
    Reply again = Wait(m_protocol.Login(&m_manager, data));
    QVERIFY(!m_protocol.ParseLogin(again.get(), result, text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kLoginRule, 2));
}

void TestProtocolMgmtServer::usrAccounts() {
    m_adminToken = SignIn("admin", MgmtServerProcess::kAdminPassword);
    QVERIFY(!m_adminToken.isEmpty());
    QString text;
    bool bDropLine = true;
    stUsrInfoData usr;
    usr.strUsrName = kUsr;
    usr.strUsrPasswd = kUsrPasswd;
    usr.strComment = QString::fromUtf8("夜班 & co");
    // Two flags are combined so that the list below must return the whole mask and not just one
    // bit.
    usr.nAccessFlags = AccessAddBox | AccessModifyBox;
    Reply added = Wait(m_protocol.RegisterUsr(&m_manager, m_address, m_adminToken, usr));
    QVERIFY(m_protocol.ParseRegisterUsr(added.get(), text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kUsrAddRule, 0));
    // The very same record is sent again, and the name already in use gives code 3.
    Reply twice = Wait(m_protocol.RegisterUsr(&m_manager, m_address, m_adminToken, usr));
    QVERIFY(!m_protocol.ParseRegisterUsr(twice.get(), text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kUsrAddRule, 3));

    Reply list = Wait(m_protocol.QueryAllUsrs(&m_manager, m_address, m_adminToken));
    QVector<stUsrInfoData> usrs;
    QVERIFY(m_protocol.ParseQueryAllUsrs(list.get(), usrs, text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kUsrListRule, 0));
    // The list can hold accounts besides the new one, so the entry is looked up by name and not by
    // position.
    auto found = std::find_if(usrs.begin(), usrs.end(), [](const stUsrInfoData& u) { return u.strUsrName == kUsr; });
    // This has to come before the reads through found, because the end iterator must not be
    // dereferenced.
    QVERIFY(found != usrs.end());
    QCOMPARE(found->strComment, usr.strComment);
    QCOMPARE(found->nAccessFlags, usr.nAccessFlags);
    QCOMPARE(found->nUsrType, 1);
    // The user was added but has not signed in, so it must be listed as offline.
    QCOMPARE(found->bOnline, false);

    usr.strComment = QStringLiteral("day shift");
    usr.nAccessFlags = AccessRemoveBox;
    // Despite its name, this call carries the access flags along with the comment; the query below
    // expects both to have changed.
    Reply modified = Wait(m_protocol.ModifyUsrComment(&m_manager, m_address, m_adminToken, usr));
    QVERIFY(m_protocol.ParseModifyUsrComment(modified.get(), text, bDropLine));
    Reply info = Wait(m_protocol.QuerySingleUsr(&m_manager, m_address, m_adminToken, kUsr));
    stUsrInfoData one;
    QVERIFY(m_protocol.ParseQuerySingleUsr(info.get(), one, text, bDropLine));
    QCOMPARE(one.strUsrName, kUsr);
    QCOMPARE(one.strComment, QStringLiteral("day shift"));
    // QCOMPARE wants the same type on both sides, hence the conversion of the enumerator to int.
    QCOMPARE(one.nAccessFlags, int(AccessRemoveBox));

    // An unknown name is a failure with code 3 when querying, unlike the removal below, where code
    // 3 still returns true.
    Reply missing = Wait(m_protocol.QuerySingleUsr(&m_manager, m_address, m_adminToken, "nobody"));
    QVERIFY(!m_protocol.ParseQuerySingleUsr(missing.get(), one, text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kUsrInfoRule, 3));

    // Removing a user twice: the second time counts as done.
    stUsrInfoData temp;
    temp.strUsrName = "temp";
    temp.strUsrPasswd = "temp-pass";
    Reply tempAdded = Wait(m_protocol.RegisterUsr(&m_manager, m_address, m_adminToken, temp));
    QVERIFY(m_protocol.ParseRegisterUsr(tempAdded.get(), text, bDropLine));
    Reply dropped = Wait(m_protocol.DropUsr(&m_manager, m_address, m_adminToken, "temp"));
    QVERIFY(m_protocol.ParseDropUsr(dropped.get(), text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kUsrRemoveRule, 0));
    Reply droppedAgain = Wait(m_protocol.DropUsr(&m_manager, m_address, m_adminToken, "temp"));
    QVERIFY(m_protocol.ParseDropUsr(droppedAgain.get(), text, bDropLine));
    // Both removals return true, so only the text tells code 0, removed now, from code 3, already
    // gone.
    QCOMPARE(text, ResultText(ReplyTexts::kUsrRemoveRule, 3));
    QVERIFY(!bDropLine);
}

void TestProtocolMgmtServer::boxesAndAssociations() {
    PrepareUsr(false);
    // PrepareUsr can fail without ending this slot, so the slot stops itself here.
    if (QTest::currentTestFailed()) return;
    QString text;
    bool bDropLine = true;
    stBoxData box;
    box.strSN = "TB1001";
    box.strName = QString::fromUtf8("泵房");
    box.strComment = "north";
    Reply added = Wait(m_protocol.AddDevice(&m_manager, m_address, m_adminToken, box));
    QVERIFY(m_protocol.ParseAddDevice(added.get(), text, bDropLine));
    Reply twice = Wait(m_protocol.AddDevice(&m_manager, m_address, m_adminToken, box));
    QVERIFY(!m_protocol.ParseAddDevice(twice.get(), text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kAddDeviceRule, 3));

    // The record is otherwise the one that was added, so code 4 can come only from the address.
    box.strServerIP = "not-an-address";
    Reply badIp = Wait(m_protocol.ModifyDevice(&m_manager, m_address, m_adminToken, box));
    QVERIFY(!m_protocol.ParseModifyDevice(badIp.get(), text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kSetDeviceRule, 4));

    Reply list = Wait(m_protocol.QueryBoxList(&m_manager, m_address, m_adminToken));
    QVector<stBoxData> boxes;
    QVERIFY(m_protocol.ParseQueryBoxList(list.get(), boxes, text, bDropLine));
    // The refused second add must not have left another entry.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].strSN, QStringLiteral("TB1001"));
    QCOMPARE(boxes[0].strName, QString::fromUtf8("泵房"));
    QCOMPARE(boxes[0].strComment, QStringLiteral("north"));
    // The box has sent no report yet, so it is offline with state 0; after a report
    // userNetworksABox sees true and 1.
    QCOMPARE(boxes[0].bOnline, false);
    QCOMPARE(boxes[0].nState, 0);

    // The association is switched on from the user's side here and switched off from the box's
    // side below, so both pairs of calls must work on the same relation.
    stBoxAssocData contact;
    contact.strSN = "TB1001";
    contact.bContact = true;
    Reply set = Wait(m_protocol.SetUsrDeviceAssocInfo(&m_manager, m_address, m_adminToken, kUsr, {contact}));
    QVERIFY(m_protocol.ParseSetUsrDeviceAssocInfo(set.get(), text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kUsrDeviceSetRule, 0));
    Reply usrBoxes = Wait(m_protocol.QueryUsrDeviceAssocInfo(&m_manager, m_address, m_adminToken, kUsr));
    QVector<stBoxAssocData> assoc;
    QVERIFY(m_protocol.ParseQueryUsrDeviceAssocInfo(usrBoxes.get(), assoc, text, bDropLine));
    QCOMPARE(assoc.size(), 1);
    QCOMPARE(assoc[0].strSN, QStringLiteral("TB1001"));
    QCOMPARE(assoc[0].bContact, true);

    // Only the name is filled in; bContact keeps its default, and the final query expects false
    // for this user.
    stUsrAssocData off;
    off.strUsrName = kUsr;
    Reply unset = Wait(m_protocol.SetDeviceAssocUsrInfo(&m_manager, m_address, m_adminToken, "TB1001", {off}));
    QVERIFY(m_protocol.ParseSetDeviceAssocUsrInfo(unset.get(), text, bDropLine));
    Reply boxUsrs = Wait(m_protocol.QueryDeviceAssocUsrInfo(&m_manager, m_address, m_adminToken, "TB1001"));
    QVector<stUsrAssocData> usrs;
    QVERIFY(m_protocol.ParseQueryDeviceAssocUsrInfo(boxUsrs.get(), usrs, text, bDropLine));
    auto found = std::find_if(usrs.begin(), usrs.end(), [](const stUsrAssocData& u) { return u.strUsrName == kUsr; });
    // The user stays in the box's list after the association ends. The list covers users with a
    // flag each, so absence from it is not the sign of being unassociated.
    QVERIFY(found != usrs.end());
    QCOMPARE(found->bContact, false);

    stBoxData ghost;
    ghost.strSN = "NOSUCHBOX";
    Reply removed = Wait(m_protocol.RemoveDevice(&m_manager, m_address, m_adminToken, ghost));
    QVERIFY(m_protocol.ParseRemoveDevice(removed.get(), text, bDropLine));  // already gone counts as done
    QCOMPARE(text, ResultText(ReplyTexts::kRemoveDeviceRule, 3));
}

void TestProtocolMgmtServer::userNetworksABox() {
    PrepareUsr(true);
    if (QTest::currentTestFailed()) return;
    // The report puts the box online and gives it the address that the list and the status query
    // return below. It must come before the networking switch, which fails for an offline box.
    QVERIFY(m_server->Report("TB1001", {{"ip", "10.8.0.6"}}).Succeeded());
    // From here on the user's token is sent, so the calls also show what an ordinary user
    // associated with the box may do.
    m_usrToken = SignIn(kUsr, kUsrPasswd);
    QVERIFY(!m_usrToken.isEmpty());
    QString text;
    bool bDropLine = true;

    stUsrInfoData self;
    self.strUsrName = kUsr;
    // The record carries the old password and the last argument the new one; the wrong old one
    // gives code 4.
    self.strUsrPasswd = "not the password";
    Reply badOld = Wait(m_protocol.ModifyUsrPasswd(&m_manager, m_address, m_usrToken, self, "new-pass-2"));
    QVERIFY(!m_protocol.ParseModifyUsrPasswd(badOld.get(), text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kUsrPasswdRule, 4));

    Reply list = Wait(m_protocol.QueryBoxList(&m_manager, m_address, m_usrToken));
    QVector<stBoxData> boxes;
    QVERIFY(m_protocol.ParseQueryBoxList(list.get(), boxes, text, bDropLine));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].bOnline, true);
    QCOMPARE(boxes[0].nState, 1);
    QCOMPARE(boxes[0].strIP, QStringLiteral("10.8.0.6"));

    // A box that reported no password of its own takes the client's default one.
    const QString boxPasswd = QStringLiteral("864209753");
    Reply on = Wait(m_protocol.SetBoxVpn(&m_manager, m_address, m_usrToken, "TB1001", boxPasswd, true));
    stBoxData networked;
    QVERIFY(m_protocol.ParseSetBoxVpn(on.get(), networked, text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kDeviceVpnRule, 0));
    QCOMPARE(networked.strSN, QStringLiteral("TB1001"));
    // Address and port are those passed to the server in init, not values reported by the box.
    QCOMPARE(networked.strServerIP, QStringLiteral("10.9.0.1"));
    QCOMPARE(networked.nServerPort, 1195);

    stBoxData query;
    query.strSN = "TB1001";
    query.strPasswd = boxPasswd;
    Reply status = Wait(m_protocol.QueryBoxInfo(&m_manager, m_address, m_usrToken, query));
    stBoxData info;
    QVERIFY(m_protocol.ParseQueryBoxInfo(status.get(), info, text, bDropLine));
    QCOMPARE(info.strSN, QStringLiteral("TB1001"));
    QCOMPARE(info.bVpn, true);
    QCOMPARE(info.strIP, QStringLiteral("10.8.0.6"));
    QCOMPARE(info.nServerPort, 1195);
    // After the switch the box is bound to the user whose token asked for it.
    QCOMPARE(info.strBind, kUsr);

    // Only the password changes, so the refusal with code 2 is due to that.
    query.strPasswd = "wrong";
    Reply refused = Wait(m_protocol.QueryBoxInfo(&m_manager, m_address, m_usrToken, query));
    QVERIFY(!m_protocol.ParseQueryBoxInfo(refused.get(), info, text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kDeviceStatusRule, 2));
    QCOMPARE(info.strSN, QStringLiteral("TB1001"));

    // The box is released while still online; once it is offline, a request to switch it gives
    // code 5.
    Reply off = Wait(m_protocol.SetBoxVpn(&m_manager, m_address, m_usrToken, "TB1001", boxPasswd, false));
    QVERIFY(m_protocol.ParseSetBoxVpn(off.get(), networked, text, bDropLine));

    QVERIFY(m_server->Report("TB1001", {{"online", "false"}}).Succeeded());
    Reply offline = Wait(m_protocol.SetBoxVpn(&m_manager, m_address, m_usrToken, "TB1001", boxPasswd, true));
    QVERIFY(!m_protocol.ParseSetBoxVpn(offline.get(), networked, text, bDropLine));
    // The switch has different failure wording for each direction, so the third argument selects
    // the one for switching on.
    QCOMPARE(text, ResultText(ReplyTexts::kDeviceVpnRule, 5, ReplyTexts::kVpnOnFailed));
    QVERIFY(!bDropLine);
}

void TestProtocolMgmtServer::signOutDropsTheToken() {
    PrepareUsr(false);
    if (QTest::currentTestFailed()) return;
    m_usrToken = SignIn(kUsr, kUsrPasswd);
    QVERIFY(!m_usrToken.isEmpty());
    QString text;
    bool bDropLine = true;
    // A beat before signing out shows the token is good, so the failure of the later beat is the
    // effect of signing out.
    Reply beat = Wait(m_protocol.SendHeartBeats(&m_manager, m_address, m_usrToken));
    QVERIFY(m_protocol.ParseHeartBeats(beat.get(), text, bDropLine));
    QVERIFY(!bDropLine);

    Reply out = Wait(m_protocol.Logout(&m_manager, m_address, m_usrToken));
    QVERIFY(m_protocol.ParseLogout(out.get(), text, bDropLine));
    QCOMPARE(text, QString::fromUtf8("注销成功"));
    // Signing out a token the server no longer knows still counts as signed out.
    Reply outAgain = Wait(m_protocol.Logout(&m_manager, m_address, m_usrToken));
    QVERIFY(m_protocol.ParseLogout(outAgain.get(), text, bDropLine));

    // The same token is now unknown: code 1, and this time the flag must turn true, so that the
    // client gives up its session.
    Reply lateBeat = Wait(m_protocol.SendHeartBeats(&m_manager, m_address, m_usrToken));
    QVERIFY(!m_protocol.ParseHeartBeats(lateBeat.get(), text, bDropLine));
    QCOMPARE(text, ResultText(ReplyTexts::kBeatsRule, 1));
    QVERIFY(bDropLine);

    Reply list = Wait(m_protocol.QueryBoxList(&m_manager, m_address, m_usrToken));
    QVector<stBoxData> boxes;
    m_protocol.ParseQueryBoxList(list.get(), boxes, text, bDropLine);
    // An ordinary query with the dead token ends the same way as the beat: code 1, the flag set
    // and no boxes.
    QCOMPARE(text, ResultText(ReplyTexts::kDeviceListRule, 1));
    QVERIFY(bDropLine);
    QVERIFY(boxes.isEmpty());
}

// Builds main on QCoreApplication, which gives the network replies an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestProtocolMgmtServer)
#include "tst_protocol_mgmtserver.moc"
