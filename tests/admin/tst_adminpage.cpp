/*
 * Exercises the administration page from end to end against a running management server: pressing
 * buttons, answering the dialogs that open, and waiting until the tables show what the server
 * stored. A test opens a Session, prepares the answer with AnswerDialog() before the press that
 * needs it, and counts message boxes through a BoxRecorder. One server process is shared by the
 * tests, so users and boxes left by an earlier test are still listed in later ones, and rows are
 * therefore looked up by key. Tests of list handling instead emit the client's signals themselves.
 * The password test runs its own server.
 */
#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>

#include "AdminPageFixture.h"
#include "forms/BoxAddDlg.h"
#include "admin/BoxAssociateDlg.h"
#include "forms/BoxDeleteDlg.h"
#include "forms/BoxEditDlg.h"
#include "widgets/FilterBar.h"
#include "admin/ListTableModel.h"
#include "forms/PasswdModifyDlg.h"
#include "server/ReplyTexts.h"
#include "admin/UserAssociateDlg.h"
#include "admin/UserDeleteDlg.h"
#include "admin/UserInfoDlg.h"
#include "WidgetTestMain.h"

using ReplyTexts::ResultText;

using namespace AdminPageTest;

namespace {

// Texts the server must store and give back byte for byte.
const QString kOddComment = QStringLiteral("备注 O'Brien\"; DROP TABLE users;-- %1 <b>&amp;");
// As a user name this checks lower-casing beyond ASCII, as Ü and Ï have to become ü and ï; as a
// box name it must keep its capitals.
const QString kOddName = QStringLiteral("ÜNÏ'; drop table boxes;--");

// Fills the user dialog and clicks OK, for adding and editing alike. The bits follow the dialog's
// flags: 1 add, 2 delete, 4 edit, so 5 ticks add and edit. The click comes last because it may
// close the dialog.
void FillUser(UserInfoDlg* dialog, const QString& name, const QString& passwd, const QString& comment, int bits) {
    SetText(dialog, "usrNameLineEdit", name);
    SetText(dialog, "usrPasswdLineEdit", passwd);
    SetText(dialog, "commentLineEdit", comment);
    Child<QCheckBox>(dialog, "enableAddCheckBox")->setChecked(bits & 1);
    Child<QCheckBox>(dialog, "enableDelCheckBox")->setChecked(bits & 2);
    Child<QCheckBox>(dialog, "enableEditCheckBox")->setChecked(bits & 4);
    Click(dialog, "okBtn");
}

// Clicks a column header to sort by it. The event goes to the header's viewport, which is the
// widget that receives its mouse input, at a point just inside the section's left edge and halfway
// down.
void ClickHeader(QTableView* table, int column) {
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

// The keys of column 0 from top to bottom, as filtered and sorted in the view, so one comparison
// checks both content and order.
QStringList Keys(const QTableView* table) {
    QStringList keys;
    for (int row = 0; row < Session::Rows(table); ++row) keys << Session::Cell(table, row, 0);
    return keys;
}

// A record with only name and state set. Callers that really register the user have to add a
// password first.
stUsrInfoData Usr(const QString& name, bool online = false) {
    stUsrInfoData usr;
    usr.strUsrName = name;
    usr.bOnline = online;
    return usr;
}

}  // namespace

// The slots run in the order declared. Each starts with its own Session, but what it leaves on
// m_server stays there for the next.
class TestAdminPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this after each test function, failed ones included, so an answer prepared for
    // a dialog that never opened cannot act in the next test.
    void cleanup() { CancelAnswers(); }
    void usersAddEditDelete();
    void boxesAddEditDelete();
    void refreshShowsOutsideChanges();
    void listKeepsSelectionAndStates();
    void filterAndSortActOnShownRows();
    void tooManyUsersRefusedBeforeDialog();
    void associationsBothWays();
    void nextSessionChangesWhatTheFirstMade();
    void ownPasswordChangeAndNextSession();

private:
    // Started once in initTestCase() and used by the tests up to the last one, which needs a
    // server of its own.
    MgmtServerProcess m_server;
};

// The metatypes are registered first because the signal spies record arguments of the client's own
// types. If the server does not start, its log becomes the failure message and Qt Test skips the
// test functions.
void TestAdminPage::initTestCase() {
    RegisterServerMetaTypes();
    QVERIFY2(m_server.Start({"--session-timeout", "600"}), qPrintable(m_server.Log()));
}

// Follows one user, bob, through add, edit and delete. The count of message boxes is checked along
// the way: 0 after the additions, 2 after the two refusals, 5 after the three presses without a
// selection.
void TestAdminPage::usersAddEditDelete() {
    BoxRecorder boxes;
    Session s(m_server);
    QVERIFY(s.SignIn());
    QVERIFY(s.Open());
    QTableView* users = s.Users();

    // A name typed with capitals is registered in lower case; odd texts arrive intact.
    AnswerDialog<UserInfoDlg>([](UserInfoDlg* d) { FillUser(d, "Bob", "Passw0rd1", kOddComment, 5); });
    s.Press("usrAddBtn");
    QVERIFY(s.WaitCell(users, "bob", 2, kOddComment));
    // Nobody has signed in as bob yet, so he is listed as offline, and the state cell carries an
    // icon beside its text.
    QCOMPARE(Session::Cell(users, Session::RowOf(users, "bob"), 1), QStringLiteral("离线"));
    QVERIFY(!users->model()->index(Session::RowOf(users, "bob"), 1).data(Qt::DecorationRole).isNull());

    AnswerDialog<UserInfoDlg>([](UserInfoDlg* d) { FillUser(d, kOddName, "Passw0rd1", "", 0); });
    s.Press("usrAddBtn");
    QVERIFY(s.WaitCell(users, kOddName.toLower(), 1, QStringLiteral("离线")));
    // 31 ASCII characters and one that takes three bytes in UTF-8: 32 characters but 34 bytes, so
    // a server limit counted in bytes would refuse it.
    const QString name32 = QString(31, QLatin1Char('x')) + QChar(0x7528);
    AnswerDialog<UserInfoDlg>([&](UserInfoDlg* d) { FillUser(d, name32, "Passw0rd1", "", 0); });
    s.Press("usrAddBtn");
    QVERIFY(s.WaitCell(users, name32, 1, QStringLiteral("离线")));
    QCOMPARE(boxes.Count(), 0);

    // Refused by the page before anything is sent.
    struct Refusal {
        const char* name;
        QString text;
    };
    // Both names differ only in case from a taken one, the reserved admin and the bob added above,
    // so the page has to compare without regard to case.
    for (const Refusal& r :
         {Refusal{"ADMIN", "新增用户名失败，用户名不能为admin"}, Refusal{"BoB", "新增用户失败，用户名冲突"}}) {
        QSignalSpy sent(&s.client, &ServerClient::RegisterUsrSignal);
        AnswerDialog<UserInfoDlg>([&](UserInfoDlg* d) { FillUser(d, r.name, "Passw0rd1", "", 0); });
        s.Press("usrAddBtn");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.LastText(), r.text, kLong);
        QCOMPARE(boxes.LastTitle(), QStringLiteral("错误提示"));
        // wait() returns false when no registration reply arrives within half a second, which is
        // the expected outcome here.
        QVERIFY(!sent.wait(500));
    }

    // Edit: the dialog shows the stored comment and bits; comment, bits and password change.
    s.Select(users, "bob");
    // If the dialog does not start from the stored values, the answer rejects it. Nothing is then
    // sent, and the wait for the new comment below fails. The flags were 5, so add must be ticked
    // and delete not.
    AnswerDialog<UserInfoDlg>([](UserInfoDlg* d) {
        if (Child<QLineEdit>(d, "commentLineEdit")->text() != kOddComment ||
            !Child<QCheckBox>(d, "enableAddCheckBox")->isChecked() ||
            Child<QCheckBox>(d, "enableDelCheckBox")->isChecked() ||
            !Child<QLineEdit>(d, "usrNameLineEdit")->isReadOnly())
            return d->reject();
        FillUser(d, "bob", "NewPass99", QStringLiteral("新备注"), 6);
    });
    s.Press("usrEditBtn");
    QVERIFY(s.WaitCell(users, "bob", 2, QStringLiteral("新备注")));
    std::tuple<bool, stUsrInfoData, QString> info;
    // The table has no column for the permission bits, so they are asked for separately. The spy
    // is set up before the query so that the reply cannot be missed; its second argument is the
    // user record, and 6 is delete plus edit.
    QSignalSpy infoSpy(&s.client, &ServerClient::QueryUsrInfoSignal);
    s.client.QuerySingleUsr("bob");
    QVERIFY(infoSpy.wait(kLong));
    QCOMPARE(infoSpy.first().at(1).value<stUsrInfoData>().nAccessFlags, 6);
    // Signing in with the new password proves that the edit changed it on the server. The session
    // is closed again at once.
    const QByteArray bobToken = m_server.Login("bob", "NewPass99");
    QVERIFY(!bobToken.isEmpty());
    m_server.Get(ServerPaths::PathLogout, {{"token", bobToken}});
    QCOMPARE(boxes.Count(), 2);

    // Delete, with the name shown in the question.
    s.Select(users, "bob");
    QString prompt;
    AnswerDialog<UserDeleteDlg>([&](UserDeleteDlg* d) {
        // Read while the dialog is open, since it is gone by the time the test compares the text.
        prompt = Child<QLabel>(d, "promptLabel")->text();
        Click(d, "okBtn");
    });
    s.Press("usrDelBtn");
    QVERIFY(s.WaitGone(users, "bob"));
    QCOMPARE(prompt, QStringLiteral("确定要删除用户：bob？"));
    QCOMPARE(boxes.Count(), 2);

    // Without a selection.
    users->selectionModel()->clear();
    // Three buttons give three more boxes, from 2 to 5. The text compared is that of the last
    // button, the association one.
    for (const char* button : {"usrEditBtn", "usrDelBtn", "deviceAssociateBtn"}) s.Press(button);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(), 5, kLong);
    QCOMPARE(boxes.LastText(), QStringLiteral("请选中要关联设备的用户"));
}

// The same round for a box. The columns are serial number, name, state and comment; only the
// serial number stays the same throughout and serves as key.
void TestAdminPage::boxesAddEditDelete() {
    BoxRecorder boxes;
    Session s(m_server);
    QVERIFY(s.SignIn());
    QVERIFY(s.Open());
    // The spy exists before the list is shown, so the reply to that switch is caught and the table
    // is filled before the first press.
    QSignalSpy listed(&s.client, &ServerClient::QueryBoxListSignal);
    s.ShowList(1);
    QVERIFY(listed.wait(kLong));
    QTableView* table = s.Boxes();

    AnswerDialog<BoxAddDlg>([](BoxAddDlg* d) {
        SetText(d, "snLineEdit", "TB0001");
        SetText(d, "nameLineEdit", kOddName);
        SetText(d, "commentLineEdit", kOddComment);
        Click(d, "okButton");
    });
    s.Press("deviceAddBtn");
    QVERIFY(s.WaitCell(table, "TB0001", 1, kOddName));
    QCOMPARE(Session::Cell(table, Session::RowOf(table, "TB0001"), 3), kOddComment);
    QCOMPARE(Session::Cell(table, Session::RowOf(table, "TB0001"), 2), QStringLiteral("离线"));

    s.Select(table, "TB0001");
    QString shownServer;
    AnswerDialog<BoxEditDlg>([&](BoxEditDlg* d) {
        // Taken before the field is overwritten. Only the presence of a prefilled value is
        // checked, not the value itself.
        shownServer = Child<QLineEdit>(d, "serverLineEdit")->text();
        SetText(d, "nameLineEdit", QStringLiteral("泵房"));
        SetText(d, "serverLineEdit", "10.1.2.3");
        SetText(d, "commentLineEdit", QStringLiteral("新的"));
        Click(d, "okButton");
    });
    s.Press("deviceEditBtn");
    QVERIFY(s.WaitCell(table, "TB0001", 1, QStringLiteral("泵房")));
    QCOMPARE(Session::Cell(table, Session::RowOf(table, "TB0001"), 3), QStringLiteral("新的"));
    QVERIFY(!shownServer.isEmpty());
    // The server field has no column in the table, so it is read from the page's last list. Table
    // and list have the same order here because nothing is filtered or sorted, and value() gives
    // an empty record while the row is not found.
    QTRY_COMPARE_WITH_TIMEOUT(s.page->LastBoxList().value(Session::RowOf(table, "TB0001")).strServerIP,
                              QStringLiteral("10.1.2.3"), kLong);

    s.Select(table, "TB0001");
    AnswerDialog<BoxDeleteDlg>([](BoxDeleteDlg* d) { Click(d, "okButton"); });
    s.Press("deviceDelBtn");
    QVERIFY(s.WaitGone(table, "TB0001"));
    // Adding, editing and deleting went through without a message box, so the three counted next
    // come from the presses without a selection.
    QCOMPARE(boxes.Count(), 0);

    table->selectionModel()->clear();
    for (const char* button : {"deviceEditBtn", "deviceDelBtn", "deviceAssociateBtn_2"}) s.Press(button);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(), 3, kLong);
    QCOMPARE(boxes.LastText(), QStringLiteral("请选中要关联用户的设备"));
}

// The changes are made beside the page: dave is registered through the client, then signs in and
// adds a box through the server helper. The page has to pick them up by itself.
void TestAdminPage::refreshShowsOutsideChanges() {
    BoxRecorder boxes;
    Session s(m_server);
    QVERIFY(s.SignIn());
    QVERIFY(s.Open());
    stUsrInfoData dave = Usr("dave");
    dave.strUsrPasswd = "Passw0rd1";
    // Flag 1 is the add permission, given to dave before he adds a box with his own token.
    dave.nAccessFlags = 1;
    QVERIFY(s.Call(&ServerClient::RegisterUsrSignal, [&] { s.client.RegisterUsr(dave); }));

    // Nothing pressed: the 3 s refresh shows dave signing in, then the box dave adds.
    const QByteArray token = m_server.Login("dave", "Passw0rd1");
    QVERIFY(!token.isEmpty());
    QVERIFY(s.WaitCell(s.Users(), "dave", 1, QStringLiteral("在线")));
    s.ShowList(1);
    QVERIFY(m_server.AddBox(token, "DV01", "dave's"));
    QVERIFY(s.WaitCell(s.Boxes(), "DV01", 1, QStringLiteral("dave's")));
    m_server.Get(ServerPaths::PathLogout, {{"token", token}});
    QCOMPARE(boxes.Count(), 0);
}

void TestAdminPage::listKeepsSelectionAndStates() {
    // Lists given straight to the page through the client's signals, to control their order.
    BoxRecorder boxes;
    Session s(m_server);
    QVERIFY(s.SignIn());
    QVERIFY(s.Open());
    // Puts the next refresh far beyond the end of the test, so no list from the real server
    // replaces the ones emitted here.
    s.page->SetRefreshInterval(600000);
    QTableView* users = s.Users();
    // Emits a user list as if the server had answered, with only "b" online. The checks follow
    // each call without waiting, so they rely on the page handling the signal before emit returns.
    auto list = [&](QStringList names) {
        QVector<stUsrInfoData> data;
        for (const QString& name : names) data << Usr(name, name == "b");
        emit s.client.QueryUsrListSignal(true, data, QString());
    };
    auto selected = [&] {
        const QModelIndexList rows = users->selectionModel()->selectedRows();
        return rows.size() == 1 ? Session::Cell(users, rows.first().row(), 0) : QStringLiteral("<none>");
    };
    list({"a", "b", "c"});
    QCOMPARE(selected(), QStringLiteral("a"));  // nothing was selected: row 0
    QCOMPARE(Session::Cell(users, 1, 1), QStringLiteral("在线"));
    users->selectRow(2);
    list({"c", "a", "b"});
    QCOMPARE(selected(), QStringLiteral("c"));  // followed by name
    // Row 2 is now "b", which the next list lacks. The selection therefore stays at index 2, where
    // "z" stands.
    users->selectRow(2);
    list({"x", "y", "z", "w"});
    QCOMPARE(Session::Current(users), 2);  // name gone: the same index
    users->selectRow(3);
    list({"k"});
    QCOMPARE(selected(), QStringLiteral("<none>"));  // index beyond the rows
    emit s.client.QueryUsrListSignal(false, {}, QStringLiteral("失败"));
    QCOMPARE(Session::Rows(users), 1);  // a failed list keeps the rows, silently
    QCOMPARE(boxes.Count(), 0);

    QVector<stBoxData> data;
    // The four known states and one unknown, 7. The last must give an empty text and no icon,
    // which is why only row 4 may lack a decoration.
    for (int state : {0, 1, 2, 3, 7}) {
        stBoxData box;
        box.strSN = QString("S%1").arg(state);
        box.nState = state;
        data << box;
    }
    emit s.client.QueryBoxListSignal(true, data, QString());
    const QStringList texts{"离线", "在线", "已占用", "联机", ""};
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(Session::Cell(s.Boxes(), row, 2), texts[row]);
        QCOMPARE(s.Boxes()->model()->index(row, 2).data(Qt::DecorationRole).isNull(), row == 4);
    }
    // Editing a box missing from the last list.
    QCOMPARE(s.page->LastBoxList().size(), 5);
    s.ShowList(1);
    // Replaces the five boxes by an empty list, so the page's own record of boxes no longer
    // matches the row added to the model below.
    emit s.client.QueryBoxListSignal(true, {}, QString());
    // A row the last list lacks, put straight into the table's model.
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(s.Boxes()->model());
    QVERIFY(proxy);
    qobject_cast<ListTableModel*>(proxy->sourceModel())->SetRows({{{"GHOST", "", "", ""}, -1}});
    s.Boxes()->selectRow(0);
    s.Press("deviceEditBtn");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.LastText(), QStringLiteral("设备不存在"), kLong);
}

// Both tables filtered and sorted: the buttons act on the row shown, the selection follows its row across
// refreshes, a filter that hides it leaves none; checks against every user still see the hidden ones.
void TestAdminPage::filterAndSortActOnShownRows() {
    BoxRecorder boxes;
    Session s(m_server);
    QVERIFY(s.SignIn());
    QVERIFY(s.Open());
    // A short interval makes several refreshes pass during the test, each of which could disturb
    // filter, order or selection.
    s.page->SetRefreshInterval(100);
    for (const char* name : {"flt10", "flt9", "flt2"}) {
        stUsrInfoData usr = Usr(name);
        usr.strUsrPasswd = "Passw0rd1";
        QVERIFY(s.Call(&ServerClient::RegisterUsrSignal, [&] { s.client.RegisterUsr(usr); }));
    }
    QTableView* users = s.Users();
    QVERIFY(s.WaitCell(users, "flt2", 1, QStringLiteral("离线")));
    auto* bar = Child<FilterBar>(s.page, "usrFilterBar");
    bar->Edit()->insert("FLT");
    // Typed in capitals, the filter still finds the lower-case names. They appear in the order
    // they were registered, as no sorting is active yet.
    QCOMPARE(Keys(users), (QStringList{"flt10", "flt9", "flt2"}));
    ClickHeader(users, 0);
    // Digits are compared as numbers: plain text order would put flt10 before flt2. The second
    // click on the header reverses the order.
    QCOMPARE(Keys(users), (QStringList{"flt2", "flt9", "flt10"}));
    ClickHeader(users, 0);
    QCOMPARE(Keys(users), (QStringList{"flt10", "flt9", "flt2"}));

    s.Select(users, "flt9");
    QSignalSpy lists(&s.client, &ServerClient::QueryUsrListSignal);
    // Waiting for two more lists makes sure that refreshes have really happened before the
    // selection is checked.
    QTRY_VERIFY_WITH_TIMEOUT(lists.size() >= 2, kLong);
    QCOMPARE(Session::Cell(users, Session::Current(users), 0), QStringLiteral("flt9"));
    AnswerDialog<UserDeleteDlg>([](UserDeleteDlg* d) { Click(d, "okBtn"); });
    s.Press("usrDelBtn");
    QVERIFY(s.WaitGone(users, "flt9"));
    // The deleted user is the one selected in the sorted view, not whatever stood at that row in
    // the unsorted list, and the descending order is kept.
    QCOMPARE(Keys(users), (QStringList{"flt10", "flt2"}));

    // A name the filter hides still conflicts.
    bar->SetText("zzz");
    QCOMPARE(Session::Rows(users), 0);
    AnswerDialog<UserInfoDlg>([](UserInfoDlg* d) { FillUser(d, "flt2", "Passw0rd1", "", 0); });
    s.Press("usrAddBtn");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.LastText(), QStringLiteral("新增用户失败，用户名冲突"), kLong);

    // Hidden by the filter: no row to act on.
    bar->SetText("flt");
    s.Select(users, "flt2");
    // "flt1" still matches flt10 but not flt2, so the selected row disappears while another
    // remains. Neither the filter nor the two refreshes awaited below may move the selection to
    // flt10.
    bar->SetText("flt1");
    QCOMPARE(Session::Current(users), -1);
    lists.clear();
    QTRY_VERIFY_WITH_TIMEOUT(lists.size() >= 2, kLong);
    QCOMPARE(Session::Current(users), -1);
    for (const char* button : {"usrEditBtn", "usrDelBtn", "deviceAssociateBtn"}) s.Press(button);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.LastText(), QStringLiteral("请选中要关联设备的用户"), kLong);
    // One box from the name conflict and three from the buttons pressed without a row.
    QCOMPARE(boxes.Count(), 4);

    // The box table has its own bar, which Ctrl+F reaches once its list shows.
    QVERIFY(m_server.AddBox(s.Token(), "FB10", "甲"));
    QVERIFY(m_server.AddBox(s.Token(), "FB9", "乙"));
    s.ShowList(1);
    QTableView* table = s.Boxes();
    QVERIFY(s.WaitCell(table, "FB9", 1, QStringLiteral("乙")));
    s.page->activateWindow();
    // Shortcuts work only in the active window, so the key press has to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(s.page));
    auto* boxBar = Child<FilterBar>(s.page, "deviceFilterBar");
    // The key goes to the combo box rather than the filter bar, which shows that the shortcut is
    // found from another widget of the page.
    QTest::keyClick(Child<QComboBox>(s.page, "pageCtrlComboBox"), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(boxBar->Edit()->hasFocus());
    QTest::keyClicks(boxBar->Edit(), "fb");
    ClickHeader(table, 0);
    // The number order applies here too, with FB9 before FB10. The deletion that follows must
    // again hit the row shown.
    QCOMPARE(Keys(table), (QStringList{"FB9", "FB10"}));
    s.Select(table, "FB10");
    AnswerDialog<BoxDeleteDlg>([](BoxDeleteDlg* d) { Click(d, "okButton"); });
    s.Press("deviceDelBtn");
    QVERIFY(s.WaitGone(table, "FB10"));
    QCOMPARE(Keys(table), QStringList{"FB9"});
    QCOMPARE(boxes.Count(), 4);
}

// Fixes the limit at 2000 listed users: with 1999 the add dialog still opens, with 2000 the page
// refuses first. The lists are emitted, so no such number has to be registered.
void TestAdminPage::tooManyUsersRefusedBeforeDialog() {
    BoxRecorder boxes;
    Session s(m_server);
    QVERIFY(s.SignIn());
    QVERIFY(s.Open());
    s.page->SetRefreshInterval(600000);
    for (int count : {1999, 2000}) {
        QVector<stUsrInfoData> data;
        for (int i = 0; i < count; ++i) data << Usr(QString("u%1").arg(i));
        emit s.client.QueryUsrListSignal(true, data, QString());
        QCOMPARE(Session::Rows(s.Users()), count);
        bool opened = false;
        AnswerDialog<UserInfoDlg>([&](UserInfoDlg* d) {
            opened = true;
            d->reject();
        });
        // Clears the record in each pass, so the text or count checked below belongs to this
        // press.
        boxes.Clear();
        s.Press("usrAddBtn");
        if (count == 1999) {
            QTRY_VERIFY_WITH_TIMEOUT(opened, kLong);
            QCOMPARE(boxes.Count(), 0);
        } else {
            // The dialog must not open, so the answer prepared above stays unused until cleanup()
            // cancels it.
            QTRY_COMPARE_WITH_TIMEOUT(boxes.LastText(), QStringLiteral("新增用户失败，用户过多"), kLong);
            QVERIFY(!opened);
        }
    }
}

// Bindings made on one side show on the other, through the page's own dialogs; the user then reaches
// exactly the boxes bound to him.
void TestAdminPage::associationsBothWays() {
    BoxRecorder boxes;
    Session s(m_server);
    QVERIFY(s.SignIn());
    QVERIFY(s.Open());
    for (const QByteArray user : {"ann", "ben"}) QVERIFY(m_server.AddUser(s.Token(), user, "Passw0rd1"));
    for (const QByteArray sn : {"AS01", "AS02", "AS03"}) QVERIFY(m_server.AddBox(s.Token(), sn, "名" + sn));
    // Other tests leave users on the same server, so the association dialogs may list more than
    // these five. The helper below drops the rest.
    const QStringList mine{"AS01", "AS02", "AS03", "ann", "ben"};
    // The rows of this test in an association dialog, as "key:0/1".
    auto rows = [&](QWidget* d, const char* table, int key) {
        // The last argument is the column that holds the key: 2 for the serial number, 1 for the
        // user name. QMap iterates in key order, so the text does not depend on the order of the
        // rows.
        QStringList out;
        const QMap<QString, bool> all = Bindings(Child<QTableWidget>(d, table), key);
        for (auto it = all.begin(); it != all.end(); ++it)
            if (mine.contains(it.key())) out << it.key() + (it.value() ? ":1" : ":0");
        return out.join(' ');
    };
    // Opens the boxes of a user, checks what is ticked, applies the changes and waits for the save.
    auto userSide = [&](const QString& user, const QString& expected, QMap<QString, bool> change) {
        // An empty change only looks and cancels. The helper returns false instead of using
        // QVERIFY, which returns without a value and so cannot stand in a lambda returning bool;
        // the caller verifies the result.
        s.ShowList(0);
        if (!s.WaitCell(s.Users(), user, 1, QStringLiteral("离线"))) return false;
        s.Select(s.Users(), user);
        QString shown;
        AnswerDialog<BoxAssociateDlg>([&](BoxAssociateDlg* d) {
            // Recorded before the changes are applied, so expected describes the state on opening,
            // not after the save.
            shown = rows(d, "boxTableWidget", 2);
            for (auto it = change.begin(); it != change.end(); ++it)
                SetBound(Child<QTableWidget>(d, "boxTableWidget"), 2, it.key(), it.value());
            Click(d, change.isEmpty() ? "cancelButton" : "okButton");
        });
        if (change.isEmpty()) {
            s.Press("deviceAssociateBtn");
            // A cancel sends nothing, so there is no save reply to wait for; the filled text shows
            // that the dialog was opened.
            if (!QTest::qWaitFor([&] { return !shown.isEmpty(); }, kLong)) return false;
        } else if (!s.Call(&ServerClient::SetUsrDeviceAssocInfoSignal, [&] { s.Press("deviceAssociateBtn"); })) {
            return false;
        }
        if (shown == expected) return true;
        // Prints both states, as the caller's QVERIFY only reports that the result was false.
        qWarning("boxes of %s: %s, not %s", qPrintable(user), qPrintable(shown), qPrintable(expected));
        return false;
    };
    // The mirror image of userSide: it opens the users of a box, with the user name as key and the
    // reply for the other direction as the signal to wait for.
    auto boxSide = [&](const QString& sn, const QString& expected, QMap<QString, bool> change) {
        s.ShowList(1);
        if (!s.WaitCell(s.Boxes(), sn, 1, "名" + sn)) return false;
        s.Select(s.Boxes(), sn);
        QString shown;
        AnswerDialog<UserAssociateDlg>([&](UserAssociateDlg* d) {
            shown = rows(d, "usrTableWidget", 1);
            for (auto it = change.begin(); it != change.end(); ++it)
                SetBound(Child<QTableWidget>(d, "usrTableWidget"), 1, it.key(), it.value());
            Click(d, change.isEmpty() ? "cancelButton" : "okButton");
        });
        if (change.isEmpty()) {
            s.Press("deviceAssociateBtn_2");
            if (!QTest::qWaitFor([&] { return !shown.isEmpty(); }, kLong)) return false;
        } else if (!s.Call(&ServerClient::SetDeviceUsrAssocInfoSignal, [&] { s.Press("deviceAssociateBtn_2"); })) {
            return false;
        }
        if (shown == expected) return true;
        qWarning("users of %s: %s, not %s", qPrintable(sn), qPrintable(shown), qPrintable(expected));
        return false;
    };
    // The boxes the user himself is shown.
    auto reached = [&](const QByteArray& user) {
        // Signs in as the user and lists the devices his own token gives. The sign-out matters,
        // because userSide() waits until the user is shown as offline.
        const QByteArray token = m_server.Login(user, "Passw0rd1");
        QStringList sns;
        for (const QJsonValue& box :
             m_server.Get(ServerPaths::PathDeviceList, {{"token", token}}).json.value("devices").toArray())
            sns << box.toObject().value("sn").toString();
        m_server.Get(ServerPaths::PathLogout, {{"token", token}});
        sns.sort();
        return sns.join(' ');
    };

    // Ann gets AS01 and AS03, then AS01 goes to ben from the box side, which leaves ann AS03 and
    // ben AS01.
    QVERIFY(userSide("ann", "AS01:0 AS02:0 AS03:0", {{"AS01", true}, {"AS03", true}}));
    QVERIFY(boxSide("AS01", "ann:1 ben:0", {{"ann", false}, {"ben", true}}));  // moved from ann to ben
    QVERIFY(boxSide("AS03", "ann:1 ben:0", {}));
    QVERIFY(userSide("ben", "AS01:1 AS02:0 AS03:0", {}));
    QCOMPARE(reached("ann"), QStringLiteral("AS03"));
    QCOMPARE(reached("ben"), QStringLiteral("AS01"));
    // Unbinds and binds in a single save: ann gives up AS03 and gets AS02, which both box dialogs
    // must then show.
    QVERIFY(userSide("ann", "AS01:0 AS02:0 AS03:1", {{"AS03", false}, {"AS02", true}}));
    QVERIFY(boxSide("AS03", "ann:0 ben:0", {}));
    QVERIFY(boxSide("AS02", "ann:1 ben:0", {}));
    QCOMPARE(reached("ann"), QStringLiteral("AS02"));
    QCOMPARE(boxes.Count(), 0);
}

// One administrator sign-in at a time; the next session, right after the first signed out, may change
// and delete all the first one made. Texts at their limits, surrogate pairs included, come back intact.
void TestAdminPage::nextSessionChangesWhatTheFirstMade() {
    BoxRecorder boxes;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    const QString name32 = QString(30, QChar(0x540D)) + emoji;
    // 240 characters, 5 of punctuation, two emoji of 2 units each and one letter: 240 + 5 + 4 + 1
    // = 250. The name reaches its limit the same way with 30 + 2 = 32.
    const QString comment250 = QString(240, QChar(0x5907)) + QStringLiteral("'\";--") + emoji + emoji + "x";
    QCOMPARE(name32.size(), 32);
    QCOMPARE(comment250.size(), 250);
    {
        Session first(m_server);
        QVERIFY(first.SignIn());
        QVERIFY(first.Open());
        AnswerDialog<UserInfoDlg>([&](UserInfoDlg* d) { FillUser(d, name32, "Passw0rd1", comment250, 7); });
        first.Press("usrAddBtn");
        QVERIFY(first.WaitCell(first.Users(), name32, 2, comment250));
        QVERIFY(m_server.AddBox(first.Token(), "NS01", "next"));
        QVERIFY(m_server.Associate(first.Token(), name32.toUtf8(), {"NS01"}));

        // A second sign-in while the first session is active has to fail, with the text that the
        // login rule gives for result 2.
        Session refused(m_server);
        QVERIFY(!refused.SignIn());
        QCOMPARE(refused.signInText, ResultText(ReplyTexts::kLoginRule, 2));
        // Called by name through the meta-object. Within one thread this runs the slot before
        // returning, so the exit can be counted on the next line.
        QMetaObject::invokeMethod(first.page, "Exit");
        QCOMPARE(first.exits->size(), 1);
    }
    Session s(m_server);
    QVERIFY(s.SignIn());  // at once: the sign-out ended the first session
    QVERIFY(s.Open());
    QTableView* users = s.Users();
    QVERIFY(s.WaitCell(users, name32, 2, comment250));

    s.Select(users, name32);
    QString shownComment;
    AnswerDialog<UserInfoDlg>([&](UserInfoDlg* d) {
        shownComment = Child<QLineEdit>(d, "commentLineEdit")->text();
        // Clears comment and permissions. The empty password is allowed when editing.
        FillUser(d, name32, "", "", 0);
    });
    s.Press("usrEditBtn");
    QVERIFY(s.WaitCell(users, name32, 2, ""));
    QCOMPARE(shownComment, comment250);

    s.Select(users, name32);
    QString bound;
    AnswerDialog<BoxAssociateDlg>([&](BoxAssociateDlg* d) {
        auto* table = Child<QTableWidget>(d, "boxTableWidget");
        // "yes" or "no" is noted before the tick is removed; an empty text would mean that the
        // dialog was never answered.
        bound = Bindings(table, 2).value("NS01") ? "yes" : "no";
        SetBound(table, 2, "NS01", false);
        Click(d, "okButton");
    });
    QVERIFY(s.Call(&ServerClient::SetUsrDeviceAssocInfoSignal, [&] { s.Press("deviceAssociateBtn"); }));
    QCOMPARE(bound, QStringLiteral("yes"));

    s.Select(users, name32);
    AnswerDialog<UserDeleteDlg>([](UserDeleteDlg* d) { Click(d, "okBtn"); });
    s.Press("usrDelBtn");
    QVERIFY(s.WaitGone(users, name32));
    // Deleting the user leaves the box in place, so it has to be found and removed separately.
    s.ShowList(1);
    QVERIFY(s.WaitCell(s.Boxes(), "NS01", 1, "next"));
    s.Select(s.Boxes(), "NS01");
    AnswerDialog<BoxDeleteDlg>([](BoxDeleteDlg* d) { Click(d, "okButton"); });
    s.Press("deviceDelBtn");
    QVERIFY(s.WaitGone(s.Boxes(), "NS01"));
    QCOMPARE(boxes.Count(), 0);
}

// Changes the administrator's password, which would lock the other tests out of the shared server;
// hence the separate one.
void TestAdminPage::ownPasswordChangeAndNextSession() {
    MgmtServerProcess server;
    QVERIFY(server.Start({"--session-timeout", "600"}));
    BoxRecorder boxes;
    {
        Session s(server);
        QVERIFY(s.SignIn());
        QVERIFY(s.Open());
        AnswerDialog<PasswdModifyDlg>([](PasswdModifyDlg* d) {
            SetText(d, "oldPasswdLineEdit", QString::fromLatin1(MgmtServerProcess::kAdminPassword));
            SetText(d, "newPasswdLineEdit", "NewAdmin123");
            SetText(d, "confirmPasswdLineEdit", "NewAdmin123");
            Click(d, "okButton");
        });
        // Queued, so the call returns at once and the dialog is opened from the event loop that
        // the following wait keeps running.
        QMetaObject::invokeMethod(s.page, "ChangePasswd", Qt::QueuedConnection);
        // A successful change ends the session: the page exits once, asks for a new sign-in and
        // stops listening.
        QTRY_COMPARE_WITH_TIMEOUT(s.exits->size(), 1, kLong);
        QCOMPARE(boxes.LastTitle(), QStringLiteral("重新登录提示"));
        QCOMPARE(boxes.LastText(), QStringLiteral("密码修改了，请重新登录"));
        QVERIFY(!s.page->IsListening());
    }
    // The next administrator session signs in with the new password only.
    Session s(server);
    // Tried before s signs in, since an active administrator session would also cause a refusal
    // and the old password would not be what is tested.
    QVERIFY(!Session(server).SignIn());  // the old password
    QVERIFY(s.SignIn("NewAdmin123"));
    QVERIFY(s.Open());
}

TARVO_WIDGET_TEST_MAIN(TestAdminPage)
#include "tst_adminpage.moc"
