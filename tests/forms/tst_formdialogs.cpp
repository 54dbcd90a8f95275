/*
 * Checks the behaviour of the add, edit, delete and password dialogs with their Chinese texts:
 * which input OK accepts, what a refusal shows, and what the dialog hands back. The rule tests
 * share one path: Type() fills the fields, ClickOk() presses the button and captures an Outcome,
 * and the getters are read after that. In their data an empty error text means that the input is
 * accepted, and the test bodies branch on it. Rows with several mistakes at once fix the order of
 * the checks. Dialogs are shown before the click, because acceptance is judged partly by the
 * window having closed.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "forms/BoxAddDlg.h"
#include "forms/BoxDeleteDlg.h"
#include "forms/BoxEditDlg.h"
#include "forms/PasswdModifyDlg.h"
#include "ShownText.h"
#include "WidgetTestMain.h"

namespace {

// Callers use the result without testing it, so the warning is what names the widget when an
// object name no longer matches. The default type finds a widget of whatever class, which the key
// tests use for both fields and buttons.
template <typename T = QWidget>
T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child) qWarning("no child %s", name);
    return child;
}

// Replaces the whole text in one step, including a preset one, and sends no key events. Key
// handling is tested separately in keys().
void Type(QWidget* dialog, const char* field, const QString& text) {
    Child<QLineEdit>(dialog, field)->setText(text);
}

// What a click on OK left behind.
struct Outcome {
    // True only when the result is Accepted and the window is hidden as well; a dialog that set
    // its result but stayed open does not count.
    bool accepted;
    QString message;
    // The style sheet carries the colour of the message, red for an error.
    QString style;
    // Object name of the focused child, or empty when there is none.
    QString focus;
};

// click() runs the connected slots before it returns, so the outcome can be read at once.
// focusWidget() gives the dialog's own focus child even if the window is not active, so the result
// does not depend on the desktop. Show the dialog first: without that, being hidden says nothing
// about a close.
Outcome ClickOk(QDialog* dialog) {
    QPushButton* ok = Child<QPushButton>(dialog, "okButton");
    ok->click();
    const QLabel* msg = Child<QLabel>(dialog, "msgLabel");
    const QWidget* focus = dialog->focusWidget();
    return {dialog->result() == QDialog::Accepted && !dialog->isVisible(), msg->text(), msg->styleSheet(),
            focus ? focus->objectName() : QString()};
}

QString Chars(int n, QChar c = QLatin1Char('a')) {
    return QString(n, c);
}

}  // namespace

class TestFormDialogs : public QObject {
    Q_OBJECT

private slots:
    // The rules are judged in the order name, serial number, comment, and only the first failure
    // is reported, with the focus moved to its field.
    void addRules_data() {
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("name");  // "-" leaves the preset text
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::addColumn<QString>("focus");
        QTest::newRow("only a serial number") << "TB100"
                                              << "-"
                                              << ""
                                              << ""
                                              << "";
        // All three fields are wrong: the serial number has a blank, the name is empty and the
        // comment has 251 characters. The name is the one reported.
        QTest::newRow("empty name first") << "bad sn"
                                          << "" << Chars(251) << "设备名不能为空"
                                          << "nameLineEdit";
        // The limit counts characters, not bytes: 32 of these take 96 bytes in UTF-8 and are still
        // accepted, while 33 plain letters in the next row are not.
        QTest::newRow("name of 32") << "TB1" << Chars(32, QChar(0x6CF5)) << ""
                                    << ""
                                    << "";
        QTest::newRow("name of 33") << "TB1" << Chars(33) << ""
                                    << "设备名称太长"
                                    << "nameLineEdit";
        // The comment is too long too, but the serial number is judged before it.
        QTest::newRow("empty serial number") << ""
                                             << "box" << Chars(251) << "序列号不能为空"
                                             << "snLineEdit";
        QTest::newRow("blank in serial") << "TB 1"
                                         << "box"
                                         << ""
                                         << "序列号非法"
                                         << "snLineEdit";
        QTest::newRow("hyphen in serial") << "TB-1"
                                          << "box"
                                          << ""
                                          << "序列号非法"
                                          << "snLineEdit";
        // The last character is a full-width digit. Unicode counts it as a digit, so a check built
        // on QChar::isLetterOrNumber would let it through; the rule accepts ASCII only.
        QTest::newRow("non-ASCII serial") << QString::fromUtf8("TB１") << "box"
                                          << ""
                                          << "序列号非法"
                                          << "snLineEdit";
        // 302 characters pass: the dialog sets no upper limit for the serial number that this row
        // would reach.
        QTest::newRow("long ASCII serial") << Chars(300, 'Z') + "09"
                                           << "box"
                                           << ""
                                           << ""
                                           << "";
        QTest::newRow("comment of 250") << "TB1"
                                        << "box" << Chars(250) << ""
                                        << "";
        // Together with the row before it this fixes the limit: 250 characters pass, 251 do not.
        QTest::newRow("comment of 251") << "TB1"
                                        << "box" << Chars(251) << "注释不能太长"
                                        << "commentLineEdit";
        // A single blank counts as a name and comes back unchanged, so neither the check nor the
        // getter trims.
        QTest::newRow("untrimmed blank name") << "TB1"
                                              << " "
                                              << ""
                                              << ""
                                              << "";
    }
    void addRules() {
        QFETCH(QString, sn);
        QFETCH(QString, name);
        QFETCH(QString, comment);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        BoxAddDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设备添加"));
        QCOMPARE(Child<QLineEdit>(&dialog, "nameLineEdit")->text(), QStringLiteral("设备"));
        dialog.show();
        Type(&dialog, "snLineEdit", sn);
        // The marker row skips this step, so the preset name itself goes through the checks and
        // must come back from the getter.
        if (name != QLatin1String("-")) Type(&dialog, "nameLineEdit", name);
        Type(&dialog, "commentLineEdit", comment);
        const Outcome outcome = ClickOk(&dialog);
        QCOMPARE(outcome.accepted, error.isEmpty());
        QCOMPARE(outcome.message, error);
        if (!error.isEmpty()) {
            QVERIFY(dialog.isVisible());
            QCOMPARE(outcome.style, QStringLiteral("QLabel{color:red;}"));
            QCOMPARE(outcome.focus, focus);
            return;
        }
        QString gotName, gotSn, gotComment;
        // The order is name, serial number, comment. All three are QString, so swapped arguments
        // would compile and show up only in the comparisons below.
        dialog.GetDeviceInfo(gotName, gotSn, gotComment);
        QCOMPARE(gotName, name == QLatin1String("-") ? QStringLiteral("设备") : name);
        QCOMPARE(gotSn, sn);
        QCOMPARE(gotComment, comment);
    }

    // Follows one dialog through two refusals: the message changes at the next OK, not while the
    // field is being edited. The preset name is valid, so both messages concern the serial number.
    void addErrorStaysUntilNextOk() {
        BoxAddDlg dialog;
        dialog.show();
        QCOMPARE(ClickOk(&dialog).message, QStringLiteral("序列号不能为空"));
        Type(&dialog, "snLineEdit", "TB-");  // typing does not clear the message
        QCOMPARE(Child<QLabel>(&dialog, "msgLabel")->text(), QStringLiteral("序列号不能为空"));
        QCOMPARE(ClickOk(&dialog).message, QStringLiteral("序列号非法"));
        // True selects the black style for a plain notice, in contrast to the red of a refusal.
        dialog.SetTip(true, QStringLiteral("ok"));
        QCOMPARE(Child<QLabel>(&dialog, "msgLabel")->styleSheet(), QStringLiteral("QLabel{color:black;}"));
    }

    // The order here is name, server address, comment. The limits are those of the add dialog, but
    // the wording for an overlong name or comment differs, so the texts cannot be shared.
    void editShowsRecordAndChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("error");
        QTest::newRow("unchanged") << "pump"
                                   << "10.8.0.1"
                                   << "old"
                                   << "";
        // The server is empty and the comment too long as well; the name still comes first.
        QTest::newRow("empty name") << ""
                                    << "" << Chars(251) << "设备名不能为空";
        QTest::newRow("name of 32") << Chars(32) << "x"
                                    << ""
                                    << "";
        QTest::newRow("name of 33") << Chars(33) << "10.8.0.1"
                                    << ""
                                    << "设备名过长";
        QTest::newRow("empty server before long comment") << "pump"
                                                          << "" << Chars(251) << "VPN服务器IP地址不能为空";
        // The address only has to be non-empty. Free text passes and is handed back as typed.
        QTest::newRow("server not checked for form") << "pump"
                                                     << "not an address"
                                                     << ""
                                                     << "";
        QTest::newRow("comment of 250") << "pump"
                                        << "10.8.0.1" << Chars(250) << "";
        QTest::newRow("comment of 251") << "pump"
                                        << "10.8.0.1" << Chars(251) << "设备注释过长";
    }
    void editShowsRecordAndChecks() {
        QFETCH(QString, name);
        QFETCH(QString, server);
        QFETCH(QString, comment);
        QFETCH(QString, error);
        stBoxData box;
        box.strSN = QStringLiteral("TB7");
        box.strName = QStringLiteral("pump");
        box.strServerIP = QStringLiteral("10.8.0.1");
        box.strComment = QStringLiteral("old");
        // These three values have no field in the form. They are set away from their defaults so
        // that the checks at the end can tell if the dialog passes them on.
        box.strIP = QStringLiteral("10.9.0.7");
        box.nState = 3;
        box.bOnline = true;
        BoxEditDlg dialog(box);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设备编辑"));
        QLineEdit* sn = Child<QLineEdit>(&dialog, "snLineEdit");
        QCOMPARE(sn->text(), box.strSN);
        QVERIFY(sn->isReadOnly());
        QCOMPARE(Child<QLineEdit>(&dialog, "nameLineEdit")->text(), box.strName);
        QCOMPARE(Child<QLineEdit>(&dialog, "serverLineEdit")->text(), box.strServerIP);
        QCOMPARE(Child<QLineEdit>(&dialog, "commentLineEdit")->text(), box.strComment);
        dialog.show();
        Type(&dialog, "nameLineEdit", name);
        Type(&dialog, "serverLineEdit", server);
        Type(&dialog, "commentLineEdit", comment);
        // Puts the focus elsewhere first, so that finding it on the name field after a refusal
        // proves that the dialog moved it.
        Child<QLineEdit>(&dialog, "commentLineEdit")->setFocus();
        const Outcome outcome = ClickOk(&dialog);
        QCOMPARE(outcome.accepted, error.isEmpty());
        QCOMPARE(outcome.message, error);
        if (!error.isEmpty()) {
            QCOMPARE(outcome.focus, QStringLiteral("nameLineEdit"));  // whichever rule failed
            return;
        }
        stBoxData got;
        // A value that neither the record (3) nor a default (0) has. Reading 0 afterwards shows
        // that the getter overwrites the whole structure and does not merely fill in its own
        // fields.
        got.nState = 9;
        dialog.GetDeviceInfo(got);
        QCOMPARE(got.strSN, box.strSN);
        QCOMPARE(got.strName, name);
        QCOMPARE(got.strServerIP, server);
        QCOMPARE(got.strComment, comment);
        // Only the four fields of the form: everything else at its default.
        QCOMPARE(got.nState, 0);
        QVERIFY(got.strIP.isEmpty());
        QVERIFY(!got.bOnline);
    }

    void deleteAsksWithName() {
        BoxDeleteDlg dialog(QStringLiteral("泵房"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设备删除"));
        QCOMPARE(Child<QLabel>(&dialog, "deleteInfoLabel")->text(), QStringLiteral("确定要删除设备：泵房?"));
        // Qt::ReturnByValue selects the overload that returns a pixmap instead of a pointer. A
        // null pixmap would mean that the picture did not load.
        QVERIFY(!Child<QLabel>(&dialog, "label")->pixmap(Qt::ReturnByValue).isNull());
        dialog.show();
        Child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        for (const char* button : {"cancelButton", "closeBtn"}) {
            BoxDeleteDlg other(QStringLiteral("x"));
            other.show();
            Child<QPushButton>(&other, button)->click();
            // Rejected is also the result of a dialog nobody has touched, so the hidden window is
            // what proves that the button worked.
            QVERIFY(!other.isVisible());
            QCOMPARE(other.result(), int(QDialog::Rejected));
        }
    }

    // A box name from the server is shown as it is: tags in it must not restyle or reword the question.
    void deleteShowsNameAsPlainText() {
        // Left to its automatic format, a QLabel would take this for rich text: the tags would
        // vanish and the question would break into two lines. The expected text keeps them letter
        // for letter.
        const QString name = QStringLiteral("<b>泵房</b><br>全部设备");
        BoxDeleteDlg dialog(name);
        QCOMPARE(ShownText(Child<QLabel>(&dialog, "deleteInfoLabel")), QStringLiteral("确定要删除设备：%1?").arg(name));
    }

    // The fields are judged in the order old, new, confirmation, and a field's length is checked
    // before the next field is looked at. Lengths from 8 to 20 are accepted, both ends included.
    void passwordRules_data() {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("focus");
        const QString ok8 = Chars(8, 'p');
        const QString ok20 = Chars(20, 'q');
        // Takes the shortest allowed old password and the longest allowed new one, so both ends of
        // the range are covered by one accepted row.
        QTest::newRow("8 and 20") << ok8 << ok20 << ok20 << ""
                                  << "";
        // A new password equal to the old one is not refused by the dialog.
        QTest::newRow("old and new equal") << ok8 << ok8 << ok8 << ""
                                           << "";
        QTest::newRow("old empty") << ""
                                   << ""
                                   << ""
                                   << "旧密码不能为空"
                                   << "oldPasswdLineEdit";
        // The new password is empty too, yet the length of the old one is reported.
        QTest::newRow("old of 21") << Chars(21) << ""
                                   << ""
                                   << "密码长度超过20个字节"
                                   << "oldPasswdLineEdit";
        QTest::newRow("old of 7") << Chars(7) << ""
                                  << ""
                                  << "密码长度不能少于8个字节"
                                  << "oldPasswdLineEdit";
        QTest::newRow("new empty") << ok8 << ""
                                   << ""
                                   << "新密码不能为空"
                                   << "newPasswdLineEdit";
        QTest::newRow("new of 21") << ok8 << Chars(21) << Chars(21) << "密码长度超过20个字节"
                                   << "newPasswdLineEdit";
        QTest::newRow("new of 7") << ok8 << Chars(7) << Chars(7) << "密码长度不能少于8个字节"
                                  << "newPasswdLineEdit";
        // An empty confirmation has a message of its own and is not reported as a mismatch.
        QTest::newRow("confirm empty") << ok8 << ok20 << ""
                                       << "确认密码不能为空"
                                       << "confirmPasswdLineEdit";
        // Both have 9 characters and differ only in the first letter's case, so the comparison
        // must be case-sensitive.
        QTest::newRow("confirm differs in case") << ok8 << "Password1"
                                                 << "password1"
                                                 << "确认密码与新密码不一致"
                                                 << "confirmPasswdLineEdit";
    }
    void passwordRules() {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        PasswdModifyDlg dialog(QStringLiteral("alice"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("修改alice密码"));
        QCOMPARE(Child<QLabel>(&dialog, "titleLabel")->text(), QStringLiteral("修改密码"));
        for (const char* field : {"oldPasswdLineEdit", "newPasswdLineEdit", "confirmPasswdLineEdit"}) {
            QCOMPARE(Child<QLineEdit>(&dialog, field)->echoMode(), QLineEdit::Password);
            // Without the context menu the field offers no mouse menu for copy and paste.
            QCOMPARE(Child<QLineEdit>(&dialog, field)->contextMenuPolicy(), Qt::NoContextMenu);
        }
        dialog.show();
        Type(&dialog, "oldPasswdLineEdit", oldPw);
        Type(&dialog, "newPasswdLineEdit", newPw);
        Type(&dialog, "confirmPasswdLineEdit", confirm);
        const Outcome outcome = ClickOk(&dialog);
        QCOMPARE(outcome.accepted, error.isEmpty());
        QCOMPARE(outcome.message, error);
        QString gotOld, gotNew;
        // Read before the branch because both outcomes are checked: the typed passwords after
        // acceptance, two empty strings after a refusal.
        dialog.GetPasswords(gotOld, gotNew);
        if (!error.isEmpty()) {
            QCOMPARE(outcome.focus, focus);
            QVERIFY(gotOld.isEmpty() && gotNew.isEmpty());  // nothing stored before every rule held
            return;
        }
        QCOMPARE(gotOld, oldPw);
        QCOMPARE(gotNew, newPw);
    }

    // Escape never closes; Return clicks OK in the add and password dialogs and does nothing elsewhere.
    void keys_data() {
        // 0 is the add dialog, 1 the password dialog, 2 the edit dialog, and another value the
        // delete dialog; keys() switches on the same numbers.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target");  // the widget with the focus
        QTest::addColumn<bool>("accepted");
        // An empty target puts the focus on the field that keys() picks for the dialog. The second
        // round puts it on OK, since a focused button may handle Return itself before the dialog
        // sees it.
        for (const char* target : {"", "okButton"}) {
            // A byte array lets the row name be joined with "+". newRow() copies the name, so the
            // temporary may go away afterwards.
            const QByteArray t(target);
            const QString focusName = QString::fromLatin1(target);
            QTest::newRow("add Escape " + t) << 0 << int(Qt::Key_Escape) << focusName << false;
            QTest::newRow("add Return " + t) << 0 << int(Qt::Key_Return) << focusName << true;
            QTest::newRow("add Enter " + t) << 0 << int(Qt::Key_Enter) << focusName << true;
            QTest::newRow("password Escape " + t) << 1 << int(Qt::Key_Escape) << focusName << false;
            QTest::newRow("password Return " + t) << 1 << int(Qt::Key_Return) << focusName << true;
            QTest::newRow("edit Escape " + t) << 2 << int(Qt::Key_Escape) << focusName << false;
            // A focused auto-default button in Qt normally answers Return with a click. The edit
            // dialog must suppress that, so even with the focus on OK nothing happens.
            QTest::newRow("edit Return " + t) << 2 << int(Qt::Key_Return) << focusName << false;
            QTest::newRow("edit Enter " + t) << 2 << int(Qt::Key_Enter) << focusName << false;
            QTest::newRow("delete Escape " + t) << 3 << int(Qt::Key_Escape) << focusName << false;
            QTest::newRow("delete Return " + t) << 3 << int(Qt::Key_Return) << focusName << false;
        }
    }
    void keys() {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        // Valid input everywhere, so that whatever reaches OK would close the dialog.
        QScopedPointer<QDialog> dialog;
        // Fits the add and edit dialogs; the other two cases replace it.
        const char* field = "nameLineEdit";
        switch (kind) {
            case 0:
                dialog.reset(new BoxAddDlg);
                Type(dialog.data(), "snLineEdit", "TB1");
                break;
            case 1:
                dialog.reset(new PasswdModifyDlg(QStringLiteral("alice")));
                // Nine characters in all three fields satisfy the length and match rules, and old
                // and new may be equal.
                for (const char* f : {"oldPasswdLineEdit", "newPasswdLineEdit", "confirmPasswdLineEdit"})
                    Type(dialog.data(), f, "password1");
                field = "oldPasswdLineEdit";
                break;
            case 2: {
                stBoxData box;
                box.strSN = box.strName = box.strServerIP = QStringLiteral("x");
                dialog.reset(new BoxEditDlg(box));
                break;
            }
            default:
                dialog.reset(new BoxDeleteDlg(QStringLiteral("x")));
                // This dialog is tested from its OK button in both rounds, so an empty target
                // leads to the same widget as "okButton".
                field = "okButton";
        }
        dialog->show();
        // The temporary behind qPrintable() lives until the end of this statement, which is long
        // enough for the lookup.
        QWidget* focus = Child(dialog.data(), target.isEmpty() ? field : qPrintable(target));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key(key));
        QCOMPARE(dialog->isVisible(), !accepted);
        // 0 is both the starting result and Rejected, so this line alone could not tell an ignored
        // key from a closing Escape; the visibility check before it does.
        QCOMPARE(dialog->result(), accepted ? int(QDialog::Accepted) : 0);
    }

    // Return in the name field takes the same way as a click on OK and does not bypass the rules:
    // the name is preset, the serial number is empty, so the dialog stays open with that message.
    void returnRunsTheChecks() {
        BoxAddDlg dialog;
        dialog.show();
        QTest::keyClick(Child(&dialog, "nameLineEdit"), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(Child<QLabel>(&dialog, "msgLabel")->text(), QStringLiteral("序列号不能为空"));
    }
};

TARVO_WIDGET_TEST_MAIN(TestFormDialogs)
#include "tst_formdialogs.moc"
