// The admin page and its dialogs in English, against the real management server: a few texts, nothing
// left in Chinese but the peers' data, nothing clipped. TARVO_GRAB_DIR=<folder> saves each window as PNG.

#include <QLineEdit>
#include <QMenu>

#include "AdminPageFixture.h"
#include "admin/BoxAssociateDlg.h"
#include "EnglishUi.h"
#include "admin/UserAssociateDlg.h"
#include "admin/UserDeleteDlg.h"
#include "admin/UserInfoDlg.h"
#include "WidgetTestMain.h"

using namespace AdminPageTest;

namespace {

// What a window shows, looked at while it is up.
struct Look {
    QStringList shown;
    QStringList faults;
};

Look LookAt(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("TARVO_GRAB_DIR");
    if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    return {ShownTexts(w), EnglishFaults(w)};
}

bool Shows(const Look& look, const QString& text) {
    for (const QString& t : look.shown)
        if (t.section(QLatin1Char(':'), 1).trimmed() == text) return true;
    qWarning("not shown: %s", qPrintable(text));
    return false;
}

}  // namespace

class TestEnglishAdmin : public QObject {
    Q_OBJECT

    MgmtServerProcess m_server;

    // Opens a dialog from the page with `press`, looks at it and cancels it.
    template <typename Dlg>
    Look Open(Session& s, const char* press, const char* cancel, const char* name) {
        Look look;
        bool seen = false;
        AnswerDialog<Dlg>([&](Dlg* d) {
            look = LookAt(d, name);
            seen = true;
            Click(d, cancel);
        });
        s.Press(press);
        if (!QTest::qWaitFor([&] { return seen; }, kLong)) qWarning("%s did not open", name);
        CancelAnswers();
        return look;
    }

private slots:
    void initTestCase() {
        QVERIFY(UseEnglish());
        RegisterServerMetaTypes();
        QVERIFY2(m_server.Start({"--session-timeout", "600"}), qPrintable(m_server.Log()));
    }

    void pageAndDialogs() {
        BoxRecorder boxes;
        Session s(m_server);
        QVERIFY(s.SignIn());
        QVERIFY(m_server.AddUser(s.Token(), "eve", "Passw0rd1"));
        QVERIFY(m_server.AddBox(s.Token(), "TB01", "pump"));
        QVERIFY(m_server.Associate(s.Token(), "eve", {"TB01"}));
        QVERIFY(s.Open());
        QVERIFY(s.WaitCell(s.Users(), "eve", 1, QStringLiteral("Offline")));

        // The user list.
        Look page = LookAt(s.page, "admin_users");
        QVERIFY(Shows(page, QStringLiteral("Add User")));
        QVERIFY(Shows(page, QStringLiteral("Associate Boxes")));
        QVERIFY(Shows(page, QStringLiteral("User Name")));
        QVERIFY(Shows(page, QStringLiteral("Boxes")));  // the list chooser
        VERIFY_NO_FAULTS(page.faults);
        QStringList menu;
        for (QAction* action : s.page->findChild<QMenu*>()->actions()) menu << action->text();
        QCOMPARE(menu, (QStringList{QStringLiteral("Change Password"), QStringLiteral("Sign Out")}));

        // Nothing selected: the page says so in English.
        s.Users()->clearSelection();
        s.Users()->setCurrentIndex(QModelIndex());
        s.Press("usrEditBtn");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(QStringLiteral("Error")), 1, kLong);
        QCOMPARE(boxes.LastText(), QStringLiteral("Select the user to edit."));

        // The user dialogs.
        Look add = Open<UserInfoDlg>(s, "usrAddBtn", "cancelBtn", "admin_useradd");
        QVERIFY(Shows(add, QStringLiteral("Add User")));
        QVERIFY(Shows(add, QStringLiteral("Box rights:")));
        VERIFY_NO_FAULTS(add.faults);

        s.Select(s.Users(), "eve");
        Look edit = Open<UserInfoDlg>(s, "usrEditBtn", "cancelBtn", "admin_useredit");
        QVERIFY(Shows(edit, QStringLiteral("Edit User")));
        QVERIFY(Shows(edit, QStringLiteral("Password:")));
        VERIFY_NO_FAULTS(edit.faults);

        Look del = Open<UserDeleteDlg>(s, "usrDelBtn", "cancelBtn", "admin_userdelete");
        QVERIFY(Shows(del, QStringLiteral("Delete the user eve?")));
        VERIFY_NO_FAULTS(del.faults);

        Look boxesOfUser = Open<BoxAssociateDlg>(s, "deviceAssociateBtn", "cancelButton", "admin_boxesofuser");
        QVERIFY(Shows(boxesOfUser, QStringLiteral("Box Associations")));
        QVERIFY(Shows(boxesOfUser, QStringLiteral("Serial Number")));
        QVERIFY(Shows(boxesOfUser, QStringLiteral("Cancel")));
        VERIFY_NO_FAULTS(boxesOfUser.faults);

        // The box list and the users of a box.
        s.ShowList(1);
        QVERIFY(s.WaitCell(s.Boxes(), "TB01", 2, QStringLiteral("Offline")));
        page = LookAt(s.page, "admin_boxes");
        QVERIFY(Shows(page, QStringLiteral("Associate Users")));
        QVERIFY(Shows(page, QStringLiteral("Serial Number")));
        QVERIFY(Shows(page, QStringLiteral("Box Name")));
        VERIFY_NO_FAULTS(page.faults);

        s.Select(s.Boxes(), "TB01");
        Look usersOfBox = Open<UserAssociateDlg>(s, "deviceAssociateBtn_2", "cancelButton", "admin_usersofbox");
        QVERIFY(Shows(usersOfBox, QStringLiteral("User Associations")));
        QVERIFY(Shows(usersOfBox, QStringLiteral("Bound")));
        VERIFY_NO_FAULTS(usersOfBox.faults);
        QCOMPARE(boxes.Count(), 1);
    }
};

TARVO_WIDGET_TEST_MAIN(TestEnglishAdmin)
#include "tst_english_admin.moc"
