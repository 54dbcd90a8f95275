/*
 * Opens the add, edit, delete and password dialogs in English and compares titles, labels and
 * error messages word for word. The language is switched once in initTestCase, which Qt Test runs
 * before the other slots, so the dialogs are built after it. Each test finds widgets by object
 * name, checks the fixed texts, shows the dialog and, except for the delete dialog, clicks OK on
 * bad input and reads msgLabel. A new dialog is built for each data row, so no message carries
 * over.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "forms/BoxAddDlg.h"
#include "forms/BoxDeleteDlg.h"
#include "forms/BoxEditDlg.h"
#include "EnglishUi.h"
#include "forms/PasswdModifyDlg.h"
#include "WidgetTestMain.h"

namespace {

// Tries a label first, then a button. A name that fits neither gives a text such as "<no
// okButton>", so the comparison fails with the missing name in its output instead of crashing on a
// null pointer.
QString Text(QWidget* dialog, const char* name) {
    if (auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
    if (auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name))) return button->text();
    return QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// Shows the dialog and checks that it holds no Chinese and cuts no text.
#define CHECK_SHOWN(dialog)                               \
    do {                                                  \
        (dialog).show();                                  \
        QVERIFY(QTest::qWaitForWindowExposed(&(dialog))); \
        VERIFY_ENGLISH(&(dialog));                        \
    } while (0)

}  // namespace

// The box dialogs and the password dialog, as an English-speaking user sees them.
class TestEnglishForms : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the other tests, so no dialog is judged in the wrong
    // language.
    void initTestCase() { QVERIFY(UseEnglish()); }

    void addBox_data() {
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("message");
        QTest::newRow("no serial number") << ""
                                          << "Enter a serial number.";
        QTest::newRow("bad serial number") << "TB-1"
                                           << "The serial number may hold only letters and digits.";
    }
    void addBox() {
        QFETCH(QString, sn);
        QFETCH(QString, message);
        BoxAddDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Box"));
        QCOMPARE(Text(&dialog, "snLabel"), QStringLiteral("Serial number:"));
        QCOMPARE(Text(&dialog, "okButton"), QStringLiteral("OK"));
        // The preset name stays untouched below, so only the serial number can be refused.
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->text(), QStringLiteral("Box"));
        CHECK_SHOWN(dialog);
        dialog.findChild<QLineEdit*>(QStringLiteral("snLineEdit"))->setText(sn);
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(Text(&dialog, "msgLabel"), message);
        // Checked a second time because the error message appears only after the click.
        VERIFY_ENGLISH(&dialog);
    }

    void editBox() {
        stBoxData box;
        box.strSN = QStringLiteral("TB7");
        box.strName = QStringLiteral("pump");
        box.strServerIP = QStringLiteral("10.8.0.1");
        BoxEditDlg dialog(box);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Box"));
        QCOMPARE(Text(&dialog, "commentLabel"), QStringLiteral("Comment:"));
        CHECK_SHOWN(dialog);
        // The name "pump" passes its rule, so the emptied server field is what OK refuses.
        dialog.findChild<QLineEdit*>(QStringLiteral("serverLineEdit"))->clear();
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(Text(&dialog, "msgLabel"), QStringLiteral("Enter the VPN server address."));
        VERIFY_ENGLISH(&dialog);
    }

    void deleteBox() {
        // The name is the box's own, shown as it came.
        BoxDeleteDlg dialog(QStringLiteral("Pump house 7 (north)"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete Box"));
        QCOMPARE(Text(&dialog, "deleteInfoLabel"), QStringLiteral("Delete the box “Pump house 7 (north)”?"));
        CHECK_SHOWN(dialog);
    }

    void changePassword_data() {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        // Three characters are too few, and the empty confirmation is not mentioned: the length of
        // the new password is judged first.
        QTest::newRow("short") << "abc"
                               << ""
                               << "The password must have at least 8 characters.";
        // Both have 8 characters, the least allowed, so the length rule passes and the last letter
        // decides.
        QTest::newRow("differ") << "abcdefgh"
                                << "abcdefgx"
                                << "The two new passwords differ.";
    }
    void changePassword() {
        QFETCH(QString, newPassword);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        PasswdModifyDlg dialog(QStringLiteral("demo"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Password of demo"));
        QCOMPARE(Text(&dialog, "titleLabel"), QStringLiteral("Change Password"));
        CHECK_SHOWN(dialog);
        // Twelve characters satisfy the rules for the old password, so the message must come from
        // the new one or its confirmation.
        dialog.findChild<QLineEdit*>(QStringLiteral("oldPasswdLineEdit"))->setText(QStringLiteral("old-password"));
        dialog.findChild<QLineEdit*>(QStringLiteral("newPasswdLineEdit"))->setText(newPassword);
        dialog.findChild<QLineEdit*>(QStringLiteral("confirmPasswdLineEdit"))->setText(confirm);
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(Text(&dialog, "msgLabel"), message);
        VERIFY_ENGLISH(&dialog);
        // Set TARVO_GRAB to an existing folder to keep a picture of the dialog with its error.
        // Both rows write the same file name, so the picture of the last row remains.
        if (!qEnvironmentVariableIsEmpty("TARVO_GRAB"))
            dialog.grab().save(qEnvironmentVariable("TARVO_GRAB") + "/passwd.png");
    }
};

TARVO_WIDGET_TEST_MAIN(TestEnglishForms)
#include "tst_english_forms.moc"
