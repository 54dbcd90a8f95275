/*
 * Drives the user page with English switched on and checks the texts a user meets: headers,
 * buttons, filter, menu, message boxes, busy text and tunnel line. One server is started for the
 * whole class, and each test adds its own user and boxes to it, then signs in with a session of
 * its own. Expected texts are compared one by one where the wording matters, and a sweep over the
 * page's shown texts covers the rest. Message boxes are collected while a test runs and compared
 * afterwards.
 */
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "userconsole/BoxTableModel.h"
#include "EnglishBoxes.h"
#include "widgets/FilterBar.h"
#include "TunnelTestSupport.h"
#include "UserPageFixture.h"
#include "WidgetTestMain.h"

using namespace UserPageTest;

// The user page as an English-speaking user sees it, against the real management server.
class TestEnglishUserConsole : public QObject {
    Q_OBJECT

    Peer m_peer;

    static QString Join(const QStringList& list) { return list.join(QLatin1Char('\n')); }

private slots:
    // English is switched on before any page is built. The server is shared by both tests, so a
    // new test needs user names and serial numbers that are not taken yet.
    void initTestCase() {
        QVERIFY(UseEnglish());
        RegisterServerMetaTypes();
        QVERIFY(m_peer.MakeTunnelFolder());
        QVERIFY(m_peer.Start());
    }

    void tableButtonsAndFilter() {
        // Permission 7 grants adding, deleting and editing. The serial number starting with "OFF"
        // keeps the second box from being reported online, which gives one row of each state.
        QVERIFY(m_peer.AddUserWithBoxes("eve", 7, {"EV1", "OFFEV2"}));
        Session s(m_peer);
        QVERIFY(s.SignIn("eve"));
        QVERIFY(s.OpenWithRows(7, 2));
        QStringList headers;
        for (int column = 0; column < s.Table()->model()->columnCount(); ++column)
            headers << s.Table()->model()->headerData(column, Qt::Horizontal).toString();
        // The star column has an empty header; its name appears only as the tooltip checked next.
        QCOMPARE(headers, (QStringList{"Serial Number", "Box Name", "State", "VPN IP", "Comment", ""}));
        const int star = BoxTableModel::ColStar;
        QCOMPARE(s.Table()->model()->headerData(star, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Starred"));
        QCOMPARE(s.Table()->model()->index(0, star).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Star (click or press Ctrl+D)"));
        QCOMPARE(s.StateOf(QStringLiteral("EV1")), QStringLiteral("Online"));
        QCOMPARE(s.StateOf(QStringLiteral("OFFEV2")), QStringLiteral("Offline"));
        QCOMPARE(s.Button("addDevBtn")->text(), QStringLiteral("Add Box"));
        QCOMPARE(s.Button("deviceListQueryBtn")->text(), QStringLiteral("Refresh"));
        auto* filter = s.page->findChild<FilterBar*>();
        QCOMPARE(filter->findChild<QLineEdit*>()->placeholderText(), QStringLiteral("Search"));
        QCOMPARE(filter->CountText(), QStringLiteral("2 of 2"));
        QCOMPARE(filter->findChild<QCheckBox*>(QStringLiteral("favouritesOnly"))->text(),
                 QStringLiteral("Starred only"));
        // The box names and comments in the cells are the server's data; ShownTexts leaves cells out.
        VERIFY_ENGLISH(s.page);

        // The user menu: every item fits the menu.
        auto* menu = s.page->findChild<QMenu*>();
        QStringList items;
        for (QAction* action : menu->actions()) items << action->text();
        QCOMPARE(items, (QStringList{"Change Password", "Export Diagnostics", "Sign Out"}));
        // Unlike exec(), popup() returns without waiting for a choice, so the test can measure the
        // open menu.
        menu->popup(s.page->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(menu->isVisible());
        // A menu narrower than its size hint would cut off its longest item.
        QVERIFY2(menu->width() >= menu->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(menu->width()).arg(menu->sizeHint().width())));
        menu->hide();

        // Nothing selected: the page says so in English.
        EnglishBoxes boxes;
        // The filter matches neither box, so no row is left to be selected and the delete request
        // has nothing to act on.
        filter->SetText(QStringLiteral("nothing like this"));
        QCOMPARE(filter->CountText(), QStringLiteral("0 of 2"));
        // The slot runs directly in this thread, so the message box has been recorded by the time
        // the call returns.
        QMetaObject::invokeMethod(s.page, "DelDevice");
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Error")});
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Select the box to delete.")});
        VERIFY_NO_FAULTS(boxes.faults);
    }

    // Connect offers "Disconnect" once the box is networked; the busy text is English meanwhile.
    void connectAndDisconnect() {
        // Permission 0 is enough here: connecting does not depend on the add, delete and edit
        // bits.
        QVERIFY(m_peer.AddUserWithBoxes("fay", 0, {"FA1"}));
        EnglishBoxes boxes;
        Session s(m_peer);
        QVERIFY(s.SignIn("fay"));
        QVERIFY(s.OpenWithRows(0, 1));
        s.Select(QStringLiteral("FA1"));
        QPushButton* button = s.Button("connectDeviceBtn");
        QCOMPARE(button->text(), QStringLiteral("Connect"));
        // Taken while the button still shows its shorter text, for comparison after the change.
        const int refreshAt = s.Button("deviceListQueryBtn")->x();
        button->click();
        // Read without waiting: the click has to put the busy text up before it returns.
        QCOMPARE(s.Busy()->Text(), QStringLiteral("Connecting to the box..."));
        QTRY_COMPARE_WITH_TIMEOUT(s.StateOf(QStringLiteral("FA1")), QStringLiteral("Connected"), kLong);
        QCOMPARE(button->text(), QStringLiteral("Disconnect"));
        // The longer text does not push the buttons after it aside.
        QApplication::sendPostedEvents();
        QCOMPARE(s.Button("deviceListQueryBtn")->x(), refreshAt);
        // The tunnel's line under the table speaks English too.
        QTRY_VERIFY_WITH_TIMEOUT(!s.page->findChild<QLabel*>(QStringLiteral("tunnelStatusLabel"))->text().isEmpty(),
                                 kLong);
        // Comes after the wait for the tunnel line, so that line's text is part of the sweep.
        VERIFY_ENGLISH(s.page);
        button->click();
        // The button changes back within the click, while the state cell has to wait for a new
        // list from the server.
        QCOMPARE(button->text(), QStringLiteral("Connect"));
        QTRY_COMPARE_WITH_TIMEOUT(s.StateOf(QStringLiteral("FA1")), QStringLiteral("Online"), kLong);
        QVERIFY2(boxes.titles.isEmpty(), qPrintable(Join(boxes.texts)));
    }
};

TARVO_WIDGET_TEST_MAIN(TestEnglishUserConsole)
#include "tst_english_userconsole.moc"
