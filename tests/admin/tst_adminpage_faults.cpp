#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <iterator>

#include "AdminPageFixture.h"
#include "shell/AppFrmWnd.h"
#include "shell/AppLogin.h"
#include "platform/AppSettings.h"
#include "forms/BoxAddDlg.h"
#include "admin/BoxAssociateDlg.h"
#include "forms/BoxDeleteDlg.h"
#include "forms/BoxEditDlg.h"
#include "DelayingProxy.h"
#include "forms/PasswdModifyDlg.h"
#include "widgets/PixmapLineEdit.h"
#include "server/ReplyTexts.h"
#include "StallRelay.h"
#include "admin/UserAssociateDlg.h"
#include "admin/UserDeleteDlg.h"
#include "admin/UserInfoDlg.h"
#include "WidgetTestMain.h"

using ReplyTexts::DefaultText;
using ReplyTexts::ResultText;

using namespace AdminPageTest;

namespace {

const QString kError = QStringLiteral("错误提示");
const QString kOffline = QStringLiteral("用户离线");
const QString kLoginFailed = QStringLiteral("登录失败是否重新连接?");

void FillUser(UserInfoDlg* dialog, const QString& name, const QString& passwd, const QString& comment) {
    SetText(dialog, "usrNameLineEdit", name);
    SetText(dialog, "usrPasswdLineEdit", passwd);
    SetText(dialog, "commentLineEdit", comment);
    Click(dialog, "okBtn");
}

// One operation on a page whose server is gone: the list it acts on (0 users, 1 boxes), its button (none: the
// own password, which has no button of its own here), what answers its dialog, the error text.
struct GoneStep {
    const char* name;
    int list;
    const char* button;
    void (*answer)();
    const char* text;
};

const GoneStep kGoneSteps[] = {
    {"add user", 0, "usrAddBtn",
     [] { AnswerDialog<UserInfoDlg>([](UserInfoDlg* d) { FillUser(d, "max", "Passw0rd1", ""); }); },
     ReplyTexts::kUsrAddRule.szDefault},
    {"delete user", 0, "usrDelBtn", [] { AnswerDialog<UserDeleteDlg>([](UserDeleteDlg* d) { Click(d, "okBtn"); }); },
     ReplyTexts::kUsrRemoveRule.szDefault},
    {"edit user", 0, "usrEditBtn", [] {}, "获取用户信息失败"},
    {"boxes of user", 0, "deviceAssociateBtn", [] {}, ReplyTexts::kUsrDeviceListRule.szDefault},
    {"add box", 1, "deviceAddBtn",
     [] {
         AnswerDialog<BoxAddDlg>([](BoxAddDlg* d) {
             SetText(d, "snLineEdit", "LB02");
             SetText(d, "nameLineEdit", "new");
             Click(d, "okButton");
         });
     },
     ReplyTexts::kAddDeviceRule.szDefault},
    {"delete box", 1, "deviceDelBtn", [] { AnswerDialog<BoxDeleteDlg>([](BoxDeleteDlg* d) { Click(d, "okButton"); }); },
     ReplyTexts::kRemoveDeviceRule.szDefault},
    {"edit box", 1, "deviceEditBtn", [] { AnswerDialog<BoxEditDlg>([](BoxEditDlg* d) { Click(d, "okButton"); }); },
     ReplyTexts::kSetDeviceRule.szDefault},
    {"users of box", 1, "deviceAssociateBtn_2", [] {}, ReplyTexts::kDeviceUsrListRule.szDefault},
    // The server's text comes from the completion; nothing else happens.
    {"own password", 0, nullptr,
     [] {
         AnswerDialog<PasswdModifyDlg>([](PasswdModifyDlg* d) {
             SetText(d, "oldPasswdLineEdit", QString::fromLatin1(MgmtServerProcess::kAdminPassword));
             SetText(d, "newPasswdLineEdit", "NewAdmin123");
             SetText(d, "confirmPasswdLineEdit", "NewAdmin123");
             Click(d, "okButton");
         });
     },
     ReplyTexts::kUsrPasswdRule.szDefault},
};

}  // namespace

// The admin page when the server refuses an operation, goes away, or forgets the sign-in. The refusals
// come from the real server: the test changes its data behind the page's back with the page's own
// sign-in (the server allows one sign-in per account), as a second administrator's tool would.
class TestAdminPageFaults : public QObject {
    Q_OBJECT

    QScopedPointer<MgmtServerProcess> m_server;

    bool StartServer(const QStringList& extra = {}) {
        m_server.reset(new MgmtServerProcess);
        return m_server->Start(QStringList{"--session-timeout", "600"} + extra);
    }
    // A signed-in page whose lists change only when the test asks; heartbeats out of the way so that a
    // stopped server is noticed only through the page's own requests.
    static bool Open(Session& s, quint16 port = 0) {
        s.client.SetHeartBeatInterval(3600 * 1000);
        if (!s.SignIn(MgmtServerProcess::kAdminPassword, port) || !s.Open()) return false;
        s.page->SetRefreshInterval(3600 * 1000);
        return true;
    }
    HttpReply Remove(Session& s, const QByteArray& user) {
        return m_server->Get(ServerPaths::PathUsrRemove, {{"token", s.Token()}, {"user", user}});
    }
    HttpReply RemoveBox(Session& s, const QByteArray& sn) {
        return m_server->Get(ServerPaths::PathRemoveDevice, {{"token", s.Token()}, {"sn", sn}});
    }
    // The page still works: a user added at the server shows after a press of the refresh button.
    bool StillUsable(Session& s, const QByteArray& user) {
        if (!m_server->AddUser(s.Token(), user, "Passw0rd1")) return false;
        s.ShowList(0);
        s.Press("usrListQueryBtn");
        return s.WaitCell(s.Users(), user, 1, QStringLiteral("离线")) && s.page->IsListening() && s.exits->isEmpty();
    }

    // A signed-in page on its box list, with the user jon at the server.
    bool OpenBoxes(Session& s, QTableView** table) {
        if (!Open(s) || !m_server->AddUser(s.Token(), "jon", "Passw0rd1")) return false;
        QSignalSpy boxList(&s.client, &ServerClient::QueryBoxListSignal);
        s.ShowList(1);
        *table = s.Boxes();
        return boxList.wait(kLong);
    }
    // A page that lists the user lea and the box LB01, its server stopped since.
    bool OpenThenStop(Session& s) {
        if (!Open(s) || !m_server->AddUser(s.Token(), "lea", "Passw0rd1") || !m_server->AddBox(s.Token(), "LB01"))
            return false;
        s.Press("usrListQueryBtn");
        if (!s.WaitCell(s.Users(), "lea", 1, QStringLiteral("离线"))) return false;
        s.ShowList(1);
        return s.WaitCell(s.Boxes(), "LB01", 1, "box") && m_server->Stop() == 0;
    }

private slots:
    void initTestCase() { RegisterServerMetaTypes(); }
    void cleanup() {
        CancelAnswers();
        m_server.reset();
    }

    // An operation on the user list that the server refuses, on a page of its own: users the server got
    // behind the page's back (the first one selected, and removed again with its row still shown when the
    // row is stale), the button, the name typed into the user dialog (on an edit the user is removed while
    // the dialog is open), and the texts shown, in any order; no text: taken, and the new row shows.
    void userOperationRefused_data() {
        QTest::addColumn<int>("maxUsers");
        QTest::addColumn<QStringList>("atServer");
        QTest::addColumn<bool>("staleRow");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("name taken meanwhile") << 0 << QStringList{"eve"} << false << "usrAddBtn"
                                              << "Eve" << QStringList{ResultText(ReplyTexts::kUsrAddRule, 3)};
        QTest::newRow("under the server's limit") << 2 << QStringList{"eve"} << false << "usrAddBtn"
                                                  << "fay" << QStringList();
        QTest::newRow("over the server's limit") << 2 << QStringList{"eve", "fay"} << false << "usrAddBtn"
                                                 << "gus" << QStringList{ResultText(ReplyTexts::kUsrAddRule, 4)};
        QTest::newRow("deleted while its edit dialog is open")
            << 0 << QStringList{"eve"} << false << "usrEditBtn"
            << "eve"
            << QStringList{ResultText(ReplyTexts::kUsrInfoSetRule, 3), ResultText(ReplyTexts::kUsrPasswdRule, 3)};
        QTest::newRow("stale row edited") << 0 << QStringList{"eve"} << true << "usrEditBtn"
                                          << "" << QStringList{"获取用户信息失败"};
        QTest::newRow("stale row's boxes") << 0 << QStringList{"eve"} << true << "deviceAssociateBtn"
                                           << "" << QStringList{ResultText(ReplyTexts::kUsrDeviceListRule, 3)};
        QTest::newRow("own password with a wrong old one")
            << 0 << QStringList() << false << ""
            << "" << QStringList{ResultText(ReplyTexts::kUsrPasswdRule, 4)};
    }
    void userOperationRefused() {
        QFETCH(int, maxUsers);
        QFETCH(QStringList, atServer);
        QFETCH(bool, staleRow);
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QStringList, texts);
        QVERIFY(StartServer(maxUsers ? QStringList{"--max-users", QString::number(maxUsers)} : QStringList()));
        BoxRecorder boxes;
        Session s(*m_server);
        QVERIFY(Open(s));
        QTableView* users = s.Users();
        for (const QString& user : atServer) QVERIFY(m_server->AddUser(s.Token(), user.toUtf8(), "Passw0rd1"));
        if (!atServer.isEmpty() && (staleRow || button != "usrAddBtn")) {
            s.Press("usrListQueryBtn");
            QVERIFY(s.WaitCell(users, atServer.first(), 1, QStringLiteral("离线")));
            s.Select(users, atServer.first());
        }
        if (staleRow) {
            QVERIFY(Remove(s, atServer.first().toUtf8()).Succeeded());
            QCOMPARE(Session::RowOf(users, atServer.first()), 0);
        }

        if (button == "usrAddBtn") {
            AnswerDialog<UserInfoDlg>([&](UserInfoDlg* d) { FillUser(d, typed, "Passw0rd1", ""); });
        } else if (button == "usrEditBtn" && !typed.isEmpty()) {
            AnswerDialog<UserInfoDlg>([&](UserInfoDlg* d) {
                Remove(s, typed.toUtf8());
                FillUser(d, typed, "NewPass99", QStringLiteral("新备注"));
            });
        } else if (button.isEmpty()) {
            AnswerDialog<PasswdModifyDlg>([](PasswdModifyDlg* d) {
                SetText(d, "oldPasswdLineEdit", "Wrong1234");
                SetText(d, "newPasswdLineEdit", "NewAdmin123");
                SetText(d, "confirmPasswdLineEdit", "NewAdmin123");
                Click(d, "okButton");
            });
        }
        if (button.isEmpty())
            QMetaObject::invokeMethod(s.page, "ChangePasswd", Qt::QueuedConnection);
        else
            s.Press(qPrintable(button));

        if (texts.isEmpty()) {
            QVERIFY(s.WaitCell(users, typed, 1, QStringLiteral("离线")));
            QCOMPARE(Session::Rows(users), atServer.size() + 1);
            QCOMPARE(boxes.Count(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(), texts.size(), kLong);
            QCOMPARE(boxes.Count(kError), texts.size());
            QStringList shown;
            for (int i = 0; i < boxes.Count(); ++i) shown << boxes.Text(i);
            shown.sort();
            texts.sort();
            QCOMPARE(shown, texts);
            QVERIFY(!s.Busy() || !s.Busy()->isVisible());
        }
        // The page works on; at the server's limit no further user could show that.
        if (maxUsers && atServer.size() + (texts.isEmpty() ? 1 : 0) >= maxUsers) return;
        QVERIFY(StillUsable(s, "ida"));
        QCOMPARE(boxes.Count(), texts.size());
    }

    // Deleted by someone else just before: the server counts that as done.
    void userDeletedMeanwhileCountsAsDone() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        QVERIFY(Open(s));
        QTableView* users = s.Users();
        QVERIFY(StillUsable(s, "fay"));
        s.Select(users, "fay");
        AnswerDialog<UserDeleteDlg>([&](UserDeleteDlg* d) {
            Remove(s, "fay");
            Click(d, "okBtn");
        });
        s.Press("usrDelBtn");
        QVERIFY(s.WaitGone(users, "fay"));
        QVERIFY(StillUsable(s, "ida"));
        QCOMPARE(boxes.Count(), 0);
    }

    // Deleted while the boxes-of-a-user dialog is open, and a refresh meanwhile puts the next user on the
    // selected row: the choice is still sent for the user asked about, and refused.
    void userDeletedWhileItsBoxesAreChosen() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        QVERIFY(Open(s));
        QTableView* users = s.Users();
        QVERIFY(m_server->AddBox(s.Token(), "HB01"));
        QVERIFY(m_server->AddUser(s.Token(), "hal", "Passw0rd1"));
        QVERIFY(StillUsable(s, "gil"));
        s.Select(users, "hal");
        QCOMPARE(Session::Current(users), 0);
        bool refreshed = false;
        AnswerDialog<BoxAssociateDlg>([&](BoxAssociateDlg* d) {
            Remove(s, "hal");
            s.page->SetRefreshInterval(200);
            refreshed = QTest::qWaitFor([&] { return Session::RowOf(users, "hal") < 0; }, kLong);
            s.page->SetRefreshInterval(3600 * 1000);
            SetBound(Child<QTableWidget>(d, "boxTableWidget"), 2, "HB01", true);
            Click(d, "okButton");
        });
        s.Press("deviceAssociateBtn");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(), 1, kLong);
        QVERIFY(refreshed);
        QCOMPARE(boxes.LastText(), ResultText(ReplyTexts::kUsrDeviceSetRule, 3));
        QCOMPARE(boxes.LastTitle(), kError);
        QVERIFY(!s.Busy() || !s.Busy()->isVisible());
        QCOMPARE(Session::Cell(users, Session::Current(users), 0), QStringLiteral("gil"));
        const HttpReply gil =
            m_server->Get(ServerPaths::PathUsrDeviceContactList, {{"token", s.Token()}, {"user", "gil"}});
        QCOMPARE(gil.json.value("devices").toArray().first().toObject().value("contact").toBool(true), false);
        QVERIFY(StillUsable(s, "ida"));
        QCOMPARE(boxes.Count(), 1);
    }

    // An operation on the box list that the server refuses, on a page of its own: the box JB01 the server got
    // behind the page's back (listed and selected, or, as a stale row, removed again while it still shows),
    // the button and the text shown.
    void boxOperationRefused_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("staleRow");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("serial taken meanwhile")
            << false << false << "deviceAddBtn" << ResultText(ReplyTexts::kAddDeviceRule, 3);
        // An address the dialog lets through and the server does not take.
        QTest::newRow("server address refused")
            << true << false << "deviceEditBtn" << ResultText(ReplyTexts::kSetDeviceRule, 4);
        QTest::newRow("stale row's users")
            << true << true << "deviceAssociateBtn_2" << ResultText(ReplyTexts::kDeviceUsrListRule, 3);
    }
    void boxOperationRefused() {
        QFETCH(bool, listed);
        QFETCH(bool, staleRow);
        QFETCH(QString, button);
        QFETCH(QString, text);
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        QTableView* table = nullptr;
        QVERIFY(OpenBoxes(s, &table));
        QVERIFY(m_server->AddBox(s.Token(), "JB01", "first"));
        if (listed) {
            s.Press("devicesQueryBtn");
            QVERIFY(s.WaitCell(table, "JB01", 1, "first"));
            s.Select(table, "JB01");
        }
        if (staleRow) {
            QVERIFY(RemoveBox(s, "JB01").Succeeded());
            QCOMPARE(Session::RowOf(table, "JB01"), 0);
        }

        if (button == "deviceAddBtn") {
            AnswerDialog<BoxAddDlg>([](BoxAddDlg* d) {
                SetText(d, "snLineEdit", "JB01");
                SetText(d, "nameLineEdit", "second");
                Click(d, "okButton");
            });
        } else if (button == "deviceEditBtn") {
            AnswerDialog<BoxEditDlg>([](BoxEditDlg* d) {
                SetText(d, "serverLineEdit", "vpn.example");
                Click(d, "okButton");
            });
        }
        s.Press(qPrintable(button));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(), 1, kLong);
        QCOMPARE(boxes.LastTitle(), kError);
        QCOMPARE(boxes.LastText(), text);
        if (!staleRow) QVERIFY(s.WaitCell(table, "JB01", 1, "first"));  // a failed add refreshes the list too
        QVERIFY(StillUsable(s, "kim"));
        QCOMPARE(boxes.Count(), 1);
    }

    // Deleted while its users dialog is open, and a refresh meanwhile puts another box on the selected row:
    // the choice is still sent for the box asked about, and refused.
    void boxDeletedWhileItsUsersAreChosen() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        QTableView* table = nullptr;
        QVERIFY(OpenBoxes(s, &table));
        for (const QByteArray sn : {"JB01", "JB02", "JB03", "JB04"}) QVERIFY(m_server->AddBox(s.Token(), sn, sn));
        s.Press("devicesQueryBtn");
        QVERIFY(s.WaitCell(table, "JB04", 1, "JB04"));
        s.Select(table, "JB03");
        QCOMPARE(Session::Current(table), 2);
        bool listed = false;
        bool refreshed = false;
        AnswerDialog<UserAssociateDlg>([&](UserAssociateDlg* d) {
            listed = Bindings(Child<QTableWidget>(d, "usrTableWidget"), 1).contains("jon");
            RemoveBox(s, "JB03");
            s.page->SetRefreshInterval(200);
            refreshed = QTest::qWaitFor([&] { return Session::RowOf(table, "JB03") < 0; }, kLong);
            s.page->SetRefreshInterval(3600 * 1000);
            SetBound(Child<QTableWidget>(d, "usrTableWidget"), 1, "jon", true);
            Click(d, "okButton");
        });
        s.Press("deviceAssociateBtn_2");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(), 1, kLong);
        QVERIFY(listed);
        QVERIFY(refreshed);
        QCOMPARE(boxes.LastTitle(), kError);
        QCOMPARE(boxes.LastText(), ResultText(ReplyTexts::kDeviceUsrSetRule, 3));
        QCOMPARE(Session::Cell(table, Session::Current(table), 0), QStringLiteral("JB04"));
        const HttpReply jb04 =
            m_server->Get(ServerPaths::PathDeviceUsrContactList, {{"token", s.Token()}, {"sn", "JB04"}});
        QCOMPARE(jb04.json.value("users").toArray().first().toObject().value("contact").toBool(true), false);
        QVERIFY(StillUsable(s, "kim"));
        QCOMPARE(boxes.Count(), 1);
    }

    // Deleting or editing a box someone else deleted counts as done: no message, the row goes.
    void boxDeletedMeanwhileCountsAsDone() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        QTableView* table = nullptr;
        QVERIFY(OpenBoxes(s, &table));
        for (const QByteArray sn : {"JB04", "JB06"}) QVERIFY(m_server->AddBox(s.Token(), sn, sn));
        s.Press("devicesQueryBtn");
        QVERIFY(s.WaitCell(table, "JB06", 1, "JB06"));
        QVERIFY(RemoveBox(s, "JB04").Succeeded());
        s.Select(table, "JB04");
        AnswerDialog<BoxDeleteDlg>([](BoxDeleteDlg* d) { Click(d, "okButton"); });
        s.Press("deviceDelBtn");
        QVERIFY(s.WaitGone(table, "JB04"));
        s.Select(table, "JB06");
        AnswerDialog<BoxEditDlg>([&](BoxEditDlg* d) {
            RemoveBox(s, "JB06");
            SetText(d, "nameLineEdit", "renamed");
            Click(d, "okButton");
        });
        s.Press("deviceEditBtn");
        QVERIFY(s.WaitGone(table, "JB06"));
        QCOMPARE(boxes.Count(), 0);
        QVERIFY(StillUsable(s, "kim"));
    }

    // A server that takes the requests and does not answer: editing gives up after its 5 s with its
    // message and ignores the record that comes late; a held add completes once the answer comes.
    void hungServer() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        StallRelay relay(m_server->Port());
        Session s(*m_server);
        QVERIFY(Open(s, relay.Port()));
        QVERIFY(StillUsable(s, "ray"));

        relay.Stall();
        s.Select(s.Users(), "ray");
        bool opened = false;
        AnswerDialog<UserInfoDlg>([&](UserInfoDlg* d) {
            opened = true;
            d->reject();
        });
        QSignalSpy info(&s.client, &ServerClient::QueryUsrInfoSignal);
        QElapsedTimer waited;
        waited.start();
        s.Press("usrEditBtn");  // returns once the wait is over
        QVERIFY2(waited.elapsed() >= 4500, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(boxes.Count(), 1);
        QCOMPARE(boxes.LastText(), QStringLiteral("获取用户信息失败"));
        QVERIFY(info.isEmpty());
        relay.Release();
        QTRY_COMPARE_WITH_TIMEOUT(info.size(), 1, kLong);
        QVERIFY(info.first().at(0).toBool());
        QTest::qWait(300);  // time for a dialog that must not come
        QVERIFY(!opened);
        CancelAnswers();

        relay.Stall();
        AnswerDialog<UserInfoDlg>([](UserInfoDlg* d) { FillUser(d, "sam", "Passw0rd1", ""); });
        s.Press("usrAddBtn");
        QTRY_VERIFY_WITH_TIMEOUT(relay.HoldsRequests(), kLong);
        QVERIFY(s.Busy());
        relay.Release();
        QVERIFY(s.WaitCell(s.Users(), "sam", 1, QStringLiteral("离线")));
        QCOMPARE(boxes.Count(), 1);
        QVERIFY(s.page->IsListening());
    }

    // With the server gone every operation shows its own text; the lists keep their rows silently.
    void serverGone_data() {
        QTest::addColumn<int>("step");
        for (int i = 0; i < int(std::size(kGoneSteps)); ++i) QTest::newRow(kGoneSteps[i].name) << i;
    }
    void serverGone() {
        QFETCH(int, step);
        const GoneStep& op = kGoneSteps[step];
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        QVERIFY(OpenThenStop(s));

        s.ShowList(op.list);  // the lists' own failure is silent
        QTableView* table = op.list == 0 ? s.Users() : s.Boxes();
        const char* key = op.list == 0 ? "lea" : "LB01";
        s.Select(table, key);
        op.answer();
        if (op.button)
            s.Press(op.button);
        else
            QMetaObject::invokeMethod(s.page, "ChangePasswd", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(), 1, kLong);
        QCOMPARE(boxes.LastText(), QString::fromUtf8(op.text));
        QCOMPARE(boxes.LastTitle(), kError);
        QCOMPARE(Session::RowOf(table, key), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!s.Busy() || !s.Busy()->isVisible(), kLong);
        QCOMPARE(s.exits->size(), 0);
    }

    // Back on the same address: the old sign-in is gone with the old process; accepting the prompt signs in
    // again and the page works on.
    void serverBackAfterGone() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        const int port = m_server->Port();
        const QString db = m_server->DbPath();
        QVERIFY(OpenThenStop(s));

        QVERIFY(m_server->Start({"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--session-timeout", "600"},
                                MgmtServerProcess::kAdminPassword, db));
        const QByteArray oldToken = s.Token();
        s.ShowList(0);
        s.Press("usrListQueryBtn");
        QTRY_VERIFY_WITH_TIMEOUT(boxes.Count(kOffline) == 1 && s.page->IsListening(), kLong);
        QVERIFY(s.Token() != oldToken);
        QVERIFY(StillUsable(s, "ned"));
        QVERIFY(Session::RowOf(s.Users(), "lea") >= 0);  // the data outlived the process
    }

    // The sign-in forgotten by the server: the prompt; accepting signs in again and the page lives on;
    // declining leaves the page.
    void lostSignInReconnects() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        QVERIFY(Open(s));
        const QByteArray oldToken = s.Token();
        QVERIFY(m_server->Get(ServerPaths::PathLogout, {{"token", oldToken}}).Succeeded());
        s.page->SetRefreshInterval(300);
        QTRY_VERIFY_WITH_TIMEOUT(boxes.Count(kOffline) == 1 && s.client.IsLogin() && s.page->IsListening(), kLong);
        QCOMPARE(boxes.LastText(kOffline), QStringLiteral("是否重新连接?"));
        QVERIFY(boxes.HadCancel(kOffline));
        QVERIFY(s.Token() != oldToken);
        QCOMPARE(boxes.Count(kError), 0);  // a failed list is silent
        QVERIFY(StillUsable(s, "oli"));
        QCOMPARE(boxes.Count(kOffline), 1);

        // Lost again, and this time declined.
        boxes.Reject(kOffline);
        QVERIFY(m_server->Get(ServerPaths::PathLogout, {{"token", s.Token()}}).Succeeded());
        QTRY_COMPARE_WITH_TIMEOUT(s.exits->size(), 1, kLong);
        QCOMPARE(boxes.Count(kOffline), 2);
        QVERIFY(!s.page->IsListening());
    }

    // The sign-in is lost while the boxes-of-a-user dialog is open: the prompt comes over it, and the
    // choice made afterwards is saved with the new sign-in.
    void lostSignInUnderOpenDialog() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        Session s(*m_server);
        QVERIFY(Open(s));
        QVERIFY(m_server->AddBox(s.Token(), "TB01"));
        QVERIFY(StillUsable(s, "tom"));
        s.Select(s.Users(), "tom");
        const QByteArray oldToken = s.Token();
        bool reconnected = false;
        AnswerDialog<BoxAssociateDlg>([&](BoxAssociateDlg* d) {
            m_server->Get(ServerPaths::PathLogout, {{"token", oldToken}});
            s.page->SetRefreshInterval(200);
            reconnected = QTest::qWaitFor([&] { return s.client.IsLogin() && s.Token() != oldToken; }, kLong);
            SetBound(Child<QTableWidget>(d, "boxTableWidget"), 2, "TB01", true);
            Click(d, "okButton");
        });
        QVERIFY(s.Call(&ServerClient::SetUsrDeviceAssocInfoSignal, [&] { s.Press("deviceAssociateBtn"); }));
        QVERIFY(reconnected);
        QCOMPARE(boxes.Count(kOffline), 1);
        QCOMPARE(boxes.Count(kError), 0);
        const HttpReply bound =
            m_server->Get(ServerPaths::PathUsrDeviceContactList, {{"token", s.Token()}, {"user", "tom"}});
        QCOMPARE(bound.json.value("devices").toArray().first().toObject().value("contact").toBool(), true);
        QVERIFY(s.page->IsListening());
    }

    // Asked for the boxes of one user, then of another, the first answer coming last (a slow server): the
    // late answer is about the first user and must not open a dialog whose choice goes to the second.
    void lateAssociationReplyKeepsItsUser() {
        QVERIFY(StartServer());
        BoxRecorder boxes;
        DelayingProxy proxy(m_server->Port(), [](const QByteArray& line) {
            return line.startsWith("GET /user/device/contact/list?") && line.contains("&user=ann ");
        });
        Session s(*m_server);
        QVERIFY(Open(s, proxy.Port()));
        QVERIFY(m_server->AddBox(s.Token(), "TB01"));
        QVERIFY(StillUsable(s, "ann"));
        QVERIFY(StillUsable(s, "ben"));
        QSignalSpy answered(&s.client, &ServerClient::QueryUsrDeviceAssocInfoSignal);
        QSignalSpy saved(&s.client, &ServerClient::SetUsrDeviceAssocInfoSignal);

        s.Select(s.Users(), "ann");
        s.Press("deviceAssociateBtn");
        QTRY_COMPARE_WITH_TIMEOUT(proxy.HeldConnections(), 1, kLong);
        int dialogs = 0;
        AnswerDialog<BoxAssociateDlg>([&](BoxAssociateDlg* d) {  // ben's: left as it is
            ++dialogs;
            Click(d, "cancelButton");
        });
        s.Select(s.Users(), "ben");
        s.Press("deviceAssociateBtn");
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, kLong);
        QCOMPARE(dialogs, 1);

        AnswerDialog<BoxAssociateDlg>([&](BoxAssociateDlg* d) {
            ++dialogs;
            SetBound(Child<QTableWidget>(d, "boxTableWidget"), 2, "TB01", true);
            Click(d, "okButton");
        });
        proxy.Release();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, kLong);
        QVERIFY(!saved.wait(2000));
        CancelAnswers();
        QCOMPARE(dialogs, 1);
        for (const QByteArray user : {"ann", "ben"}) {
            const HttpReply bound =
                m_server->Get(ServerPaths::PathUsrDeviceContactList, {{"token", s.Token()}, {"user", user}});
            QCOMPARE(bound.json.value("devices").toArray().first().toObject().value("contact").toBool(), false);
        }
        QCOMPARE(boxes.Count(), 0);
    }

    // The sign-in expired while another administrator session signed in: the reconnect is refused with
    // the server's text; retrying asks again, cancelling leaves the page.
    void reconnectRefusedWhileSignedInElsewhere() {
        QVERIFY(StartServer({"--session-timeout", "3"}));
        BoxRecorder boxes;
        Session s(*m_server);
        QVERIFY(Open(s));
        Session other(*m_server);
        other.client.SetHeartBeatInterval(500);
        // Refused while the first sign-in lives; allowed once it expired.
        QVERIFY(!other.SignIn());
        QVERIFY(QTest::qWaitFor([&] { return other.SignIn(); }, kLong));
        QVERIFY(other.Open());

        boxes.RejectAfter(kLoginFailed, 1);  // retry once, then give up
        s.page->SetRefreshInterval(300);
        QTRY_COMPARE_WITH_TIMEOUT(s.exits->size(), 1, kLong);
        QCOMPARE(boxes.Count(kOffline), 1);
        QCOMPARE(boxes.Count(kLoginFailed), 2);
        QCOMPARE(boxes.LastText(kLoginFailed), ResultText(ReplyTexts::kLoginRule, 2));
        QVERIFY(!s.page->IsListening());

        // The other session was not disturbed.
        QVERIFY(other.client.IsLogin());
        QVERIFY(StillUsable(other, "pia"));
    }

    // Through the main frame: an administrator's sign-in opens the admin page; declining the prompt
    // returns to the login page.
    void declinedPromptReturnsToLogin() {
        QVERIFY(StartServer());
        Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"),
                                           QStringLiteral("127.0.0.1:%1").arg(m_server->Port()));
        BoxRecorder boxes;
        boxes.Reject(kOffline);
        AppFrmWnd frame;
        frame.show();
        AppLogin* login = frame.LoginPage();
        login->findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(QStringLiteral("admin"));
        login->findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))
            ->setText(QString::fromLatin1(MgmtServerProcess::kAdminPassword));
        login->findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn"))->click();
        auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("mainStack"));
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 1, kLong);
        QPointer<AdminPage> page = qobject_cast<AdminPage*>(stack->currentWidget());
        QVERIFY(page);

        QVERIFY(
            m_server->Get(ServerPaths::PathLogout, {{"token", frame.Client()->State().strToken.toUtf8()}}).Succeeded());
        page->SetRefreshInterval(200);
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 0, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!page, kLong);
        QCOMPARE(boxes.Count(kOffline), 1);
        QTRY_VERIFY_WITH_TIMEOUT(frame.Client()->IsLogout(), kLong);
    }
};

TARVO_WIDGET_TEST_MAIN(TestAdminPageFaults)
#include "tst_adminpage_faults.moc"
