// The system information and server address pages on their own forms.

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/AppSettings.h"
#include "confpages/ServerAddressPage.h"
#include "confpages/SystemInfoPage.h"
#include "WidgetTestMain.h"

namespace {

// These object names must match the labels on the page. `Text` uses the result of `findChild`
// without a null check, so a renamed label crashes the test instead of failing a comparison.
const char* const kValueLabels[] = {
    "qornappVersionContentLabel", "sysSNContentLabel",     "sysIPsContentLabel",       "productConfContentLabel",
    "productNumberContentLabel",  "NKVersionContentLabel", "systemTypeContentLabel",   "publishTimeContentLabel",
    "buildVersionContentLabel",   "diskSizeContentLabel",  "usedDiskSizeContentLabel", "availDiskSizeContentLabel",
    "availMemoryContentLabel",
};

// The system tab: a caption beside each value label.
struct SystemForm {
    SystemInfoPage page;
    QString Text(const char* name) { return page.findChild<QLabel*>(QLatin1String(name))->text(); }
    // Tells captions from values by object name: whatever does not end in "ContentLabel" counts as
    // a caption. A value label named differently would slip in here and change the list on reset.
    QStringList Captions() {
        QStringList captions;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (!label->objectName().endsWith("ContentLabel")) captions << label->text();
        return captions;
    }
};

struct VpnForm {
    // Must stay the first member: the pointers below are initialized in declaration order, and
    // `Get` searches this page for them.
    ServerAddressPage page;
    QLineEdit* oldPc = Get<QLineEdit>("oldVpnConfServerLineEdit");
    QLineEdit* newPc = Get<QLineEdit>("vpnConfServerLineEdit");
    QPushButton* button = Get<QPushButton>("pcConfPushButton");
    QLineEdit* oldBox = Get<QLineEdit>("oldBoxVpnServerLineEdit");
    QLineEdit* newBox = Get<QLineEdit>("boxVpnServerLineEdit");
    template <typename W>
    W* Get(const char* name) {
        W* w = page.findChild<W*>(QLatin1String(name));
        // Stops the whole run with the missing name, since the pointers are used later without
        // checks.
        if (!w) qFatal("no widget %s", name);
        return w;
    }
};

// Reads the settings store and not the page, so it shows what was really saved. Returning the
// QVariant keeps "no such key" apart from an empty text.
QVariant Stored() {
    return Platform::OpenSettings()->value(QStringLiteral("vpnConfServer"));
}

}  // namespace

class TestConfPages : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function. Without it a server stored by one test would already fill
    // the old-address field of the next.
    void init() { Platform::OpenSettings()->clear(); }

    void systemPageShowsRecords() {
        SystemForm f;
        // The texts all differ, so a value that lands in the wrong label fails its comparison.
        stRunTimeInfo runTime{"2.4.1", "TB21000001", "10.0.0.2 192.168.1.5", "aux", "TB-2100", "ETH+4G+WIFI"};
        stSysInfo sysInfo{"5.10.110", "Linux armv7l", "2023-06-18 10:24:00", "构建 20230618"};
        stSpaceInfo space{7456, 1840, 5616, 512};
        f.page.UpdateInfoUI(runTime, sysInfo, space);
        QCOMPARE(f.Text("qornappVersionContentLabel"), QStringLiteral("2.4.1"));
        QCOMPARE(f.Text("sysSNContentLabel"), QStringLiteral("TB21000001"));
        QCOMPARE(f.Text("sysIPsContentLabel"), QStringLiteral("10.0.0.2 192.168.1.5"));
        QCOMPARE(f.Text("productConfContentLabel"), QStringLiteral("ETH+4G+WIFI"));
        QCOMPARE(f.Text("productNumberContentLabel"), QStringLiteral("TB-2100"));
        QCOMPARE(f.Text("NKVersionContentLabel"), QStringLiteral("5.10.110"));
        QCOMPARE(f.Text("systemTypeContentLabel"), QStringLiteral("Linux armv7l"));
        QCOMPARE(f.Text("publishTimeContentLabel"), QStringLiteral("2023-06-18 10:24:00"));
        QCOMPARE(f.Text("buildVersionContentLabel"), QStringLiteral("构建 20230618"));
        QCOMPARE(f.Text("diskSizeContentLabel"), QStringLiteral("7456M"));
        QCOMPARE(f.Text("usedDiskSizeContentLabel"), QStringLiteral("1840M"));
        QCOMPARE(f.Text("availDiskSizeContentLabel"), QStringLiteral("5616M"));
        QCOMPARE(f.Text("availMemoryContentLabel"), QStringLiteral("512M"));

        // A refresh changes the three moving figures only; a failed read shows -1M.
        stSpaceInfo failed;
        // The total is set to a value other than 7456 so that the unchanged label proves a refresh
        // skips it. The other fields keep their defaults, which show as -1M.
        failed.nDiskSize = 1;
        QVERIFY(f.page.UpdateSpaceInfo(failed));
        QCOMPARE(f.Text("diskSizeContentLabel"), QStringLiteral("7456M"));
        QCOMPARE(f.Text("usedDiskSizeContentLabel"), QStringLiteral("-1M"));
        QCOMPARE(f.Text("availDiskSizeContentLabel"), QStringLiteral("-1M"));
        QCOMPARE(f.Text("availMemoryContentLabel"), QStringLiteral("-1M"));

        // Taken before the reset so that the captions can be compared afterwards: clearing must
        // reach the value labels and leave the captions alone.
        const QStringList captions = f.Captions();
        f.page.ResetUI();
        for (const char* name : kValueLabels) QVERIFY2(f.Text(name).isEmpty(), name);
        QCOMPARE(f.Captions(), captions);
    }

    void vpnPageStoresPcServer() {
        VpnForm f;
        QVERIFY(f.oldPc->text().isEmpty());
        QVERIFY(f.oldPc->isReadOnly());
        QVERIFY(f.oldBox->isReadOnly());
        QVERIFY(!f.newPc->isReadOnly());

        // Empty: only the focus moves.
        f.page.show();
        // Focus can only be observed in an active window, so the check below would be unreliable
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&f.page));
        // Puts the focus on another field first, so that finding it on the PC field can only be
        // the button's doing.
        f.newBox->setFocus();
        f.button->click();
        QCOMPARE(QApplication::focusWidget(), f.newPc);
        QVERIFY(!Stored().isValid());

        // Stored unchanged, no format check: the login page reads host names with ports as well.
        f.newPc->setText(QStringLiteral(" mgmt.example:8080"));
        f.button->click();
        QCOMPARE(Stored().toString(), QStringLiteral(" mgmt.example:8080"));
        QCOMPARE(f.oldPc->text(), QStringLiteral(" mgmt.example:8080"));
        QCOMPARE(f.newPc->text(), QStringLiteral(" mgmt.example:8080"));
        QCOMPARE(f.page.StoredServer(), QStringLiteral(" mgmt.example:8080"));

        // A second page has to pick up the stored address while it is constructed, with no call
        // from outside.
        VpnForm again;
        QCOMPARE(again.oldPc->text(), QStringLiteral(" mgmt.example:8080"));
    }
};

TARVO_WIDGET_TEST_MAIN(TestConfPages)
#include "tst_confpages.moc"
