// The network tab of the local configuration dialog against the box simulator: each adapter's page, saving
// addressing, Wi-Fi client and hotspot settings and the 4G switch, checked in the simulator's state file.
// The box's configuration port is 127, so these run as root, each case on its own 127.0.0.x address.


#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "confpages/IPAddressCtrl.h"
#include "localconfig/LocalConfigDialog.h"
#include "ShownText.h"
#include "WidgetTestMain.h"
#include "boxsim/BoxSimProcess.h"

namespace {

const int kLong = 20000;

template <typename W>
W* Child(QWidget* dlg, const char* name) {
    W* w = dlg->findChild<W*>(QLatin1String(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}

// A simulator with a state file at address, and the dialog opened for it, connected and on the network tab.
struct Box {
    QTemporaryDir dir;
    BoxSimProcess sim;
    std::unique_ptr<LocalConfigDialog> dlg;

    QString StatePath() const { return dir.filePath(QStringLiteral("box.json")); }

    bool Start(const QString& address) {
        if (!sim.Start(address, {"--config-port", "127", "--vpn-port", "9009", "--state", StatePath()})) return false;
        dlg.reset(new LocalConfigDialog(address));
        dlg->show();
        auto* connectButton = Child<QPushButton>(dlg.get(), "connectButton");
        connectButton->click();
        if (!QTest::qWaitFor([&] { return connectButton->isEnabled(); }, kLong)) return false;
        if (!dlg->IsOnline()) return false;
        Child<QTabWidget>(dlg.get(), "deviceConfTabWidget")->setCurrentIndex(1);
        // The list arrives, then the first adapter's addressing.
        return QTest::qWaitFor([&] { return adapters()->count() == 3 && Ip("deviceAdapterIPLineEdit") == address; },
                               kLong);
    }

    QComboBox* adapters() { return Child<QComboBox>(dlg.get(), "deviceAdapterNameComboBox"); }
    QStackedWidget* connectArea() { return Child<QStackedWidget>(dlg.get(), "connectStackedWidget"); }
    QString Ip(const char* field) { return Child<IPAddressCtrl>(dlg.get(), field)->IPText(); }
    void SetIp(const char* field, const QString& text) { Child<IPAddressCtrl>(dlg.get(), field)->SetIPText(text); }
    QString Label(const char* name) { return Child<QLabel>(dlg.get(), name)->text(); }

    // Selects a box adapter as the user does and waits until its page shows.
    bool Select(const QString& adapter, int page) {
        adapters()->setCurrentIndex(adapters()->findText(adapter));
        return QTest::qWaitFor([&] { return connectArea()->currentIndex() == page; }, kLong);
    }

    // Selects the Wi-Fi adapter, in client mode, and waits for the last step of its page's read: the list of
    // networks comes first, the settings of the one the box uses (the key) only after another call.
    bool SelectWifiClient() {
        if (!Select(QStringLiteral("wlan0"), 1)) return false;
        auto* passwd = Child<QLineEdit>(dlg.get(), "wifiPasswdLineEdit");
        return QTest::qWaitFor([&] { return passwd->text() == QStringLiteral("line7-panel"); }, kLong);
    }

    // Starts at address on the 4G page, once it shows the box's switch on and refreshes.
    bool StartOn4G(const QString& address) {
        if (!Start(address) || !Select(QStringLiteral("4G"), 2)) return false;
        auto* enable = Child<QCheckBox>(dlg.get(), "_4GEnableCheckBox");
        return QTest::qWaitFor([&] { return enable->isChecked(); }, kLong) &&
               dlg->IsTimerRunning(LocalConfigDialog::k4GTimer);
    }

    // Presses "应用" and waits for the box's answer.
    void Apply() {
        auto* save = Child<QPushButton>(dlg.get(), "savePushButton");
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), kLong);
    }

    QJsonObject State() {
        QFile file(StatePath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QJsonObject Adapter(const QString& name) {
        for (const QJsonValue& a : State().value("adapters").toArray())
            if (a.toObject().value("name").toString() == name) return a.toObject();
        return {};
    }
};

}  // namespace

class TestNetConfDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!TestSupport::PeersMayUseLowPorts()) QSKIP("the box's configuration port 127 needs root");
    }

    void eachAdapterShowsItsPage() {
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.81")));
        LocalConfigDialog* dlg = box.dlg.get();
        auto* staticRadio = Child<QRadioButton>(dlg, "deviceAdapterStaticRadioButton");
        auto* dhcpRadio = Child<QRadioButton>(dlg, "deviceAdapterDHCPRadioButton");

        // Ethernet: the plain page, static addressing editable.
        QCOMPARE(box.adapters()->currentText(), QStringLiteral("eth0"));
        QCOMPARE(box.connectArea()->currentIndex(), 0);
        QVERIFY(staticRadio->isChecked() && staticRadio->isEnabled() && dhcpRadio->isEnabled());
        QCOMPARE(box.Ip("deviceAdapterMaskLineEdit"), QStringLiteral("255.255.255.0"));
        QCOMPARE(box.Ip("deviceAdapterGateLineEdit"), QStringLiteral("127.0.0.1"));
        QCOMPARE(box.Ip("deviceAdapterDNSLineEdit"), QStringLiteral("114.114.114.114"));

        // 4G: addressing is the operator's; the 4G page shows the link and refreshes it.
        QVERIFY(box.Select(QStringLiteral("4G"), 2));
        QTRY_COMPARE_WITH_TIMEOUT(box.Ip("deviceAdapterIPLineEdit"), QStringLiteral("10.64.12.7"), kLong);
        QVERIFY(!staticRadio->isEnabled() && !dhcpRadio->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(box.Label("_4GStateContentLabel"), QStringLiteral("连接正常"), kLong);
        QVERIFY(Child<QCheckBox>(dlg, "_4GEnableCheckBox")->isChecked());
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::k4GTimer));
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::kWifiTimer));
        Child<QLabel>(dlg, "_4GSignalContentLabel")->setText("stale");
        QTRY_VERIFY_WITH_TIMEOUT(box.Label("_4GSignalContentLabel").endsWith('%'), kLong);

        // Wi-Fi: the client page with the box's network, its key and its state, refreshed while shown.
        QVERIFY(box.SelectWifiClient());
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::k4GTimer));
        QVERIFY(dhcpRadio->isChecked() && dhcpRadio->isEnabled());
        QCOMPARE(Child<QComboBox>(dlg, "wifiSSIDComboBox")->currentText(), QStringLiteral("Workshop-AP"));
        QCOMPARE(Child<QStackedWidget>(dlg, "wifiStackedWidget")->currentIndex(), 0);
        QCOMPARE(box.Label("wifiStateContentLabel"), QStringLiteral("连接正常"));
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kWifiTimer));
        Child<QLabel>(dlg, "wifiOnlineTimeContentLabel")->setText("stale");
        QTRY_VERIFY_WITH_TIMEOUT(box.Label("wifiOnlineTimeContentLabel") != QStringLiteral("stale"), kLong);

        // Other tabs stop the network refreshes.
        Child<QTabWidget>(dlg, "deviceConfTabWidget")->setCurrentIndex(2);
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::kWifiTimer));
        Child<QTabWidget>(dlg, "deviceConfTabWidget")->setCurrentIndex(1);
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kWifiTimer));

        // The box gone: timers stop and the page is emptied.
        box.sim.Kill();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->ShowsConnected(), kLong);
        for (int kind = 0; kind < LocalConfigDialog::kTimerCount; ++kind)
            QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::TimerKind(kind)));
        QCOMPARE(box.adapters()->count(), 0);
        QCOMPARE(box.connectArea()->currentIndex(), 0);
    }

    void staticEthernetSavedAndReadBack() {
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.82")));
        box.SetIp("deviceAdapterIPLineEdit", "192.168.5.20");
        box.SetIp("deviceAdapterMaskLineEdit", "255.255.252.0");
        box.SetIp("deviceAdapterGateLineEdit", "192.168.6.1");
        box.SetIp("deviceAdapterDNSLineEdit", "9.9.9.9");
        box.Apply();
        QCOMPARE(box.dlg->StatusText(), QStringLiteral("保存成功"));
        const QJsonObject eth = box.Adapter("eth0");
        QCOMPARE(eth.value("ip").toString(), QStringLiteral("192.168.5.20"));
        QCOMPARE(eth.value("mask").toString(), QStringLiteral("255.255.252.0"));
        QCOMPARE(eth.value("gateway").toString(), QStringLiteral("192.168.6.1"));
        QCOMPARE(eth.value("dns").toString(), QStringLiteral("9.9.9.9"));
        QCOMPARE(eth.value("dhcp").toInt(), 0);

        // Shown anew, the page reads what the box holds; a fixed-address dialog keeps its one box.
        box.SetIp("deviceAdapterDNSLineEdit", "");
        Child<QTabWidget>(box.dlg.get(), "deviceConfTabWidget")->setCurrentIndex(0);
        Child<QTabWidget>(box.dlg.get(), "deviceConfTabWidget")->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(box.Ip("deviceAdapterDNSLineEdit"), QStringLiteral("9.9.9.9"), kLong);
        QCOMPARE(box.Ip("deviceAdapterIPLineEdit"), QStringLiteral("192.168.5.20"));
        QCOMPARE(Child<QComboBox>(box.dlg.get(), "deviceIPCombo")->count(), 1);

        // DHCP disables the fields and is written as such.
        Child<QRadioButton>(box.dlg.get(), "deviceAdapterDHCPRadioButton")->click();
        QVERIFY(!Child<IPAddressCtrl>(box.dlg.get(), "deviceAdapterIPLineEdit")->isEnabled());
        box.Apply();
        QCOMPARE(box.Adapter("eth0").value("dhcp").toInt(), 1);
    }

    // Refused on the PC's side: nothing reaches the box.
    void badAddressingSendsNothing_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("status");
        const QString bad = QStringLiteral("设置参数不正确");
        QTest::newRow("gateway outside the subnet") << "192.168.1.10"
                                                    << "255.255.255.0"
                                                    << "192.168.2.1" << bad;
        QTest::newRow("mask with a hole") << "192.168.1.10"
                                          << "255.0.255.0"
                                          << "0.0.0.0" << bad;
        QTest::newRow("no address") << ""
                                    << "255.255.255.0"
                                    << "0.0.0.0" << bad;
        QTest::newRow("the PC's own address") << "127.0.0.1"
                                              << "255.0.0.0"
                                              << "0.0.0.0" << QStringLiteral("网络地址与PC冲突，请修改PC的IP地址");
    }
    void badAddressingSendsNothing() {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, status);
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.83")));
        const QJsonObject before = box.Adapter("eth0");
        box.SetIp("deviceAdapterIPLineEdit", ip);
        box.SetIp("deviceAdapterMaskLineEdit", mask);
        box.SetIp("deviceAdapterGateLineEdit", gateway);
        Child<QPushButton>(box.dlg.get(), "savePushButton")->click();
        QCOMPARE(box.dlg->StatusText(), status);
        QVERIFY(Child<QPushButton>(box.dlg.get(), "savePushButton")->isEnabled());
        QCOMPARE(box.Adapter("eth0"), before);
    }

    void wifiClientChosenFromSearchedList() {
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.84")));
        LocalConfigDialog* dlg = box.dlg.get();
        QVERIFY(box.SelectWifiClient());
        auto* ssids = Child<QComboBox>(dlg, "wifiSSIDComboBox");
        QCOMPARE(ssids->currentText(), QStringLiteral("Workshop-AP"));

        // Searching again lists each network once and keeps the choice.
        for (int i = 0; i < 2; ++i) {
            ssids->clear();
            Child<QPushButton>(dlg, "wifiSSIDSearchBtn")->click();
            QTRY_COMPARE_WITH_TIMEOUT(ssids->count(), 3, kLong);
        }
        ssids->setCurrentIndex(ssids->findText(QStringLiteral("车间无线")));
        Child<QPushButton>(dlg, "wifiSSIDSearchBtn")->click();
        QTest::qWait(0);
        QTRY_COMPARE_WITH_TIMEOUT(ssids->count(), 3, kLong);
        QCOMPARE(ssids->currentText(), QStringLiteral("车间无线"));

        Child<QLineEdit>(dlg, "wifiPasswdLineEdit")->setText(QStringLiteral("12345678"));
        box.Apply();
        QCOMPARE(dlg->StatusText(), QStringLiteral("保存成功"));
        const QJsonObject wifi = box.State().value("wifi").toObject();
        QCOMPARE(wifi.value("mode").toInt(), 0);
        QCOMPARE(wifi.value("ssid").toString(), QStringLiteral("车间无线"));
        QCOMPARE(wifi.value("passwd").toString(), QStringLiteral("12345678"));
        // The box joins it with that key, as the refresh shows.
        Child<QLabel>(dlg, "wifiStateContentLabel")->clear();
        QTRY_COMPARE_WITH_TIMEOUT(box.Label("wifiStateContentLabel"), QStringLiteral("连接正常"), kLong);
    }

    void hotspotModeWritesModeThenHotspot() {
        Box box;
        QVERIFY(box.Start(QStringLiteral("127.0.0.85")));
        LocalConfigDialog* dlg = box.dlg.get();
        QVERIFY(box.SelectWifiClient());
        QCOMPARE(Child<QComboBox>(dlg, "wifiSSIDComboBox")->currentText(), QStringLiteral("Workshop-AP"));
        Child<QRadioButton>(dlg, "hotspotRadioButton")->click();
        QCOMPARE(Child<QStackedWidget>(dlg, "wifiStackedWidget")->currentIndex(), 1);
        QVERIFY(dlg->IsTimerRunning(LocalConfigDialog::kHotspotTimer));
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::kWifiTimer));

        // Shown for the first time, the page reads the box's hotspot: its name is not the user's to type.
        QTRY_COMPARE_WITH_TIMEOUT(box.Label("hotspotSSIDContentLabel"), QStringLiteral("TarvoBox-TB21000001"), kLong);
        QCOMPARE(Child<QLineEdit>(dlg, "hotspotPasswdLineEdit")->text(), QStringLiteral("7315594280"));
        QVERIFY(Child<QRadioButton>(dlg, "passwdDefaultRadioButton")->isChecked());
        Child<QRadioButton>(dlg, "passwdManualRadioButton")->click();
        Child<QLineEdit>(dlg, "hotspotPasswdLineEdit")->setText(QStringLiteral("hand-made-9"));
        box.Apply();
        QCOMPARE(dlg->StatusText(), QStringLiteral("保存成功"));
        const QJsonObject state = box.State();
        QCOMPARE(state.value("wifi").toObject().value("mode").toInt(), 1);
        QCOMPARE(state.value("hotspot").toObject().value("ssid").toString(), QStringLiteral("TarvoBox-TB21000001"));
        QCOMPARE(state.value("hotspot").toObject().value("passwd").toString(), QStringLiteral("hand-made-9"));

        // Read back: the box is a hotspot now, with a password of its own; the refresh keeps the state.
        Child<QRadioButton>(dlg, "passwdDefaultRadioButton")->click();
        Child<QTabWidget>(dlg, "deviceConfTabWidget")->setCurrentIndex(0);
        Child<QTabWidget>(dlg, "deviceConfTabWidget")->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(Child<QLineEdit>(dlg, "hotspotPasswdLineEdit")->text(), QStringLiteral("hand-made-9"),
                                  kLong);
        QVERIFY(Child<QRadioButton>(dlg, "passwdManualRadioButton")->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(box.Label("hotspotStateContentLabel"), QStringLiteral("正常运行"), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(box.Label("hotspotConnectLimitContentLabel").endsWith(QStringLiteral("  个")), kLong);

        // Back to client mode.
        Child<QRadioButton>(dlg, "wifiRadioButton")->click();
        Child<QLineEdit>(dlg, "wifiPasswdLineEdit")->setText(QStringLiteral("line7-panel"));
        box.Apply();
        QCOMPARE(box.State().value("wifi").toObject().value("mode").toInt(), 0);
    }

    // Names and versions come from the box: tags in them are shown as typed, never rendered.
    void boxTextsShownAsTheyCame() {
        Box box;
        const QString tagged = QStringLiteral("<b>x</b>");
        QJsonObject runTime{{"appVersion", "<b>2.4</b>"}, {"productNumber", "<i>TB</i>"}, {"productConf", "<u>E</u>"}};
        QJsonObject sysInfo{{"sysVersion", "<s>5</s>"},
                            {"sysType", tagged},
                            {"publishTime", "<b>2023</b>"},
                            {"buildVersion", "<big>1</big>"}};
        QJsonObject state{{"sn", "<b>TB9</b>"},
                          {"runTime", runTime},
                          {"sysInfo", sysInfo},
                          {"wifi", QJsonObject{{"mode", 1}}},
                          {"hotspot", QJsonObject{{"ssid", "<b>hs</b>"}, {"localIP", "<i>192.168.100.1</i>"}}}};
        QFile file(box.StatePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(state).toJson());
        file.close();
        QVERIFY(box.Start(QStringLiteral("127.0.0.88")));
        LocalConfigDialog* dlg = box.dlg.get();

        const QPair<const char*, QString> system[] = {
            {"sysSNContentLabel", "<b>TB9</b>"},        {"qornappVersionContentLabel", "<b>2.4</b>"},
            {"productNumberContentLabel", "<i>TB</i>"}, {"productConfContentLabel", "<u>E</u>"},
            {"NKVersionContentLabel", "<s>5</s>"},      {"systemTypeContentLabel", tagged},
            {"publishTimeContentLabel", "<b>2023</b>"}, {"buildVersionContentLabel", "<big>1</big>"},
        };
        for (const auto& [name, text] : system) QCOMPARE(ShownText(Child<QLabel>(dlg, name)), text);

        QVERIFY(box.Select(QStringLiteral("wlan0"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(Child<QStackedWidget>(dlg, "wifiStackedWidget")->currentIndex(), 1, kLong);
        QTRY_COMPARE_WITH_TIMEOUT(box.Label("hotspotSSIDContentLabel"), QStringLiteral("<b>hs</b>"), kLong);
        QCOMPARE(ShownText(Child<QLabel>(dlg, "hotspotSSIDContentLabel")), QStringLiteral("<b>hs</b>"));
        QTRY_COMPARE_WITH_TIMEOUT(ShownText(Child<QLabel>(dlg, "hotspotLocalIPContentLabel")),
                                  QStringLiteral("<i>192.168.100.1</i>"), kLong);
    }

    void lteSwitchedOffAndOn() {
        Box box;
        QVERIFY(box.StartOn4G(QStringLiteral("127.0.0.86")));
        LocalConfigDialog* dlg = box.dlg.get();
        auto* enable = Child<QCheckBox>(dlg, "_4GEnableCheckBox");

        // Unticking clears the state at once and holds the refresh until the save.
        enable->click();
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::k4GTimer));
        QCOMPARE(box.Label("_4GStateContentLabel"), QStringLiteral("连接断开"));
        QCOMPARE(box.Label("_4GOnlineTimeContentLabel"), QStringLiteral("00:00:00"));
        box.Apply();
        QCOMPARE(dlg->StatusText(), QStringLiteral("保存成功"));
        const QJsonObject lte = box.State().value("lte").toObject();
        QCOMPARE(lte.value("enable").toInt(), 0);
        QVERIFY(!dlg->IsTimerRunning(LocalConfigDialog::k4GTimer));

        enable->click();
        box.Apply();
        QCOMPARE(box.State().value("lte").toObject().value("enable").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(dlg->IsTimerRunning(LocalConfigDialog::k4GTimer), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(box.Label("_4GStateContentLabel"), QStringLiteral("连接正常"), kLong);
    }

    // The read that refreshes the page after a save can still be out when the user ticks 4G on again; it
    // answers the box's old "off" after the tick. Once the next save is through, the refresh must run.
    void lteSwitchedOnBehindStaleRead() {
        Box box;
        QVERIFY(box.StartOn4G(QStringLiteral("127.0.0.87")));
        LocalConfigDialog* dlg = box.dlg.get();
        auto* enable = Child<QCheckBox>(dlg, "_4GEnableCheckBox");
        enable->click();

        // The save's refresh lists the adapters, then reads the 4G adapter. The box is held still from the
        // listing on, so that read is sent but not answered before the user ticks and saves again.
        bool frozen = false;
        const QMetaObject::Connection hold =
            connect(box.adapters()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
                if (!frozen) frozen = box.sim.Freeze();
            });
        auto* save = Child<QPushButton>(dlg, "savePushButton");
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(frozen, kLong);
        disconnect(hold);
        QVERIFY(save->isEnabled());
        enable->click();
        QVERIFY(enable->isChecked());
        save->click();
        box.sim.Signal(SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), kLong);
        QCOMPARE(dlg->StatusText(), QStringLiteral("保存成功"));
        QCOMPARE(box.State().value("lte").toObject().value("enable").toInt(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(enable->isChecked(), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(dlg->IsTimerRunning(LocalConfigDialog::k4GTimer), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(box.Label("_4GStateContentLabel"), QStringLiteral("连接正常"), kLong);
    }
};

TARVO_WIDGET_TEST_MAIN(TestNetConfDlg)
#include "tst_netconfdlg.moc"
