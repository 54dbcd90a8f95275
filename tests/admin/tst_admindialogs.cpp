/*
 * Drives the four administration dialogs directly, without a server: user add and edit, user
 * delete, and the two association tables. The tests build a dialog from plain values, reach its
 * widgets by object name through Child(), change or click them, and read the outcome from
 * result(), the labels or the dialog's getter. The input rules of the user dialog come from a data
 * table, while the association tests compare the getter before acceptance, after it and after a
 * cancel. The tests share no state, so their order does not matter.
 */
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "admin/BoxAssociateDlg.h"
#include "EnglishUi.h"
#include "ShownText.h"
#include "admin/UserAssociateDlg.h"
#include "admin/UserDeleteDlg.h"
#include "admin/UserInfoDlg.h"
#include "WidgetTestMain.h"

namespace {

// Finds a descendant by object name and type. A missing one ends the whole program through
// qFatal(), so callers can use the pointer without a null check, but the remaining tests do not
// run.
template <typename T>
T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no child %s", name);
    return child;
}

// The check box is not the cell widget itself but sits inside it, hence the search by type. The
// row must exist and carry a widget in column 0.
QCheckBox* BindBox(QTableWidget* table, int row) {
    return table->cellWidget(row, 0)->findChild<QCheckBox*>();
}

}  // namespace

// Qt Test runs the private slots in the order declared here and pairs usrInfoRules() with the rows
// of usrInfoRules_data() by name. A test has to be declared in this section to be run at all.
class TestAdminDialogs : public QObject {
    Q_OBJECT
private slots:
    void usrInfoRules_data();
    void usrInfoRules();
    void usrInfoPermissionBits();
    void usrInfoEditMode();
    void usrDelete();
    void deviceAssociateReturnsToggledRows();
    void usrAssociateCancelKeepsRecords();
    void chineseTextsFit();
};

// Rows for usrInfoRules(): the mode, three inputs, the expected message and the field that should
// get the focus. The lengths sit on both sides of the limits: names of 32 and 33, passwords of 7,
// 8, 20 and 21, comments of 250 and 251.
void TestAdminDialogs::usrInfoRules_data() {
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("passwd");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QString>("focus");

    // Eight letters and digits, a password that passes, so rows using it can fail only on the name
    // or the comment.
    const QString good = QStringLiteral("abcD1234");
    const QString name32(32, QLatin1Char('n'));
    // Two faults at once: the name is empty and "x" is too short. The name message must win, which
    // pins the order of the checks.
    QTest::newRow("empty name before bad password") << false << ""
                                                    << "x"
                                                    << ""
                                                    << "用户名称不能为空"
                                                    << "usrNameLineEdit";
    QTest::newRow("name 32") << false << name32 << good << ""
                             << ""
                             << "";
    QTest::newRow("name 33") << false << name32 + "n" << good << ""
                             << "用户名太长"
                             << "usrNameLineEdit";
    // 32 characters that take 96 bytes in UTF-8; acceptance shows that the limit counts
    // characters, not bytes.
    QTest::newRow("chinese name 32") << false << QString(32, QChar(0x7528)) << good << ""
                                     << ""
                                     << "";
    QTest::newRow("add: empty password") << false << "bob"
                                         << ""
                                         << ""
                                         << "用户密码不能为空"
                                         << "usrPasswdLineEdit";
    // In edit mode an empty password is accepted, whereas the same input in add mode is refused by
    // the row before.
    QTest::newRow("edit: empty password") << true << "bob"
                                          << ""
                                          << ""
                                          << ""
                                          << "";
    QTest::newRow("password 7") << false << "bob"
                                << "abc1234"
                                << ""
                                << "用户密码太短"
                                << "usrPasswdLineEdit";
    QTest::newRow("password 8") << false << "bob"
                                << "abcd1234"
                                << ""
                                << ""
                                << "";
    QTest::newRow("password 20") << false << "bob" << QString(20, QLatin1Char('7')) << ""
                                 << ""
                                 << "";
    QTest::newRow("password 21") << false << "bob" << QString(21, QLatin1Char('7')) << ""
                                 << "用户密码太长"
                                 << "usrPasswdLineEdit";
    // Only the empty password is exempt in edit mode: two characters are still too short.
    QTest::newRow("edit: short password still refused") << true << "bob"
                                                        << "a1"
                                                        << ""
                                                        << "用户密码太短"
                                                        << "usrPasswdLineEdit";
    // Nine characters are within 8 to 20, so the underscore alone causes the refusal.
    QTest::newRow("underscore") << false << "bob"
                                << "abcd_1234"
                                << ""
                                << "用户密码只能为字母和数字"
                                << "usrPasswdLineEdit";
    // The umlauts are letters to Unicode but not to this rule, so a check with
    // QChar::isLetterOrNumber() would be too wide.
    QTest::newRow("non-ascii letters") << false << "bob"
                                       << "pässwörd1"
                                       << ""
                                       << "用户密码只能为字母和数字"
                                       << "usrPasswdLineEdit";
    // Exactly 8 characters with the quote counted, so the length check passes and the character
    // check has to catch it.
    QTest::newRow("sql quote") << false << "bob"
                               << "abc'1234"
                               << ""
                               << "用户密码只能为字母和数字"
                               << "usrPasswdLineEdit";
    QTest::newRow("comment 250") << false << "bob" << good << QString(250, QChar(0x5907)) << ""
                                 << "";
    QTest::newRow("comment 251") << false << "bob" << good << QString(251, QLatin1Char('c')) << "用户备注太长"
                                 << "commentLineEdit";
    // Both password and comment are wrong; together with the first row this fixes the order as
    // name, password, comment.
    QTest::newRow("long comment after bad password") << false << "bob"
                                                     << "short" << QString(251, QLatin1Char('c')) << "用户密码太短"
                                                     << "usrPasswdLineEdit";
}

// Runs one row: fill the dialog, click OK, then check either the accepted values or the refusal.
// Edit mode gets its inputs through the constructor, add mode through the fields of the empty
// form.
void TestAdminDialogs::usrInfoRules() {
    QFETCH(bool, editMode);
    QFETCH(QString, name);
    QFETCH(QString, passwd);
    QFETCH(QString, comment);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    QScopedPointer<UserInfoDlg> dialog(editMode ? new UserInfoDlg(name, passwd, comment, 0) : new UserInfoDlg());
    dialog->show();
    // The refusal branch checks the keyboard focus, which needs a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    if (!editMode) {
        Child<QLineEdit>(dialog.data(), "usrNameLineEdit")->setText(name);
        Child<QLineEdit>(dialog.data(), "usrPasswdLineEdit")->setText(passwd);
        Child<QLineEdit>(dialog.data(), "commentLineEdit")->setText(comment);
    }
    QTest::mouseClick(Child<QPushButton>(dialog.data(), "okBtn"), Qt::LeftButton);

    QLabel* msg = Child<QLabel>(dialog.data(), "msgLabel");
    if (message.isEmpty()) {
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(msg->text().isEmpty());
        QString outName, outPasswd, outComment;
        // Starts at a value that no combination of the three permission boxes gives, so the 0
        // checked below must come from GetUsrInfo().
        int flags = -1;
        dialog->GetUsrInfo(outName, outPasswd, outComment, flags);
        QCOMPARE(outName, name);
        QCOMPARE(outPasswd, passwd);
        QCOMPARE(outComment, comment);
        QCOMPARE(flags, 0);
        return;
    }
    // A refusal keeps the dialog open, explains itself in red and moves the focus to the field at
    // fault.
    QVERIFY(dialog->isVisible());
    QCOMPARE(msg->text(), message);
    QCOMPARE(msg->styleSheet(), QStringLiteral("QLabel{color:red;}"));
    // With no focused widget the comparison gets an empty name and fails with a readable message
    // instead of dereferencing null.
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
}

// Each check box stands for one bit: add 1, delete 2, edit 4. The cases take none, one at a time
// and then all three, where 1 + 2 + 4 gives 7.
void TestAdminDialogs::usrInfoPermissionBits() {
    struct Case {
        bool add, del, edit;
        int bits;
    };
    for (const Case& c : {Case{false, false, false, 0}, Case{true, false, false, 1}, Case{false, true, false, 2},
                          Case{false, false, true, 4}, Case{true, true, true, 7}}) {
        // A fresh dialog per case, so no tick carries over. Name and password are valid, which
        // leaves the boxes as the only thing that varies.
        UserInfoDlg dialog;
        Child<QLineEdit>(&dialog, "usrNameLineEdit")->setText("u");
        Child<QLineEdit>(&dialog, "usrPasswdLineEdit")->setText("abcd1234");
        Child<QCheckBox>(&dialog, "enableAddCheckBox")->setChecked(c.add);
        Child<QCheckBox>(&dialog, "enableDelCheckBox")->setChecked(c.del);
        Child<QCheckBox>(&dialog, "enableEditCheckBox")->setChecked(c.edit);
        dialog.accept();
        QString n, p, m;
        int bits = -1;
        dialog.GetUsrInfo(n, p, m, bits);
        QCOMPARE(bits, c.bits);
    }
}

void TestAdminDialogs::usrInfoEditMode() {
    // Announces the debug line expected from the destructor. Qt Test swallows it once and fails
    // the test if it never comes.
    QTest::ignoreMessage(QtDebugMsg, "UserInfoDlg::~UserInfoDlg()");
    {
        // Flags 5 is 4 + 1, so edit and add start ticked and delete does not. The password starts
        // empty, which edit mode accepts when Return is pressed further down.
        UserInfoDlg dialog(QStringLiteral("bob"), QString(), QStringLiteral("备注'; --"), 5);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("编辑用户"));
        QVERIFY(Child<QLineEdit>(&dialog, "usrNameLineEdit")->isReadOnly());
        QCOMPARE(Child<QLineEdit>(&dialog, "commentLineEdit")->text(), QStringLiteral("备注'; --"));
        QVERIFY(Child<QCheckBox>(&dialog, "enableAddCheckBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(&dialog, "enableDelCheckBox")->isChecked());
        QVERIFY(Child<QCheckBox>(&dialog, "enableEditCheckBox")->isChecked());
        QCOMPARE(Child<QLineEdit>(&dialog, "usrPasswdLineEdit")->echoMode(), QLineEdit::Password);
        // Return runs the checks like the OK button; Escape does not close the dialog.
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    UserInfoDlg add;
    QCOMPARE(add.windowTitle(), QStringLiteral("添加用户"));
    QVERIFY(!Child<QLineEdit>(&add, "usrNameLineEdit")->isReadOnly());
}

void TestAdminDialogs::usrDelete() {
    // The name contains %2, which a further arg() call on the finished text would take for a
    // placeholder; the prompt must show it unchanged.
    UserDeleteDlg dialog(QStringLiteral("张三%2"));
    QCOMPARE(Child<QLabel>(&dialog, "promptLabel")->text(), QStringLiteral("确定要删除用户：张三%2？"));
    QCOMPARE(Child<QLabel>(&dialog, "dropAssociationLabel")->text(), QStringLiteral("删除将同时解除用户下的设备列表"));
    // A user name from the server is shown as it is, tags and all.
    const QString tagged = QStringLiteral("<s>bob</s><br>alice");
    UserDeleteDlg markup(tagged);
    QCOMPARE(ShownText(Child<QLabel>(&markup, "promptLabel")), QStringLiteral("确定要删除用户：%1？").arg(tagged));
    dialog.show();
    QTest::mouseClick(Child<QPushButton>(&dialog, "cancelBtn"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// After acceptance GetAssocData() returns only the rows whose tick differs from the one passed in,
// carrying the new state.
void TestAdminDialogs::deviceAssociateReturnsToggledRows() {
    QVector<stBoxAssocData> records;
    // Rows 1 and 3 start bound, 0 and 2 unbound. The quotes in the names must reach the table
    // unchanged.
    for (int i = 0; i < 4; ++i)
        records << stBoxAssocData{i % 2 == 1, QStringLiteral("名%1'\"").arg(i), QString("SN%1").arg(i)};
    BoxAssociateDlg dialog(records);
    auto* table = Child<QTableWidget>(&dialog, "boxTableWidget");
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("是否绑定"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("设备名"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("序列号"));
    QCOMPARE(table->columnWidth(0), 60);
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("名2'\""));
    QCOMPARE(table->item(3, 2)->text(), QStringLiteral("SN3"));
    for (int i = 0; i < 4; ++i) QCOMPARE(BindBox(table, i)->isChecked(), i % 2 == 1);
    QCOMPARE(dialog.GetAssocData().size(), 4);  // before acceptance: what was passed in

    // Rows 0 and 3 end up different and row 2 ends as it began, so two records are expected, in
    // row order.
    BindBox(table, 0)->setChecked(true);   // bind
    BindBox(table, 3)->setChecked(false);  // unbind
    BindBox(table, 2)->setChecked(true);   // toggled twice: unchanged
    BindBox(table, 2)->setChecked(false);
    dialog.show();
    QTest::mouseClick(Child<QPushButton>(&dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QVector<stBoxAssocData> changed = dialog.GetAssocData();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed[0].strSN, QStringLiteral("SN0"));
    QVERIFY(changed[0].bContact);
    QCOMPARE(changed[1].strSN, QStringLiteral("SN3"));
    QVERIFY(!changed[1].bContact);

    // Accepting without a change gives an empty list, not the four records.
    BoxAssociateDlg untouched(records);
    untouched.accept();
    QVERIFY(untouched.GetAssocData().isEmpty());
}

// The tick set on eve before closing must not show up: after a cancel the getter returns both
// records with their first flags.
void TestAdminDialogs::usrAssociateCancelKeepsRecords() {
    const QVector<stUsrAssocData> records{{true, "bob", "备注"}, {false, "eve", ""}};
    UserAssociateDlg dialog(records);
    auto* table = Child<QTableWidget>(&dialog, "usrTableWidget");
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("用户名"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("备注信息"));
    QCOMPARE(table->item(0, 2)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    BindBox(table, 1)->setChecked(true);
    dialog.show();
    QTest::mouseClick(Child<QPushButton>(&dialog, "closeBtn"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    const QVector<stUsrAssocData> kept = dialog.GetAssocData();
    QCOMPARE(kept.size(), 2);
    QVERIFY(kept[0].bContact);
    QVERIFY(!kept[1].bContact);

    // The same records with acceptance: only bob's changed row comes back, now unbound, and eve's
    // is left out.
    UserAssociateDlg accepted(records);
    BindBox(Child<QTableWidget>(&accepted, "usrTableWidget"), 0)->setChecked(false);
    accepted.accept();
    QCOMPARE(accepted.GetAssocData().size(), 1);
    QCOMPARE(accepted.GetAssocData()[0].strUsrName, QStringLiteral("bob"));
    QVERIFY(!accepted.GetAssocData()[0].bContact);
}

// The last test can be defined below this line because the class declaration already names it; the
// moc include has to stay after the class.
TARVO_WIDGET_TEST_MAIN(TestAdminDialogs)
// The source texts fit the dialogs' fixed sizes (the English ones are looked at by tst_english_admin).
void TestAdminDialogs::chineseTextsFit() {
    QTest::ignoreMessage(QtDebugMsg, "UserInfoDlg::~UserInfoDlg()");
    UserInfoDlg user;
    UserDeleteDlg drop(QStringLiteral("eve"));
    // With no records, only the dialogs' own texts, such as headers and buttons, are measured.
    BoxAssociateDlg boxes({});
    UserAssociateDlg users({});
    // The element type is spelled out because the four pointers have different types, from which a
    // plain braced list could not be deduced.
    for (QWidget* dialog : std::initializer_list<QWidget*>{&user, &drop, &boxes, &users}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Taken after exposure, once the layout has been applied; the joined list names the texts
        // that do not fit.
        const QStringList clipped = ClippedTexts(dialog);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }
}

#include "tst_admindialogs.moc"
