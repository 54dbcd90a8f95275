// The network tab's adapter page bound to the real dialog form: adapter list and reselection, the addressing
// shown per adapter type, the record collected for writing with the Ethernet checks, and the reset.

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <memory>

#include "confpages/EthernetCheck.h"
#include "confpages/IPAddressCtrl.h"
#include "localconfig/LocalConfigDialog.h"
#include "confpages/NetworkPage.h"
#include "WidgetTestMain.h"

namespace {

using AdapterList = std::vector<std::pair<std::string, int>>;

// Looks up a named widget anywhere below the form. A name that is missing, or that belongs to
// another class than W, ends the whole test program through qFatal, so callers use the pointer
// without a null check.
template <typename W>
W* Child(QWidget* form, const char* name) {
    W* w = form->findChild<W*>(QLatin1String(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}

// Puts the dotted text's parts into the octet fields as typed; fewer or more than four parts empty them all.
void Fill(IPAddressCtrl* ctrl, const QString& text) {
    // Empty parts are kept by split: "10...1" gives "10", "", "", "1", and "..." gives four empty
    // texts. That is how the tests below write octets left blank.
    QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != IPAddressCtrl::kFieldCount) parts = QStringList{"", "", "", ""};
    for (int i = 0; i < IPAddressCtrl::kFieldCount; ++i) ctrl->Field(i)->setText(parts[i]);
}

// The arguments follow the order in which the address fields are read by Form::Addresses: IP,
// mask, gateway, DNS. The texts are stored unchecked, so tests can pass junk here.
stAdapterCommonInfo Record(int nType, int bDhcp, std::string ip, std::string mask, std::string gateway,
                           std::string dns) {
    stAdapterCommonInfo info;
    info.nType = nType;
    info.bDhcp = bDhcp;
    // CollectAdapterInfo leaves nFlag alone and a new stAdapterCommonInfo carries 1, so comparing
    // a collected record with this one by == needs the same 1 here.
    info.nFlag = 1;
    info.strIP = std::move(ip);
    info.strMask = std::move(mask);
    info.strGateway = std::move(gateway);
    info.strDNS = std::move(dns);
    return info;
}

// The dialog opened for one address (so it does not scan), with its network tab's widgets.
struct Form {
    // Must stay the first member: the initialisers below run in declaration order and search this
    // dialog. The dialog owns the widgets, so the plain pointers are good for as long as the Form
    // lives.
    std::unique_ptr<LocalConfigDialog> dlg{new LocalConfigDialog(QStringLiteral("127.0.0.61"))};
    NetworkPage* page = Child<NetworkPage>(dlg.get(), "netConfTab");
    QComboBox* adapters = Child<QComboBox>(dlg.get(), "deviceAdapterNameComboBox");
    QPushButton* search = Child<QPushButton>(dlg.get(), "deviceAdapterSearchButton");
    QRadioButton* staticRadio = Child<QRadioButton>(dlg.get(), "deviceAdapterStaticRadioButton");
    QRadioButton* dhcpRadio = Child<QRadioButton>(dlg.get(), "deviceAdapterDHCPRadioButton");
    IPAddressCtrl* ip = Child<IPAddressCtrl>(dlg.get(), "deviceAdapterIPLineEdit");
    IPAddressCtrl* mask = Child<IPAddressCtrl>(dlg.get(), "deviceAdapterMaskLineEdit");
    IPAddressCtrl* gateway = Child<IPAddressCtrl>(dlg.get(), "deviceAdapterGateLineEdit");
    IPAddressCtrl* dns = Child<IPAddressCtrl>(dlg.get(), "deviceAdapterDNSLineEdit");
    QStackedWidget* connectStack = Child<QStackedWidget>(dlg.get(), "connectStackedWidget");
    QStringList Addresses() const { return {ip->IPText(), mask->IPText(), gateway->IPText(), dns->IPText()}; }
    // Looks at all sixteen octet fields. The two flags tell "all on" and "all off" from a mixture,
    // which no test expects and which therefore stops the program instead of counting as disabled.
    bool FieldsEnabled() const {
        bool all = true, none = true;
        for (IPAddressCtrl* c : {ip, mask, gateway, dns})
            for (int i = 0; i < IPAddressCtrl::kFieldCount; ++i) {
                all = all && c->Field(i)->isEnabled();
                none = none && !c->Field(i)->isEnabled();
            }
        if (!all && !none) qFatal("address fields half enabled");
        return all;
    }
    // Asks the page rather than the combo box, so the answer is the selection as the page reports
    // it. The adapter's number is dropped.
    QString Current() {
        QString name;
        page->GetCurrentAdapter(name);
        return name;
    }
};

// The second value is the adapter's number, which GetCurrentAdapter returns. For wlan0 and usb0 it
// differs from the list position, so the two cannot be mixed up unseen. The 1 of usb0 is needed by
// adapterNumberOneIsWrittenAs4G.
const AdapterList kAdapters{{"eth0", 0}, {"wlan0", 3}, {"usb0", 1}};

}  // namespace

// The tests share no state: each one builds its own Form and so starts from a new dialog. Within
// one test the steps do build on each other, because fields, radios and selection keep what the
// step before left.
class TestNetworkAdapterPage : public QObject {
    Q_OBJECT

private slots:
    void formAndRadios() {
        Form f;
        // Ties the page to its place: the network page is the second tab.
        QCOMPARE(f.dlg->findChild<QTabWidget*>("deviceConfTabWidget")->widget(1), f.page);
        QVERIFY(f.staticRadio->isChecked());
        QCOMPARE(f.staticRadio->group(), f.dhcpRadio->group());
        // The comparison above would also hold for two radios without a group, so the group itself
        // is checked here.
        QVERIFY(f.staticRadio->group() && f.staticRadio->group()->exclusive());
        // The tests below compare the stack with bare indices, 0 for LAN, 1 for Wi-Fi and 2 for
        // 4G. These three lines tie the page constants to the right pages of the form.
        QCOMPARE(f.connectStack->widget(NetworkPage::kLanPage)->objectName(), QStringLiteral("lanPage"));
        QCOMPARE(f.connectStack->widget(NetworkPage::kWifiPage)->objectName(), QStringLiteral("wifiPage"));
        QCOMPARE(f.connectStack->widget(NetworkPage::k4GPage)->objectName(), QStringLiteral("_4GPage"));

        // A click on a radio switches the address fields.
        f.dhcpRadio->click();
        QVERIFY(!f.FieldsEnabled());
        // Switched-off fields also leave the focus chain, so neither Tab nor a click reaches them.
        QCOMPARE(f.ip->Field(0)->focusPolicy(), Qt::NoFocus);
        f.staticRadio->click();
        QVERIFY(f.FieldsEnabled());
        QVERIFY(!f.dhcpRadio->isChecked());
    }

    void adapterListReselects() {
        Form f;
        // Where QComboBox has a second currentIndexChanged taking a text, the signal's plain
        // address would be ambiguous; qOverload picks the one with the index.
        QSignalSpy changes(f.adapters, qOverload<int>(&QComboBox::currentIndexChanged));
        QString name;
        // With nothing selected the number is -1. Since 0 is a real adapter number, callers must
        // test for below zero, not for zero.
        QCOMPARE(f.page->GetCurrentAdapter(name), -1);

        // Nothing selected before: the first adapter. The dialog hears of the selection once.
        f.page->UpdateAdapterListUI(kAdapters);
        QCOMPARE(f.adapters->count(), 3);
        QCOMPARE(f.page->GetCurrentAdapter(name), 0);
        QCOMPARE(name, QStringLiteral("eth0"));
        QCOMPARE(changes.count(), 1);

        // The selected name is found again at its new place, also when its number changed.
        f.adapters->setCurrentIndex(1);
        changes.clear();
        f.page->UpdateAdapterListUI({{"以太网 2", 4}, {"eth0", 0}, {"wlan0", 5}});
        // The number comes from the new list: wlan0 had 3 before and has 5 now, at position 2
        // instead of 1.
        QCOMPARE(f.page->GetCurrentAdapter(name), 5);
        QCOMPARE(name, QStringLiteral("wlan0"));
        QCOMPARE(f.adapters->itemText(0), QStringLiteral("以太网 2"));
        // Clearing and refilling a combo box emits changes of its own, to -1 on the clear and to 0
        // on the first item. Only one may get out, or the dialog would react several times to one
        // new list.
        QCOMPARE(changes.count(), 1);

        // Gone (the match is exact and case-sensitive): the first adapter, as on a first read; the dialog
        // hears of it and reads that adapter.
        changes.clear();
        // Neither name equals the selected "wlan0": the first differs in case, the second is only
        // its beginning.
        f.page->UpdateAdapterListUI({{"WLAN0", 7}, {"wlan", 6}});
        QCOMPARE(f.adapters->currentIndex(), 0);
        QCOMPARE(f.page->GetCurrentAdapter(name), 7);
        QCOMPARE(name, QStringLiteral("WLAN0"));
        QCOMPARE(changes.count(), 1);

        // An empty list selects nothing.
        f.page->UpdateAdapterListUI({});
        QCOMPARE(f.adapters->count(), 0);
        QCOMPARE(f.page->GetCurrentAdapter(name), -1);
    }

    void addressingForOtherAdapterIgnored() {
        Form f;
        f.page->UpdateAdapterListUI(kAdapters);
        // Taken from the new form rather than written out, so the test does not depend on what the
        // fields show at the start.
        const QStringList before = f.Addresses();
        // eth0 is selected here, so a record for wlan0 comes for the wrong adapter. In the next
        // line only the case differs, which is enough to make it another name.
        f.page->UpdateAdapterInfoUI(QStringLiteral("wlan0"), Record(2, 1, "10.1.1.5", "255.0.0.0", "10.0.0.1", ""));
        f.page->UpdateAdapterInfoUI(QStringLiteral("ETH0"), Record(2, 1, "10.1.1.5", "255.0.0.0", "10.0.0.1", ""));
        QCOMPARE(f.Addresses(), before);
        // Type 2 would have turned the stack to page 1, so the record was dropped as a whole and
        // not just its addresses.
        QCOMPARE(f.connectStack->currentIndex(), 0);

        // With no selection, the record selects its adapter when the box lists it, and is ignored otherwise.
        f.adapters->setCurrentIndex(-1);
        f.page->UpdateAdapterInfoUI(QStringLiteral("ppp0"), Record(2, 1, "10.1.1.5", "255.0.0.0", "10.0.0.1", ""));
        // A name the box does not list is not added to it, and the selection stays empty.
        QCOMPARE(f.adapters->currentIndex(), -1);
        QCOMPARE(f.Addresses(), before);
        f.page->UpdateAdapterInfoUI(QStringLiteral("wlan0"), Record(2, 1, "10.1.1.5", "255.0.0.0", "10.0.0.1", ""));
        QCOMPARE(f.Current(), QStringLiteral("wlan0"));
        QCOMPARE(f.Addresses(), (QStringList{"10.1.1.5", "255.0.0.0", "10.0.0.1", ""}));
    }

    // One form goes through all the types in turn, so each record meets the state left by the
    // previous one. The order matters: the keep-or-clear case near the end expects the addresses
    // of the Wi-Fi record before it.
    void addressingByType() {
        Form f;
        f.page->UpdateAdapterListUI({{"eth0", 0}});

        // Ethernet, static: fields editable, LAN page.
        f.page->UpdateAdapterInfoUI("eth0", Record(0, 0, "192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8"));
        QCOMPARE(f.Addresses(), (QStringList{"192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8"}));
        QVERIFY(f.staticRadio->isChecked());
        QVERIFY(f.FieldsEnabled());
        QCOMPARE(f.connectStack->currentIndex(), 0);

        // 4G: DHCP checked, radios and fields off, 4G page.
        f.page->UpdateAdapterInfoUI("eth0", Record(1, 1, "10.64.2.7", "255.255.255.252", "10.64.2.5", "1.1.1.1"));
        QVERIFY(f.dhcpRadio->isChecked());
        // On 4G the radios are disabled as well; otherwise a click on the static one would open
        // the fields for editing.
        QVERIFY(!f.staticRadio->isEnabled() && !f.dhcpRadio->isEnabled());
        QVERIFY(!f.FieldsEnabled());
        QCOMPARE(f.Addresses(), (QStringList{"10.64.2.7", "255.255.255.252", "10.64.2.5", "1.1.1.1"}));
        QCOMPARE(f.connectStack->currentIndex(), 2);
        // A 4G adapter reported as static shows so, and still cannot be edited.
        f.page->UpdateAdapterInfoUI("eth0", Record(1, 0, "10.64.2.7", "255.255.255.252", "10.64.2.5", ""));
        // The radio follows the reported bDhcp, while the type alone decides whether anything can
        // be edited. For type 0 the same static record would enable the fields.
        QVERIFY(f.staticRadio->isChecked());
        QVERIFY(!f.staticRadio->isEnabled());
        QVERIFY(!f.FieldsEnabled());
        QCOMPARE(f.connectStack->currentIndex(), 2);

        // Wi-Fi by DHCP: radios back on, fields off, Wi-Fi page.
        f.page->UpdateAdapterInfoUI("eth0", Record(2, 1, "172.16.0.9", "255.255.0.0", "172.16.0.1", ""));
        QVERIFY(f.dhcpRadio->isChecked());
        // The 4G record before had disabled the radios, so a record of another type has to enable
        // them itself.
        QVERIFY(f.staticRadio->isEnabled() && f.dhcpRadio->isEnabled());
        QVERIFY(!f.FieldsEnabled());
        QCOMPARE(f.connectStack->currentIndex(), 1);
        QCOMPARE(f.connectStack->currentWidget()->objectName(), QStringLiteral("wifiPage"));

        // Texts that are not addresses leave their fields as they were; an empty one clears.
        f.page->UpdateAdapterInfoUI("eth0", Record(0, 0, "10.0.0.300", "junk", "", "10.0.0.1"));
        QCOMPARE(f.Addresses(), (QStringList{"172.16.0.9", "255.255.0.0", "", "10.0.0.1"}));
        QVERIFY(f.FieldsEnabled());
        QCOMPARE(f.connectStack->currentIndex(), 0);
        // Any type other than 1 and 2 gets the LAN page.
        f.page->UpdateAdapterInfoUI("eth0", Record(7, 0, "", "", "", ""));
        QCOMPARE(f.connectStack->currentIndex(), 0);
    }

    // When writing, the number from the adapter list has precedence over the type read: usb0 has
    // number 1, so it is written as 4G with DHCP although its record says type 0 and static.
    void adapterNumberOneIsWrittenAs4G() {
        Form f;
        f.page->UpdateAdapterListUI(kAdapters);
        f.adapters->setCurrentIndex(2);  // usb0, number 1
        f.page->UpdateAdapterInfoUI("usb0", Record(0, 0, "192.168.1.10", "255.255.255.0", "192.168.9.1", "8.8.8.8"));
        f.staticRadio->click();
        Fill(f.ip, "192.168.1.10");
        stAdapterCommonInfo info;
        // A value other than the default 1, to show that collecting does not write nFlag.
        info.nFlag = 7;
        f.page->CollectAdapterInfo(info);
        QCOMPARE(info.nType, 1);
        QCOMPARE(info.bDhcp, 1);
        QCOMPARE(info.nFlag, 7);
        // Neither the addresses read nor the one typed are written for 4G; all four texts become
        // zero addresses.
        for (const std::string& text : {info.strIP, info.strMask, info.strGateway, info.strDNS})
            QCOMPARE(text, std::string("0.0.0.0"));
    }

    // The rows spell out the check: IP and mask must parse, the mask must be ones followed by
    // zeros, and IP and gateway must agree after masking unless one of them is 0.0.0.0.
    // "writtenMask" is expected in the record whether the check passes or not.
    void collectEthernet_data() {
        QTest::addColumn<QString>("ip");  // octets as typed; "..." is four empty octets
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("writtenMask");

        // clang-format off
        QTest::newRow("gateway in another subnet") << "192.168.1.10" << "255.255.255.0" << "192.168.2.1" << false << "255.255.255.0";
        QTest::newRow("gateway in the subnet") << "192.168.1.10" << "255.255.255.0" << "192.168.1.1" << true << "255.255.255.0";
        QTest::newRow("gateway 0.0.0.0") << "192.168.1.10" << "255.255.255.0" << "0.0.0.0" << true << "255.255.255.0";
        // A zero IP is exempt in the same way, whatever the gateway is.
        QTest::newRow("IP 0.0.0.0") << "0.0.0.0" << "255.255.255.0" << "10.9.8.7" << true << "255.255.255.0";
        QTest::newRow("empty mask becomes /24") << "192.168.1.10" << "..." << "192.168.1.1" << true << "255.255.255.0";
        QTest::newRow("empty mask checked as /24") << "192.168.1.10" << "..." << "192.168.2.1" << false << "255.255.255.0";
        QTest::newRow("mask /25") << "192.168.1.10" << "255.255.255.128" << "192.168.1.1" << true << "255.255.255.128";
        // The last octets masked with 128 give 0 for 10 and 128 for 200, so the two lie in
        // different halves of the /24.
        QTest::newRow("mask /25 other half") << "192.168.1.10" << "255.255.255.128" << "192.168.1.200" << false << "255.255.255.128";
        // The third octets 1 and 2 masked with 252 both give 0, so the addresses meet in
        // 192.168.0.0.
        QTest::newRow("mask /22") << "192.168.1.10" << "255.255.252.0" << "192.168.2.1" << true << "255.255.252.0";
        // The zero gateway takes the subnet comparison out of this row and the next, leaving only
        // the shape of the mask to fail.
        QTest::newRow("mask with a hole") << "192.168.1.10" << "255.0.255.0" << "0.0.0.0" << false << "255.0.255.0";
        QTest::newRow("mask with a late one") << "192.168.1.10" << "255.255.255.1" << "0.0.0.0" << false << "255.255.255.1";
        QTest::newRow("mask 0.0.0.0") << "192.168.1.10" << "0.0.0.0" << "8.8.8.8" << true << "0.0.0.0";
        QTest::newRow("mask all ones") << "192.168.1.10" << "255.255.255.255" << "0.0.0.0" << true << "255.255.255.255";
        // Once one octet is typed, the blank ones count as 0. Only a mask with all four blank is
        // replaced by 255.255.255.0.
        QTest::newRow("mask field partly typed") << "192.168.1.10" << "255.255.." << "0.0.0.0" << true << "255.255.0.0";
        QTest::newRow("IP octets all empty") << "..." << "255.255.255.0" << "0.0.0.0" << false << "255.255.255.0";
        QTest::newRow("IP partly typed") << "10...1" << "255.0.0.0" << "10.0.0.254" << true << "255.0.0.0";
        QTest::newRow("IP broadcast") << "255.255.255.255" << "255.255.255.0" << "0.0.0.0" << false << "255.255.255.0";
        // An empty gateway is no address at all and counts as 255.255.255.255.
        QTest::newRow("gateway empty") << "192.168.1.10" << "255.255.255.0" << "..." << false << "255.255.255.0";
        QTest::newRow("gateway empty, mask 0") << "192.168.1.10" << "0.0.0.0" << "..." << true << "0.0.0.0";
        QTest::newRow("leading zeros") << "192.168.001.010" << "255.255.255.0" << "192.168.1.1" << true << "255.255.255.0";
        // clang-format on
    }

    void collectEthernet() {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(bool, valid);
        QFETCH(QString, writtenMask);

        Form f;
        // The number must not be 1, or the adapter would be written as 4G and the check would
        // never run.
        f.page->UpdateAdapterListUI({{"eth1", 2}});
        // Gives the adapter the Ethernet type and the static setting. All four addresses are
        // replaced by the lines below, so none of these may turn up in the result.
        f.page->UpdateAdapterInfoUI("eth1", Record(0, 0, "1.1.1.1", "255.0.0.0", "1.0.0.1", "114.114.114.114"));
        Fill(f.ip, ip);
        Fill(f.mask, mask);
        Fill(f.gateway, gateway);
        Fill(f.dns, "...");  // never checked

        stAdapterCommonInfo info;
        f.page->CollectAdapterInfo(info);
        // A failed check is reported only through type -1. The other members are filled in all the
        // same, which the lines below compare for valid and invalid rows alike.
        QCOMPARE(info.nType, valid ? 0 : -1);
        QCOMPARE(QString::fromStdString(info.strMask), writtenMask);
        QCOMPARE(info.bDhcp, 0);
        QCOMPARE(info.nFlag, 1);
        QCOMPARE(QString::fromStdString(info.strIP), f.ip->IPText());
        QCOMPARE(QString::fromStdString(info.strGateway), f.gateway->IPText());
        QCOMPARE(info.strDNS, std::string());
    }

    // Texts the fields never produce, straight into the check.
    void ethernetCheckOnTexts_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<bool>("valid");
        // clang-format off
        QTest::newRow("unparsable gateway, mask 0") << "10.0.0.5" << "0.0.0.0" << "router" << true;
        QTest::newRow("unparsable gateway, /24") << "10.0.0.5" << "255.255.255.0" << "router" << false;
        // With a zero IP the gateway is not compared, so it need not even parse.
        QTest::newRow("unparsable gateway, IP 0") << "0.0.0.0" << "255.255.255.0" << "router" << true;
        // Exactly four parts are required. The classic inet_aton rules would take this text as
        // 10.0.0.5.
        QTest::newRow("three parts") << "10.0.5" << "255.255.255.0" << "0.0.0.0" << false;
        QTest::newRow("octet 256") << "10.0.0.256" << "255.255.255.0" << "0.0.0.0" << false;
        QTest::newRow("blank after") << "10.0.0.5 " << "255.255.255.0" << "0.0.0.0" << false;
        // Converting with QString::toInt would take "+5" as 5 and also skip blanks, so the check
        // has to insist on digits alone.
        QTest::newRow("sign") << "10.0.0.+5" << "255.255.255.0" << "0.0.0.0" << false;
        // The value is 5, but an octet may have at most three digits.
        QTest::newRow("four digits") << "10.0.0.0005" << "255.255.255.0" << "0.0.0.0" << false;
        // Only an empty mask is given a default; one that is present but unreadable is refused,
        // and prefix notation is not understood.
        QTest::newRow("unparsable mask") << "10.0.0.5" << "/24" << "0.0.0.0" << false;
        // clang-format on
    }

    void ethernetCheckOnTexts() {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(bool, valid);
        // The DNS text "x" is no address and has no influence on the result.
        stAdapterCommonInfo info = Record(0, 0, ip.toStdString(), mask.toStdString(), gateway.toStdString(), "x");
        QCOMPARE(CheckEthernetAddressing(info), valid);
        // A mask that is given comes back unchanged, also from a check that fails.
        QCOMPARE(info.strMask, mask.toStdString());
    }

    // The subnet and mask rules are for Ethernet only. This test gives a Wi-Fi adapter values they
    // would refuse and expects them to be written as shown.
    void wifiAndNewListTypes() {
        Form f;
        f.page->UpdateAdapterListUI(kAdapters);
        f.adapters->setCurrentIndex(1);
        f.page->UpdateAdapterInfoUI("wlan0", Record(2, 0, "192.168.1.10", "", "192.168.2.1", ""));
        Fill(f.mask, "255.0.255.0");
        stAdapterCommonInfo info;
        f.page->CollectAdapterInfo(info);
        // The mask has a hole and the gateway is in another subnet, yet the type stays 2 instead
        // of becoming -1.
        QVERIFY(info == Record(2, 0, "192.168.1.10", "255.0.255.0", "192.168.2.1", ""));
        Fill(f.mask, "...");
        f.dhcpRadio->click();
        f.page->CollectAdapterInfo(info);
        // An empty mask stays empty here, without the /24 default. With DHCP checked the addresses
        // shown are still written, unlike for 4G.
        QVERIFY(info == Record(2, 1, "192.168.1.10", "", "192.168.2.1", ""));

        // A new list forgets the types read: until read again the adapter is checked as Ethernet.
        f.page->UpdateAdapterListUI(kAdapters);
        QCOMPARE(f.Current(), QStringLiteral("wlan0"));
        f.page->CollectAdapterInfo(info);
        QCOMPARE(info.nType, -1);
        QCOMPARE(info.strMask, std::string("255.255.255.0"));
    }

    void reset() {
        Form f;
        f.page->UpdateAdapterListUI(kAdapters);
        // The 4G record brings the page furthest from its starting state: radios disabled, DHCP
        // checked and the third stack page shown.
        f.page->UpdateAdapterInfoUI("eth0", Record(1, 1, "10.64.2.7", "255.255.255.252", "10.64.2.5", "1.1.1.1"));
        f.search->setEnabled(false);

        f.page->ResetUI();
        QCOMPARE(f.adapters->count(), 0);
        QVERIFY(f.search->isEnabled());
        QVERIFY(f.staticRadio->isEnabled() && f.dhcpRadio->isEnabled());
        QVERIFY(f.staticRadio->isChecked());
        // A reset writes zero addresses instead of clearing the fields, so collecting afterwards
        // would find addresses that parse.
        QCOMPARE(f.Addresses(), (QStringList{"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"}));
        QCOMPARE(f.connectStack->currentIndex(), 0);
        QString name;
        QCOMPARE(f.page->GetCurrentAdapter(name), -1);
        // Starts with type 0, so that the -1 below must have been written by the call. With no
        // adapter selected there is nothing to write, and the type says so.
        stAdapterCommonInfo info = Record(0, 0, "", "", "", "");
        f.page->CollectAdapterInfo(info);
        QCOMPARE(info.nType, -1);

        // Records for the old list find no item now.
        f.page->UpdateAdapterInfoUI("eth0", Record(2, 1, "10.1.1.1", "", "", ""));
        QCOMPARE(f.adapters->currentIndex(), -1);
        QCOMPARE(f.connectStack->currentIndex(), 0);
    }
};

TARVO_WIDGET_TEST_MAIN(TestNetworkAdapterPage)
#include "tst_networkadapterpage.moc"
