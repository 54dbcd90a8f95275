// The Wi-Fi client, hotspot and 4G pages of the network tab, bound to the local configuration dialog's form.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <memory>

#include "platform/AppSettings.h"
#include "confpages/FourGPage.h"
#include "confpages/HotspotPage.h"
#include "localconfig/LocalConfigDialog.h"
#include "WidgetTestMain.h"
#include "confpages/WifiClientPage.h"
#include "confpages/WifiPage.h"

namespace {

// Expected whenever the settings hold no "defaultHotspotPasswd". init() clears them before each
// test, so this applies unless a test stores its own value.
const QString kStockPasswd = QStringLiteral("7315594280");

// The local configuration dialog opened for one address (so it does not scan): its network tab holds the
// Wi-Fi page with the mode radios and the stack of the client and hotspot pages, and the 4G page.
struct NetForm {
    std::unique_ptr<LocalConfigDialog> dlg{new LocalConfigDialog(QStringLiteral("127.0.0.1"))};
    QWidget& form = *dlg;

    // Stops the program when the name is missing or belongs to another class, so the accessors
    // below never return null.
    template <typename W>
    W* Get(const char* name) {
        W* w = form.findChild<W*>(QLatin1String(name));
        if (!w) qFatal("no widget %s in the form", name);
        return w;
    }
    QString Text(const char* label) { return Get<QLabel>(label)->text(); }

    WifiPage* Wifi() { return Get<WifiPage>("wifiPage"); }
    WifiClientPage* Client() { return Get<WifiClientPage>("wifiConnectPage"); }
    HotspotPage* Hotspot() { return Get<HotspotPage>("hotspotConnectPage"); }
    FourGPage* FourG() { return Get<FourGPage>("_4GPage"); }
    QComboBox* Ssids() { return Get<QComboBox>("wifiSSIDComboBox"); }
    QCheckBox* WifiEnable() { return Get<QCheckBox>("wifiAdapterEnableCheckBox"); }
    QLineEdit* HotspotPasswd() { return Get<QLineEdit>("hotspotPasswdLineEdit"); }
    QRadioButton* DefaultRadio() { return Get<QRadioButton>("passwdDefaultRadioButton"); }
    QRadioButton* ManualRadio() { return Get<QRadioButton>("passwdManualRadioButton"); }
    QCheckBox* FourGEnable() { return Get<QCheckBox>("_4GEnableCheckBox"); }

    // Everything the Wi-Fi client page shows, to tell whether a record changed anything.
    QStringList ClientView() {
        // The number of names comes first, so a record that adds its name to the list shows up as
        // a difference too.
        return {QString::number(Ssids()->count()),
                Ssids()->currentText(),
                WifiEnable()->isChecked() ? "on" : "off",
                Get<QLineEdit>("wifiPasswdLineEdit")->text(),
                Text("wifiStateContentLabel"),
                Text("wifiSignalContentLabel"),
                Text("wifiOnlineTimeContentLabel")};
    }
    // Uses the same enable box as ClientView: the client and hotspot pages share one check box,
    // and a record read for either sets it.
    QStringList HotspotView() {
        return {WifiEnable()->isChecked() ? "on" : "off",
                Text("hotspotSSIDContentLabel"),
                HotspotPasswd()->text(),
                ManualRadio()->isChecked() ? "manual" : "default",
                Text("hotspotStateContentLabel"),
                Text("hotspotConnectLimitContentLabel"),
                Text("hotspotLocalIPContentLabel")};
    }
    QStringList FourGView() {
        return {FourGEnable()->isChecked() ? "on" : "off", Text("_4GStateContentLabel"), Text("_4GSignalContentLabel"),
                Text("_4GOnlineTimeContentLabel")};
    }
};

// The password mixes Chinese and ASCII characters, so a conversion other than UTF-8 between the
// record and the field would show.
stWifiConnectInfo WifiRecord(const std::string& ssid, int state, double signal) {
    stWifiConnectInfo info;
    info.nEnable = 1;
    info.nState = state;
    info.dSignal = signal;
    info.strSSID = ssid;
    info.strPasswd = "口令-pass";
    info.strOnlineTime = "01:02:03";
    return info;
}

// The password is a QString, so tests can pass the default or the settings value directly. The
// count only matters where the clients label is compared.
stWifiHotspotInfo HotspotRecord(int state, const QString& passwd, int clients = 3) {
    stWifiHotspotInfo info;
    info.nEnable = 1;
    info.nState = state;
    info.nClientCount = clients;
    info.strSSID = "盒子热点";
    info.strPasswd = passwd.toStdString();
    info.strLocalIP = "192.168.8.1";
    return info;
}

// The tag goes into all four texts, so a comparison tells which record they came from. FourGView
// does not show them; they come back only through CollectInfo.
st4GConnectInfo FourGRecord(int enable, int state, double signal, const std::string& tag) {
    st4GConnectInfo info;
    info.nEnable = enable;
    info.nState = state;
    info.dSignal = signal;
    info.strParam1 = tag + "-apn";
    info.strParam2 = tag + "-用户";
    info.strParam3 = tag + "-secret";
    info.strParam4 = tag + "-4";
    info.strOnlineTime = "00:10:05";
    return info;
}

}  // namespace

class TestWifiPages : public QObject {
    Q_OBJECT

private slots:
    // Must run before the form is built, because a new dialog already fills in the hotspot
    // password from the settings. A value left by an earlier test would change the expected
    // default.
    void init() { Platform::OpenSettings()->clear(); }

    // Signals from 0 up to but not including 32 become signal * 100 / 31 + 0.5, cut to a whole
    // number for the label; values outside show 0%.
    void signalShownAsPercent_data() {
        QTest::addColumn<double>("signal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0.0 << "0%";
        // 15 * 100 / 31 is 48.39; with 0.5 added it is 48.89, cut to 48.
        QTest::newRow("half scale") << 15.0 << "48%";
        QTest::newRow("full scale") << 31.0 << "100%";
        // The limit is 32 and not 31, so values in between exceed 100: 31.9 gives 102.90 + 0.5 =
        // 103.40, shown as 103%.
        QTest::newRow("just under 32") << 31.9 << "103%";
        QTest::newRow("32") << 32.0 << "0%";
        QTest::newRow("unknown 99") << 99.0 << "0%";
        // Without the lower limit this would give -3.23 + 0.5 = -2.73 and show as -2%.
        QTest::newRow("negative") << -1.0 << "0%";
        QTest::newRow("tiny negative") << -0.001 << "0%";
    }
    // Both pages use one rule: the Wi-Fi labels after a periodic read and the 4G labels after a read.
    void signalShownAsPercent() {
        QFETCH(double, signal);
        QFETCH(QString, shown);
        NetForm f;
        // The name has to be listed first, since a record for an unlisted one is ignored and the
        // labels would not change.
        f.Client()->UpdateSsidListUI({"office"});
        f.Client()->UpdateStateUI(WifiRecord("office", 1, signal));
        QCOMPARE(f.Text("wifiSignalContentLabel"), shown);
        f.FourG()->UpdateInfoUI(FourGRecord(1, 1, signal, "a"));
        QCOMPARE(f.Text("_4GSignalContentLabel"), shown);
        // Cuts the value the way the label does, which ties the static function to the text on
        // screen.
        QCOMPARE(QStringLiteral("%1%").arg(int(WifiClientPage::SignalPercent(signal))), shown);
        QCOMPARE(FourGPage::SignalPercent(signal), WifiClientPage::SignalPercent(signal));
    }

    void signalPercentIsNotRounded() {
        // The added 0.5 stays in the returned value, 100.5 for a full signal. Rounding happens
        // only when the caller cuts it to an integer, so printing it directly would show the half.
        QCOMPARE(WifiClientPage::SignalPercent(31.0), 31.0 * 100 / 31 + 0.5);
        // Out of range the result is plain 0, without the added half.
        QCOMPARE(WifiClientPage::SignalPercent(99.0), 0.0);
    }

    void searchingTwiceListsEachNameOnce() {
        NetForm f;
        f.Client()->UpdateSsidListUI({"office", "办公室", "lab"});
        f.Client()->UpdateSsidListUI({"office", "办公室", "lab"});
        // The second search replaces the list; appending would give six entries.
        QCOMPARE(f.Ssids()->count(), 3);
        QCOMPARE(f.Ssids()->itemText(1), QStringLiteral("办公室"));
        QCOMPARE(f.Ssids()->currentIndex(), 0);
    }

    // The selected name is looked up again in the new list and must match exactly. If it is gone,
    // or nothing was selected, the first entry is taken.
    void newListKeepsTheSelection_data() {
        QTest::addColumn<int>("selectBefore");  // -1: nothing selected
        QTest::addColumn<QStringList>("newList");
        QTest::addColumn<QString>("selectedAfter");
        // Entry 1 of the old list is "办公室", which the new list has at position 2; the name is
        // followed, not the position.
        QTest::newRow("still there, moved") << 1 << QStringList{"lab", "guest", "办公室"} << "办公室";
        QTest::newRow("gone") << 1 << QStringList{"lab", "guest"} << "lab";
        // The one row that starts from entry 0, "office", whose upper-case form does not count as
        // the same name.
        QTest::newRow("only in another case") << 0 << QStringList{"lab", "OFFICE"} << "lab";
        QTest::newRow("only with a blank") << 1 << QStringList{"lab", "办公室 "} << "lab";
        QTest::newRow("nothing selected") << -1 << QStringList{"lab", "办公室"} << "lab";
        // With no entries there is no first one to fall back on, so the current text is empty.
        QTest::newRow("empty list") << 1 << QStringList{} << "";
    }
    void newListKeepsTheSelection() {
        QFETCH(int, selectBefore);
        QFETCH(QStringList, newList);
        QFETCH(QString, selectedAfter);
        NetForm f;
        f.Client()->UpdateSsidListUI({"office", "办公室"});
        f.Ssids()->setCurrentIndex(selectBefore);
        std::vector<std::string> names;
        for (const QString& name : newList) names.push_back(name.toStdString());
        f.Client()->UpdateSsidListUI(names);
        QCOMPARE(f.Ssids()->count(), newList.size());
        QCOMPARE(f.Ssids()->currentText(), selectedAfter);
    }

    void wifiReadShowsTheRecord() {
        NetForm f;
        f.Client()->UpdateSsidListUI({"office", "办公室"});
        stWifiConnectInfo info = WifiRecord("办公室", 1, 15);
        // The list starts on "office"; the full read moves the selection to the record's own name.
        f.Client()->UpdateInfoUI(info);
        QCOMPARE(f.ClientView(), (QStringList{"2", "办公室", "on", "口令-pass", "连接正常", "48%", "01:02:03"}));

        info.nEnable = 0;
        info.nState = 0;
        f.Client()->UpdateInfoUI(info);
        // A disabled adapter keeps its signal and online time on this page. The 4G page behaves
        // differently and resets them.
        QCOMPARE(f.ClientView(), (QStringList{"2", "办公室", "off", "口令-pass", "连接断开", "48%", "01:02:03"}));
    }

    void periodicWifiReadShowsOnlyTheState() {
        NetForm f;
        f.Client()->UpdateSsidListUI({"office", "办公室"});
        f.Client()->UpdateInfoUI(WifiRecord("办公室", 1, 15));
        // "office" is listed but not selected. That is enough for the record to be accepted, and a
        // periodic read must not move the selection to it.
        stWifiConnectInfo info = WifiRecord("office", 0, 31);
        info.nEnable = 0;
        info.strPasswd = "other";
        info.strOnlineTime = "00:00:09";
        f.Client()->UpdateStateUI(info);
        // State, signal and time come from the second record. Name, enable box and password are
        // still those of the first, so a periodic read cannot overwrite what is being edited.
        QCOMPARE(f.ClientView(), (QStringList{"2", "办公室", "on", "口令-pass", "连接断开", "100%", "00:00:09"}));
    }

    // A record counts only if its name is listed exactly and its state is 0 or 1. Each row breaks
    // one of these conditions.
    void wifiRecordIgnored_data() {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<int>("state");
        QTest::newRow("name not listed") << "guest" << 1;
        QTest::newRow("name in another case") << "OFFICE" << 1;
        QTest::newRow("state -1") << "office" << -1;
        QTest::newRow("state 2") << "office" << 2;
    }
    void wifiRecordIgnored() {
        QFETCH(QString, ssid);
        QFETCH(int, state);
        NetForm f;
        f.Client()->UpdateSsidListUI({"lab", "office"});
        f.Client()->UpdateInfoUI(WifiRecord("lab", 1, 15));
        const QStringList before = f.ClientView();
        // Differs from the shown record in all its values, so even a partly applied record would
        // change the view.
        stWifiConnectInfo info = WifiRecord(ssid.toStdString(), state, 31);
        info.nEnable = 0;
        info.strPasswd = "changed";
        info.strOnlineTime = "09:09:09";
        f.Client()->UpdateInfoUI(info);
        QCOMPARE(f.ClientView(), before);
        // The periodic read follows the same rule as the full one.
        f.Client()->UpdateStateUI(info);
        QCOMPARE(f.ClientView(), before);
    }

    void wifiCollectsWhatThePageShows() {
        NetForm f;
        stWifiConnectInfo info;
        f.Client()->CollectInfo(info);
        QCOMPARE(info.nEnable, 0);
        QCOMPARE(info.strSSID, std::string());
        // 2 stands for "no known state" and lies outside the 0 and 1 that a read accepts.
        QCOMPARE(info.nState, 2);  // nothing read yet

        f.Client()->UpdateSsidListUI({"office", "办公室"});
        f.Client()->UpdateInfoUI(WifiRecord("办公室", 1, 15));
        QCOMPARE(f.Text("wifiSignalContentLabel"), QStringLiteral("48%"));
        f.Get<QLineEdit>("wifiPasswdLineEdit")->setText(QStringLiteral("新密码"));
        // A new record, so that nothing collected earlier can satisfy the checks below.
        info = stWifiConnectInfo();
        f.Client()->CollectInfo(info);
        QCOMPARE(info.nEnable, 1);
        QCOMPARE(info.strSSID, std::string("办公室"));
        QCOMPARE(info.strPasswd, std::string("新密码"));
        QCOMPARE(info.nState, 1);
        // The signal is not collected: the label shows 48%, but the member keeps its 0.
        QCOMPARE(info.dSignal, 0.0);
        QCOMPARE(info.strOnlineTime, std::string("01:02:03"));
    }

    void modeRadiosSwitchThePage() {
        NetForm f;
        auto* wifiRadio = f.Get<QRadioButton>("wifiRadioButton");
        auto* hotspotRadio = f.Get<QRadioButton>("hotspotRadioButton");
        auto* stack = f.Get<QStackedWidget>("wifiStackedWidget");
        QVERIFY(wifiRadio->isChecked());
        // The work mode has the same numbers as the stack pages: 0 for the Wi-Fi client, 1 for the
        // hotspot.
        QCOMPARE(f.Wifi()->GetWorkMode(), 0);
        QSignalSpy changes(stack, &QStackedWidget::currentChanged);

        // Clicking the radio that is already checked must neither uncheck it nor turn the page.
        wifiRadio->click();
        QCOMPARE(stack->currentIndex(), 0);
        QVERIFY(wifiRadio->isChecked());
        QCOMPARE(f.Wifi()->GetWorkMode(), 0);

        hotspotRadio->click();
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(!wifiRadio->isChecked());
        QCOMPARE(f.Wifi()->GetWorkMode(), 1);
        hotspotRadio->click();
        QCOMPARE(stack->currentIndex(), 1);

        wifiRadio->click();
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(f.Wifi()->GetWorkMode(), 0);
        // Four clicks but two page changes, since the first and third hit the radio already
        // checked.
        QCOMPARE(changes.count(), 2);
    }

    void hotspotStartsWithTheDefaultPassword() {
        NetForm f;
        QVERIFY(f.DefaultRadio()->isChecked());
        QCOMPARE(f.HotspotPasswd()->text(), kStockPasswd);

        f.ManualRadio()->click();
        QVERIFY(f.ManualRadio()->isChecked());
        QVERIFY(!f.DefaultRadio()->isChecked());
        // Switching to manual empties the field, so the default cannot be taken for a typed
        // password.
        QCOMPARE(f.HotspotPasswd()->text(), QString());
        f.HotspotPasswd()->setText(QStringLiteral("typed"));

        f.DefaultRadio()->click();
        // Going back to the default replaces what was typed; "typed" is not kept anywhere for a
        // later switch.
        QCOMPARE(f.HotspotPasswd()->text(), kStockPasswd);
    }

    void defaultPasswordComesFromTheSettings() {
        const QString changed = QStringLiteral("1234509876");
        // Stored before the dialog is built, because the password field is filled during
        // construction.
        Platform::OpenSettings()->setValue(QStringLiteral("defaultHotspotPasswd"), changed);
        NetForm f;
        QCOMPARE(f.HotspotPasswd()->text(), changed);
        f.ManualRadio()->click();
        f.DefaultRadio()->click();
        QCOMPARE(f.HotspotPasswd()->text(), changed);

        // The box still on the changed default keeps the default radio; the stock one is now a manual one.
        f.Hotspot()->UpdateInfoUI(HotspotRecord(1, changed));
        // A password equal to the current default leaves the radio alone; any other one switches
        // it to manual. With the default changed, the stock password falls into the second group.
        QVERIFY(f.DefaultRadio()->isChecked());
        f.Hotspot()->UpdateInfoUI(HotspotRecord(1, kStockPasswd));
        QVERIFY(f.ManualRadio()->isChecked());
        QCOMPARE(f.HotspotPasswd()->text(), kStockPasswd);
    }

    void hotspotReadShowsTheRecord() {
        NetForm f;
        f.Hotspot()->UpdateInfoUI(HotspotRecord(1, QStringLiteral("热点口令")));
        QCOMPARE(f.HotspotView(),
                 (QStringList{"on", "盒子热点", "热点口令", "manual", "正常运行", "3 个", "192.168.8.1"}));

        stWifiHotspotInfo periodic = HotspotRecord(0, QStringLiteral("ignored"), 5);
        periodic.nEnable = 0;
        periodic.strSSID = "other";
        periodic.strLocalIP = "192.168.9.1";
        // The periodic read takes over only state, client count and local address. Enable box,
        // name, password and radios stay as the full read left them.
        f.Hotspot()->UpdateStateUI(periodic);
        // The texts are compared exactly, including the two blanks before "个" after a periodic
        // read; the full read above gives one.
        QCOMPARE(f.HotspotView(),
                 (QStringList{"on", "盒子热点", "热点口令", "manual", "异常状态", "5  个", "192.168.9.1"}));
    }

    void hotspotOnItsDefaultPasswordLeavesTheRadios() {
        NetForm f;
        f.ManualRadio()->click();
        f.Hotspot()->UpdateInfoUI(HotspotRecord(1, kStockPasswd));
        // A password equal to the default does not switch the radio back to default. Only a
        // differing password moves the radios, and then only towards manual.
        QVERIFY(f.ManualRadio()->isChecked());
        QCOMPARE(f.HotspotPasswd()->text(), kStockPasswd);

        f.DefaultRadio()->click();
        f.Hotspot()->UpdateInfoUI(HotspotRecord(0, kStockPasswd));
        QVERIFY(f.DefaultRadio()->isChecked());
    }

    // As for the Wi-Fi client, states other than 0 and 1 make the page drop the whole record.
    void hotspotRecordIgnored_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("state 2") << 2;
        QTest::newRow("state -1") << -1;
    }
    void hotspotRecordIgnored() {
        QFETCH(int, state);
        NetForm f;
        // The first half compares with an untouched page, the second with one that has been read,
        // so both kinds of read are tried against a known view.
        const QStringList fresh = f.HotspotView();
        f.Hotspot()->UpdateInfoUI(HotspotRecord(state, QStringLiteral("other")));
        QCOMPARE(f.HotspotView(), fresh);
        f.Hotspot()->UpdateInfoUI(HotspotRecord(1, kStockPasswd));
        const QStringList read = f.HotspotView();
        f.Hotspot()->UpdateStateUI(HotspotRecord(state, QStringLiteral("other"), 9));
        QCOMPARE(f.HotspotView(), read);
    }

    void hotspotCollectsWhatThePageShows() {
        NetForm f;
        f.Hotspot()->UpdateInfoUI(HotspotRecord(1, kStockPasswd, 4));
        f.ManualRadio()->click();
        // Has to follow the click on the manual radio, which empties the field.
        f.HotspotPasswd()->setText(QStringLiteral("新的口令"));
        stWifiHotspotInfo info;
        f.Hotspot()->CollectInfo(info);
        QCOMPARE(info.nEnable, 1);
        QCOMPARE(info.strSSID, std::string("盒子热点"));
        QCOMPARE(info.strPasswd, std::string("新的口令"));
        QCOMPARE(info.nState, 1);
        QCOMPARE(info.nClientCount, 0);  // "4 个" is no plain number
        QCOMPARE(info.strLocalIP, std::string("192.168.8.1"));

        // A second dialog on which nothing has been read: the state is collected as 2, and the
        // password is the default the field started with.
        NetForm fresh;
        info = stWifiHotspotInfo();
        fresh.Hotspot()->CollectInfo(info);
        QCOMPARE(info.nEnable, 0);
        QCOMPARE(info.nState, 2);
        QCOMPARE(info.strPasswd, kStockPasswd.toStdString());
    }

    void untickingFourGClearsAtOnce() {
        NetForm f;
        f.FourG()->UpdateInfoUI(FourGRecord(1, 1, 15, "a"));
        QCOMPARE(f.FourGView(), (QStringList{"on", "连接正常", "48%", "00:10:05"}));
        f.FourGEnable()->click();
        // Unticking resets the labels by itself, without waiting for a read.
        QCOMPARE(f.FourGView(), (QStringList{"off", "连接断开", "0%", "00:00:00"}));
        f.FourGEnable()->click();
        // Ticking again does not bring the old values back; they stay reset until the next read.
        QCOMPARE(f.FourGView(), (QStringList{"on", "连接断开", "0%", "00:00:00"}));
    }

    void fourGReadShowsTheRecord_data() {
        QTest::addColumn<int>("enable");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("view");
        QTest::newRow("enabled, connected") << 1 << 1 << QStringList{"on", "连接正常", "48%", "00:10:05"};
        QTest::newRow("enabled, disconnected") << 1 << 0 << QStringList{"on", "连接断开", "48%", "00:10:05"};
        // Being disabled outweighs the reported state: the record says connected with signal 15,
        // which would be 48%, but the page shows the reset texts.
        QTest::newRow("disabled, connected") << 0 << 1 << QStringList{"off", "连接断开", "0%", "00:00:00"};
        QTest::newRow("disabled, disconnected") << 0 << 0 << QStringList{"off", "连接断开", "0%", "00:00:00"};
        // Enabled means exactly 1 here; testing for "not zero" would show this row as on.
        QTest::newRow("enable -1") << -1 << 1 << QStringList{"off", "连接断开", "0%", "00:00:00"};
    }
    void fourGReadShowsTheRecord() {
        QFETCH(int, enable);
        QFETCH(int, state);
        QFETCH(QStringList, view);
        NetForm f;
        f.FourG()->UpdateInfoUI(FourGRecord(enable, state, 15, "a"));
        QCOMPARE(f.FourGView(), view);
    }

    // The four texts have no place in the labels, so the page keeps them from the last accepted
    // read and CollectInfo hands them back. Otherwise writing would wipe them.
    void fourGWritesBackTheKeptTexts() {
        NetForm f;
        st4GConnectInfo info;
        f.FourG()->CollectInfo(info);
        QCOMPARE(info.strParam1, std::string());
        QCOMPARE(info.strParam2, std::string());
        QCOMPARE(info.strParam3, std::string());
        QCOMPARE(info.strParam4, std::string());
        // Differs from the Wi-Fi and hotspot pages, which collect 2 when nothing has been read.
        QCOMPARE(info.nState, 0);  // an empty label is no state name
        QCOMPARE(info.nEnable, 0);

        f.FourG()->UpdateInfoUI(FourGRecord(1, 1, 31, "first"));
        // States other than 0 and 1 are refused here too. These records also say "disabled" and
        // carry other texts, so accepting any part would change the view or the kept texts.
        for (int ignored : {2, -1}) {
            st4GConnectInfo other = FourGRecord(0, ignored, 0, "second");
            other.strOnlineTime = "23:59:59";
            f.FourG()->UpdateInfoUI(other);
        }
        QCOMPARE(f.FourGView(), (QStringList{"on", "连接正常", "100%", "00:10:05"}));

        info = st4GConnectInfo();
        f.FourG()->CollectInfo(info);
        const st4GConnectInfo first = FourGRecord(1, 1, 31, "first");
        QCOMPARE(info.strParam1, first.strParam1);
        QCOMPARE(info.strParam2, first.strParam2);
        QCOMPARE(info.strParam3, first.strParam3);
        QCOMPARE(info.strParam4, first.strParam4);
        QCOMPARE(info.nEnable, 1);
        QCOMPARE(info.nState, 1);
        // As on the Wi-Fi page the signal is shown but not collected: 100% on the label, 0 in the
        // record.
        QCOMPARE(info.dSignal, 0.0);
        QCOMPARE(info.strOnlineTime, std::string("00:10:05"));

        // A read with the adapter off still replaces the kept texts.
        f.FourG()->UpdateInfoUI(FourGRecord(0, 0, 0, "third"));
        f.FourG()->CollectInfo(info);
        // Only the labels depend on the enable value. The texts of an accepted record are kept
        // either way, so "third" replaces "first".
        QCOMPARE(info.strParam2, std::string("third-用户"));
        QCOMPARE(info.nEnable, 0);
        QCOMPARE(info.nState, 0);
    }

};

TARVO_WIDGET_TEST_MAIN(TestWifiPages)
#include "tst_wifipages.moc"
