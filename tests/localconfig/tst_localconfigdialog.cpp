// The local configuration dialog driven as a user would, against the box simulator on loopback (the box's
// configuration port is 127, so these run as root, each case on its own 127.0.0.x address).

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "platform/AppSettings.h"
#include "localconfig/LocalConfigDialog.h"
#include "ModalAnswer.h"
#include "WidgetTestMain.h"
#include "boxsim/BoxSimProcess.h"

namespace {

const int kLong = 20000;
const QString kSN = QStringLiteral("TB21007788");

template <typename W>
W* Child(QWidget* dlg, const char* name) {
    W* w = dlg->findChild<W*>(QLatin1String(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}
QString Text(QWidget* dlg, const char* label) {
    return Child<QLabel>(dlg, label)->text();
}

// The dialog is application-modal itself: the prompt is told apart by its name, however long the box takes
// to ask for the password.
const QString kPrompt = QStringLiteral("PasswdInput");

// Types into the project password prompt and presses its button, or closes it.
void AnswerPrompt(const QString& passwd, bool accept) {
    AnswerModalNamed(kPrompt, [passwd, accept](QWidget* modal) {
        if (!accept) {
            Child<QPushButton>(modal, "closeBtn")->click();
            return;
        }
        Child<QLineEdit>(modal, "lineEdit")->setText(passwd);
        Child<QPushButton>(modal, "okButton")->click();
    });
}

}  // namespace

class TestLocalConfigDialog : public QObject {
    Q_OBJECT

    // A simulator on the box's own ports at address, plus the dialog opened for that address.
    struct Box {
        BoxSimProcess sim;
        std::unique_ptr<LocalConfigDialog> dlg;
        bool Start(const QString& address, const QStringList& args = {}) {
            if (!sim.Start(address, QStringList{"--config-port", "127", "--vpn-port", "9009", "--sn", kSN} + args))
                return false;
            dlg.reset(new LocalConfigDialog(address));
            dlg->show();
            return true;
        }
        QPushButton* connectButton() { return Child<QPushButton>(dlg.get(), "connectButton"); }
        QTabWidget* tabs() { return Child<QTabWidget>(dlg.get(), "deviceConfTabWidget"); }
        // Presses "联机" and waits until the attempt is over.
        void Connect() {
            connectButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(connectButton()->isEnabled(), kLong);
        }
    };

private slots:
    void initTestCase() {
        if (!TestSupport::PeersMayUseLowPorts()) QSKIP("the box's configuration port 127 needs root");
    }

    void fixedModeForm() {
        LocalConfigDialog dlg(QStringLiteral("127.0.0.71"));
        QVERIFY(dlg.IsFixedMode());
        auto* ips = Child<QComboBox>(&dlg, "deviceIPCombo");
        QCOMPARE(ips->count(), 1);
        QCOMPARE(ips->currentText(), QStringLiteral("127.0.0.71"));
        QVERIFY(!Child<QPushButton>(&dlg, "refreshButton")->isEnabled());
        QCOMPARE(dlg.size(), QSize(640, 400));
        QCOMPARE(Text(&dlg, "titleLabel"), QStringLiteral("本地配置"));
        auto* tabs = Child<QTabWidget>(&dlg, "deviceConfTabWidget");
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("系统"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("网络"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("代理"));
        QVERIFY(!dlg.ShowsConnected());
        QVERIFY(Child<QLabel>(&dlg, "connectPic")->pixmap(Qt::ReturnByValue).size() == QSize(12, 12));

        // Keys that would close or accept a plain dialog do nothing here.
        dlg.show();
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(&dlg, Qt::Key(key));
        QVERIFY(dlg.isVisible());
    }

    void statePicturesAndLocalAddresses() {
        QPixmap pixmap(50, 30);
        LocalConfigDialog dlg(QStringLiteral("127.0.0.71"));
        dlg.DrawConnectStatePixmap(pixmap, Qt::green);
        const QImage image = pixmap.toImage();
        // A circle of the shorter side at the top-left corner, nothing outside it.
        QCOMPARE(image.pixelColor(15, 15), QColor(Qt::green));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(40, 15).alpha(), 0);
        const QImage shown = Child<QLabel>(&dlg, "connectPic")->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(shown.size(), QSize(12, 12));
        QCOMPARE(shown.pixelColor(6, 6), QColor(Qt::gray));

        QVERIFY(LocalConfigDialog::IsLocalAddress(QStringLiteral("127.0.0.1")));
        QVERIFY(!LocalConfigDialog::IsLocalAddress(QStringLiteral("127.0.0.1 ")));
        QVERIFY(!LocalConfigDialog::IsLocalAddress(QStringLiteral("192.0.2.77")));
        QVERIFY(!LocalConfigDialog::IsLocalAddress(QStringLiteral("::1")));
    }

    void scanResultFillsAddressBox() {
        LocalConfigDialog dlg{QString()};
        QVERIFY(!dlg.IsFixedMode());
        auto* ips = Child<QComboBox>(&dlg, "deviceIPCombo");
        dlg.UpdateDeviceTable({{"", "10.0.0.5", 0}, {"sn", "10.0.0.7", 127}});
        QCOMPARE(ips->count(), 2);
        QCOMPARE(ips->currentText(), QStringLiteral("10.0.0.5"));
        ips->setCurrentIndex(1);
        // The chosen box stays chosen when a new scan still finds it.
        dlg.UpdateDeviceTable({{"", "10.0.0.2", 0}, {"", "10.0.0.7", 0}, {"", "10.0.0.9", 0}});
        QCOMPARE(ips->currentText(), QStringLiteral("10.0.0.7"));
        QVERIFY(Child<QPushButton>(&dlg, "refreshButton")->isEnabled());
        dlg.UpdateDeviceTable({});
        QCOMPARE(ips->count(), 0);

        // No address: nothing to connect to.
        Child<QPushButton>(&dlg, "connectButton")->click();
        QCOMPARE(dlg.StatusText(), QStringLiteral("IP地址不能为空"));
        QVERIFY(!dlg.ShowsConnected());
    }

    void connectFillsSystemPageAndRefreshesStorage() {
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.72")));
        LocalConfigDialog* dlg = box.dlg.get();
        box.Connect();
        QVERIFY(dlg->ShowsConnected());
        QCOMPARE(dlg->ConnectedAddress(), QStringLiteral("127.0.0.72"));
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kCheckTimer));
        QTRY_COMPARE_WITH_TIMEOUT(Text(dlg, "sysSNContentLabel"), kSN, kLong);
        QCOMPARE(Text(dlg, "qornappVersionContentLabel"), QStringLiteral("2.4.1"));
        QCOMPARE(Text(dlg, "systemTypeContentLabel"), QStringLiteral("Linux armv7l"));
        QCOMPARE(Text(dlg, "diskSizeContentLabel"), QStringLiteral("7456M"));
        QVERIFY(Text(dlg, "sysIPsContentLabel").contains(QStringLiteral("127.0.0.72")));

        // The storage figures come back by themselves while tab 0 shows.
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kSpaceTimer));
        Child<QLabel>(dlg, "usedDiskSizeContentLabel")->setText("stale");
        QTRY_VERIFY_WITH_TIMEOUT(Text(dlg, "usedDiskSizeContentLabel").endsWith('M'), kLong);

        // Another tab stops the refresh; coming back restarts it and reads the page again.
        box.tabs()->setCurrentIndex(2);
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::kSpaceTimer));
        Child<QLabel>(dlg, "sysSNContentLabel")->clear();
        box.tabs()->setCurrentIndex(0);
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kSpaceTimer));
        QTRY_COMPARE_WITH_TIMEOUT(Text(dlg, "sysSNContentLabel"), kSN, kLong);

        // Connecting again to the box already online does nothing.
        box.connectButton()->click();
        QCOMPARE(dlg->StatusText(), QStringLiteral("设备已连接"));
        QVERIFY(box.connectButton()->isEnabled());
    }

    // Where a tab stands decides nothing: with a tab put in front of the others, each page still gets its own
    // read and refresh, and the new tab none.
    void insertedTabLeavesEachPageItsWork() {
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.79")));
        LocalConfigDialog* dlg = box.dlg.get();
        QTabWidget* tabs = box.tabs();
        auto* extra = new QWidget;
        tabs->insertTab(0, extra, QStringLiteral("extra"));
        QCOMPARE(tabs->currentWidget(), Child<QWidget>(dlg, "sysTab"));
        box.Connect();
        QTRY_COMPARE_WITH_TIMEOUT(Text(dlg, "sysSNContentLabel"), kSN, kLong);
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kSpaceTimer));
        auto* adapters = Child<QComboBox>(dlg, "deviceAdapterNameComboBox");
        QCOMPARE(adapters->count(), 0);

        tabs->setCurrentWidget(Child<QWidget>(dlg, "vpnWidget"));
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::kSpaceTimer));
        QTRY_VERIFY_WITH_TIMEOUT(!Child<QLineEdit>(dlg, "oldBoxVpnServerLineEdit")->text().isEmpty(), kLong);

        tabs->setCurrentWidget(Child<QWidget>(dlg, "netConfTab"));
        QTRY_VERIFY_WITH_TIMEOUT(adapters->count() > 0, kLong);

        // The box answers in order: once a later list is back, a read the new tab might have sent is back too.
        Child<QLabel>(dlg, "sysSNContentLabel")->clear();
        tabs->setCurrentWidget(extra);
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::kSpaceTimer));
        adapters->clear();
        Child<QPushButton>(dlg, "deviceAdapterSearchButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(adapters->count() > 0, kLong);
        QVERIFY(Text(dlg, "sysSNContentLabel").isEmpty());
    }

    void projectPassword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("status");
        // Once connected the system page is read, and its result is the last word.
        QTest::newRow("right") << "工程pw1" << true << true << "刷新成功";
        QTest::newRow("wrong") << "nope" << true << false << "密码不正确";
        QTest::newRow("cancelled") << "工程pw1" << false << false << "取消连接";
    }
    void projectPassword() {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(bool, connected);
        QFETCH(QString, status);
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.73"), {"--project-password", "工程pw1"}));
        AnswerPrompt(typed, accept);
        box.Connect();
        QCOMPARE(box.dlg->ShowsConnected(), connected);
        QTRY_COMPARE_WITH_TIMEOUT(box.dlg->StatusText(), status, kLong);
        QCOMPARE(box.dlg->IsOnline(), connected);
        QCOMPARE(box.dlg->IsTimerRunning(LocalConfigDialog::kCheckTimer), connected);
        if (connected)
            QTRY_COMPARE_WITH_TIMEOUT(Text(box.dlg.get(), "sysSNContentLabel"), kSN, kLong);
        else
            QVERIFY(Text(box.dlg.get(), "sysSNContentLabel").isEmpty());
    }

    void boxVpnServerReadAndChanged() {
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.74"), {"--vpn-password", "vpn-pw"}));
        LocalConfigDialog* dlg = box.dlg.get();
        box.Connect();
        QVERIFY(dlg->ShowsConnected());
        auto* oldField = Child<QLineEdit>(dlg, "oldBoxVpnServerLineEdit");
        auto* newField = Child<QLineEdit>(dlg, "boxVpnServerLineEdit");
        QVERIFY(oldField->isReadOnly());
        box.tabs()->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(oldField->text(), QStringLiteral("10.8.0.1"), kLong);

        // A cancelled prompt changes nothing.
        newField->setText(QStringLiteral("10.8.0.9"));
        AnswerPrompt(QString(), false);
        Child<QPushButton>(dlg, "boxConfBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->StatusText(), QStringLiteral("取消连接成功"), kLong);
        QCOMPARE(oldField->text(), QStringLiteral("10.8.0.1"));

        AnswerPrompt(QStringLiteral("vpn-pw"), true);
        Child<QPushButton>(dlg, "boxConfBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->StatusText(), QStringLiteral("修改设备服务器IP地址成功"), kLong);
        QCOMPARE(oldField->text(), QStringLiteral("10.8.0.9"));

        // The box really holds it: read again by showing the tab anew.
        oldField->clear();
        box.tabs()->setCurrentIndex(0);
        box.tabs()->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(oldField->text(), QStringLiteral("10.8.0.9"), kLong);

        // Empty text: nothing is sent.
        newField->clear();
        Child<QPushButton>(dlg, "boxConfBtn")->click();
        QCOMPARE(dlg->StatusText(), QStringLiteral("服务器IP地址不能为空"));
    }

    // The next box's VPN service does not answer: its field must not show the previous box's server.
    void failedVpnServerReadClearsTheField() {
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.78")));
        LocalConfigDialog* dlg = box.dlg.get();
        box.Connect();
        auto* oldField = Child<QLineEdit>(dlg, "oldBoxVpnServerLineEdit");
        box.tabs()->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(oldField->text(), QStringLiteral("10.8.0.1"), kLong);

        box.tabs()->setCurrentIndex(0);
        box.sim.Kill();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->ShowsConnected(), kLong);
        QVERIFY(box.sim.Start(QStringLiteral("127.0.0.78"), {"--config-port", "127", "--vpn-port", "0"}));
        box.Connect();
        QVERIFY(dlg->ShowsConnected());
        box.tabs()->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(dlg->StatusText(), QStringLiteral("刷新失败"), kLong);
        QVERIFY(oldField->text().isEmpty());
    }

    void pcConfigServerStored() {
        Platform::OpenSettings()->remove(QStringLiteral("vpnConfServer"));
        LocalConfigDialog dlg(QStringLiteral("127.0.0.75"));
        auto* oldField = Child<QLineEdit>(&dlg, "oldVpnConfServerLineEdit");
        auto* newField = Child<QLineEdit>(&dlg, "vpnConfServerLineEdit");
        QVERIFY(oldField->text().isEmpty());
        QVERIFY(oldField->isReadOnly());
        newField->setText(QStringLiteral("mgmt.example:8080"));
        Child<QPushButton>(&dlg, "pcConfPushButton")->click();
        QCOMPARE(Platform::OpenSettings()->value(QStringLiteral("vpnConfServer")).toString(),
                 QStringLiteral("mgmt.example:8080"));
        QCOMPARE(oldField->text(), QStringLiteral("mgmt.example:8080"));
        // A new dialog shows what is stored.
        LocalConfigDialog again(QStringLiteral("127.0.0.75"));
        QCOMPARE(Child<QLineEdit>(&again, "oldVpnConfServerLineEdit")->text(), QStringLiteral("mgmt.example:8080"));
    }

    // Killed: the connection closes. Frozen: it stays open but nothing answers, as with a pulled cable.
    void boxGoneStopsEverything_data() {
        QTest::addColumn<bool>("freeze");
        QTest::newRow("killed") << false;
        QTest::newRow("frozen") << true;
    }
    void boxGoneStopsEverything() {
        QFETCH(bool, freeze);
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.76")));
        LocalConfigDialog* dlg = box.dlg.get();
        box.Connect();
        QTRY_COMPARE_WITH_TIMEOUT(Text(dlg, "sysSNContentLabel"), kSN, kLong);
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kSpaceTimer));

        if (freeze)
            QVERIFY(box.sim.Freeze());
        else
            box.sim.Kill();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->ShowsConnected(), kLong);
        for (int kind = 0; kind < LocalConfigDialog::kTimerCount; ++kind)
            QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::TimerKind(kind)));
        QVERIFY(Text(dlg, "sysSNContentLabel").isEmpty());
        QVERIFY(Text(dlg, "diskSizeContentLabel").isEmpty());
        // Captions stay.
        QCOMPARE(Text(dlg, "sysSNLabel"), QStringLiteral("本系统唯一序列号："));

        // The user reconnects once the box is back.
        box.sim.Kill();
        QVERIFY(box.sim.Start(QStringLiteral("127.0.0.76"), {"--config-port", "127", "--vpn-port", "9009"}));
        box.Connect();
        QVERIFY(dlg->ShowsConnected());
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kCheckTimer));
    }

    // The dialog closed or destroyed while the prompt is up: no hang, the attempt ends as cancelled.
    void closeWhilePromptPending_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("close button") << false;
        QTest::newRow("dialog deleted") << true;
    }
    void closeWhilePromptPending() {
        QFETCH(bool, destroy);
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.77"), {"--project-password", "pw"}));
        bool prompted = false;
        AnswerModalNamed(kPrompt, [&](QWidget*) {
            prompted = true;
            if (destroy)
                box.dlg.reset();
            else
                Child<QPushButton>(box.dlg.get(), "closeBtn")->click();
        });
        box.connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(prompted, kLong);
        if (destroy) {
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kLong);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!box.dlg->isVisible(), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(box.dlg->StatusText(), QStringLiteral("取消连接"), kLong);
        QVERIFY(!box.dlg->IsOnline());
    }
};

TARVO_WIDGET_TEST_MAIN(TestLocalConfigDialog)
#include "tst_localconfigdialog.moc"
