/*
 * Runs the dialog that finds a box on the local network, connects to it and reads or changes its
 * settings. A read or write is a message object: a method creates it, connects its Complete signal
 * to a handler here and gives it to the dispatcher through Post(). Replies come later, so many
 * handlers first check that the adapter or page they belong to is still on show. Refresh timers
 * follow the visible page, while a separate timer watches the connection and stops everything when
 * it is lost. All messages for the box's settings share m_client, except the VPN ones, which take
 * the box's address.
 */
#include "DeviceRpcDlg.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimerEvent>
#include <memory>

#include "DeviceInfoReadMsg.h"
#include "DeviceOnlineMsg.h"
#include "DisconnMsg.h"
#include "HotspotConfWidget.h"
#include "HotspotInfoReadMsg.h"
#include "MsgDispatcher.h"
#include "NetConfPageReadMsg.h"
#include "NetConfPageWriteMsg.h"
#include "NetListMsg.h"
#include "NetworkAdapterWidget.h"
#include "PasswdInputDialog.h"
#include "ScanThread.h"
#include "SpaceInfoMsg.h"
#include "SystemInfoWidget.h"
#include "VPNConfWidget.h"
#include "VPNRpcObject.h"
#include "WifiConfWidget.h"
#include "WifiInfoReadMsg.h"
#include "WifiListMsg.h"
#include "WifiWidget.h"
#include "_4GConfWidget.h"
#include "_4GInfoReadMsg.h"
#include "ui_DeviceRpcDlg.h"

namespace {
// The state dot is drawn at 50 pixels and scaled down smoothly to 12, which gives a cleaner edge
// than drawing it small.
const int kPixmapDrawSize = 50;
const int kPixmapSize = 12;

// These values are compared with the tab widget's current index, so they must follow the order of
// the tabs in the form.
enum Tab { kSysTab = 0, kNetTab = 1, kVpnTab = 2 };
enum ConnectPage { kLanPage = 0, kWifiPage = 1, k4GPage = 2 };
enum WifiModePage { kWifiClientPage = 0, kHotspotPage = 1 };
// Not interchangeable with ConnectPage: 4G is type 1 but page 2, and Wi-Fi is type 2 but page 1.
enum AdapterType { kEthernet = 0, k4G = 1, kWifi = 2 };

// Loopback is refused even if it claims multicast; any other adapter needs broadcast or multicast.
// Being up or having an address is not asked for here.
bool IsUsableAdapter(const QNetworkInterface& iface) {
    const auto flags = iface.flags();
    if (flags & QNetworkInterface::IsLoopBack) return false;
    return (flags & QNetworkInterface::CanBroadcast) || (flags & QNetworkInterface::CanMulticast);
}
}  // namespace

DeviceRpcDlg::DeviceRpcDlg(QString strIP, QWidget* parent)
    : FramelessDialog(parent), m_ui(new Ui::DeviceRpcDlg), m_dispatcher(new MsgDispatcher), m_busy(this, 20000) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    setFocus();

    InitLocalAdapters();
    // Without an exact match the first adapter is preselected.
    const int ethernet = m_ui->adapterCombo->findText(QStringLiteral("以太网"), Qt::MatchExactly);
    m_ui->adapterCombo->setCurrentIndex(ethernet >= 0 ? ethernet : 0);

    // The pages are widgets of the form, so these pointers are valid only after setupUi() and
    // until the form goes.
    m_sysPage = m_ui->sysTab;
    m_netPage = m_ui->netConfTab;
    m_wifiPage = m_ui->wifiPage;
    m_wifiConfPage = m_ui->wifiConnectPage;
    m_hotspotPage = m_ui->hotspotConnectPage;
    m_4GPage = m_ui->_4GPage;
    m_vpnPage = m_ui->vpnWidget;
    m_sysPage->InitUI(this);
    m_netPage->InitUI(this);
    m_wifiPage->InitUI(this);
    m_4GPage->InitUI(this);
    m_hotspotPage->InitUI(this);
    m_wifiConfPage->InitUI(this);
    m_vpnPage->InitUI(this);

    QPixmap green(kPixmapDrawSize, kPixmapDrawSize);
    QPixmap gray(kPixmapDrawSize, kPixmapDrawSize);
    DrawConnectStatePixmap(green, Qt::green);
    DrawConnectStatePixmap(gray, Qt::gray);
    m_connectedPixmap = green.scaled(kPixmapSize, kPixmapSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_disconnectedPixmap = gray.scaled(kPixmapSize, kPixmapSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    SetConnectPixmap(false);

    RegisterDeviceMetaTypes();
    qRegisterMetaType<QVector<stDeviceInfo>>("QVector<stDeviceInfo>");

    m_dispatcher->Start();

    connect(m_ui->closeBtn, &QPushButton::clicked, this, &DeviceRpcDlg::ExitRpc);
    connect(m_ui->refreshButton, &QPushButton::clicked, this, &DeviceRpcDlg::ScanDevice);
    connect(m_ui->connectButton, &QPushButton::clicked, this, &DeviceRpcDlg::ConnectDevice);
    connect(m_ui->boxConfBtn, &QPushButton::clicked, this, &DeviceRpcDlg::SetBoxVpnServer);
    // The page of the new tab is read first, then the timers follow the tab.
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &DeviceRpcDlg::InitDeviceConf);
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &DeviceRpcDlg::SetSpaceInfoTimer);
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &DeviceRpcDlg::SetHotspotInfoTimer);
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &DeviceRpcDlg::SetWifiInfoTimer);
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &DeviceRpcDlg::Set4GInfoTimer);
    connect(m_ui->deviceAdapterNameComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DeviceRpcDlg::GetAdapterInfo);
    // The adapter's type picks the connection area's page, and with it the refresh that fits.
    connect(m_ui->connectStackedWidget, &QStackedWidget::currentChanged, this, &DeviceRpcDlg::Set4GInfoTimer);
    connect(m_ui->connectStackedWidget, &QStackedWidget::currentChanged, this, &DeviceRpcDlg::SetHotspotInfoTimer);
    connect(m_ui->connectStackedWidget, &QStackedWidget::currentChanged, this, &DeviceRpcDlg::SetWifiInfoTimer);
    connect(m_ui->wifiStackedWidget, &QStackedWidget::currentChanged, this, &DeviceRpcDlg::SetHotspotInfoTimer);
    connect(m_ui->wifiStackedWidget, &QStackedWidget::currentChanged, this, &DeviceRpcDlg::SetWifiInfoTimer);
    connect(m_ui->savePushButton, &QPushButton::clicked, this, &DeviceRpcDlg::SaveConf);
    connect(m_ui->wifiSSIDSearchBtn, &QPushButton::clicked, this, &DeviceRpcDlg::GetWifiList);
    connect(m_ui->deviceAdapterSearchButton, &QPushButton::clicked, this, &DeviceRpcDlg::GetAdapterList);
    // clicked() comes from the user, not from setChecked(), so a page update that merely shows the
    // box's value does not stop the refresh.
    connect(m_ui->_4GEnableCheckBox, &QCheckBox::clicked, this, &DeviceRpcDlg::Stop4GUpdate);

    // Opened for a known address: it becomes the only entry and scanning is switched off.
    // m_bFixedMode also keeps later code from enabling the button or rescanning after a save.
    if (!strIP.isEmpty()) {
        m_ui->deviceIPCombo->clear();
        m_ui->deviceIPCombo->addItem(strIP);
        m_ui->deviceIPCombo->setCurrentIndex(0);
        m_ui->refreshButton->setEnabled(false);
        m_bFixedMode = true;
    }
}

DeviceRpcDlg::~DeviceRpcDlg() {
    // A prompt still up belongs to a nested loop below us; it must not answer a message that is gone.
    if (m_prompt) m_prompt->reject();
    // The scan thread's destructor waits for a running scan, so this can block for as long as the
    // scan still takes.
    delete m_scanThread;
    // Stopping ends a message's wait for the user as a cancellation, so this never hangs.
    delete m_dispatcher;
    m_busy.Close();
    delete m_ui;
}

// Tells whether this computer itself has the address. The comparison is textual, so the text must
// be written the way QHostAddress::toString() writes it.
bool DeviceRpcDlg::IsLocalAddress(const QString& text) {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip().protocol() != QAbstractSocket::IPv6Protocol && entry.ip().toString() == text) return true;
    return false;
}

QString DeviceRpcDlg::StatusText() const {
    return m_ui->msgLabel->text();
}

// Any new status ends the protection of a save result, so code that wants to protect its text must
// set m_bSaveResultShown after this call.
void DeviceRpcDlg::SetStatus(const QString& text) {
    m_bSaveResultShown = false;
    m_ui->msgLabel->setText(text);
}

// Only a success message gives way to the save result; a failed refresh replaces it, and
// SetStatus() then clears the flag.
void DeviceRpcDlg::SetRefreshStatus(bool bSuc) {
    // The re-read after a save must not hide the save's own result.
    if (bSuc && m_bSaveResultShown) return;
    SetStatus(bSuc ? QStringLiteral("刷新成功") : QStringLiteral("刷新失败"));
}

void DeviceRpcDlg::ShowBusyWidget(int delay, const QString& text) {
    m_busy.Show(text, delay);
}

void DeviceRpcDlg::CloseBusyWidget() {
    m_busy.Close();
}

void DeviceRpcDlg::SetConnectPixmap(bool bConnected) {
    m_bShowsConnected = bConnected;
    m_ui->connectPic->setPixmap(bConnected ? m_connectedPixmap : m_disconnectedPixmap);
}

void DeviceRpcDlg::DrawConnectStatePixmap(QPixmap& pixmap, QColor color) {
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fully transparent pen leaves out the outline, so the dot is its fill colour only.
    painter.setPen(QColor(0, 0, 0, 0));
    painter.setBrush(QBrush(color, Qt::SolidPattern));
    const int side = qMin(pixmap.width(), pixmap.height());
    painter.drawEllipse(0, 0, side, side);
}

// Fills m_adapters and the combo box in step: entry i of one is entry i of the other, which
// ScanDevice() relies on. An adapter must therefore be skipped or added in both. The selection is
// lost, so callers restore it.
void DeviceRpcDlg::InitLocalAdapters() {
    m_adapters.clear();
    m_ui->adapterCombo->clear();
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!IsUsableAdapter(iface)) continue;
        m_adapters << iface;
        m_ui->adapterCombo->addItem(iface.humanReadableName());
    }
}

// Takes ownership of msg. Connect its signals before calling this, and do not delete it
// afterwards.
void DeviceRpcDlg::Post(MsgBase* msg) {
    m_dispatcher->Post(std::unique_ptr<MsgBase>(msg));
}

void DeviceRpcDlg::ScanDevice() {
    // The name is saved first because the refill below clears the selection. Adapters may have
    // come or gone since the last fill, so an old index could now mean another one.
    const QString name = m_ui->adapterCombo->currentText();
    InitLocalAdapters();
    const int index = name.isEmpty() ? -1 : m_ui->adapterCombo->findText(name, Qt::MatchExactly);
    if (index < 0) {
        SetStatus(name.isEmpty() ? QStringLiteral("网卡未选择") : QStringLiteral("请重新选择网卡"));
        return;
    }
    m_ui->adapterCombo->setCurrentIndex(index);
    const QNetworkInterface iface = m_adapters.at(index);
    if (!IsUsableAdapter(iface)) {
        UpdateDeviceTable(m_devices);
        SetStatus(QStringLiteral("网卡不可用，扫描完成"));
        return;
    }
    // Nothing to scan from: the earlier device list and the status text stay as they are.
    if (iface.addressEntries().isEmpty()) return;

    m_devices.clear();
    // Waits on the GUI thread for the previous scan, so this dialog never has two scans running at
    // once.
    if (m_scanThread) {
        m_scanThread->wait();
        disconnect(m_scanThread, &ScanThread::UpdateDeviceList, this, &DeviceRpcDlg::UpdateDeviceTable);
        delete m_scanThread;
    }
    m_scanThread = new ScanThread(this, iface);
    connect(m_scanThread, &ScanThread::UpdateDeviceList, this, &DeviceRpcDlg::UpdateDeviceTable);
    // Enabled again by UpdateDeviceTable(), which the thread's single report reaches even when
    // nothing was found.
    m_ui->refreshButton->setEnabled(false);
    SetStatus(QStringLiteral("扫描中...."));
    m_scanThread->start(QThread::InheritPriority);
}

// Refills the address list and keeps the earlier choice if it was found again. With B chosen
// before and A, B found, count() is still 1 when B is compared, so index 1 is selected. Without a
// match the first entry is taken, and with no devices none.
void DeviceRpcDlg::UpdateDeviceTable(QVector<stDeviceInfo> infos) {
    const QString previous = m_ui->deviceIPCombo->currentText();
    m_ui->deviceIPCombo->clear();
    int selected = 0;
    for (const stDeviceInfo& info : infos) {
        const QString ip = QString::fromUtf8(info.strIP.data(), static_cast<int>(info.strIP.size()));
        if (ip == previous) selected = m_ui->deviceIPCombo->count();
        m_ui->deviceIPCombo->addItem(ip);
    }
    m_ui->deviceIPCombo->setCurrentIndex(infos.isEmpty() ? -1 : selected);
    m_devices = infos;
    // In fixed mode the one address given stays the only choice.
    m_ui->refreshButton->setEnabled(!m_bFixedMode);
    SetStatus(QStringLiteral("扫描完毕"));
}

// An empty address acts as a disconnect. The connected address is left alone while it is online;
// anything else starts a new connection, whose result arrives in ConnectComplete().
void DeviceRpcDlg::ConnectDevice() {
    const QString ip = m_ui->deviceIPCombo->currentText();
    if (ip.isEmpty()) {
        Post(new DisconnMsg(&m_client));
        SetConnectPixmap(false);
        SetStatus(QStringLiteral("IP地址不能为空"));
        return;
    }
    // The address alone is not enough: m_strConnectedIP is kept when the connection drops, and the
    // same box must then be reachable by a new attempt.
    if (ip == m_strConnectedIP && m_client.IsOnline()) {
        SetStatus(QStringLiteral("设备已连接"));
        return;
    }
    // A check while the connection is being set up could find the client offline and would reset
    // the pages and stop all timers. ConnectComplete() starts it again.
    StopTimer(kCheckTimer);
    auto* msg = new DeviceOnlineMsg(&m_client, Lumo::Net::Address(ip.toUtf8().toStdString(), kConfigPort));
    connect(msg, &DeviceOnlineMsg::Complete, this, &DeviceRpcDlg::ConnectComplete);
    connect(msg, &DeviceOnlineMsg::GetPasswd, this, qOverload<DeviceOnlineMsg*>(&DeviceRpcDlg::GetPasswd));
    ShowBusyWidget(-1, QString());
    // One attempt at a time: the button comes back in ConnectComplete(), on success and failure
    // alike.
    m_ui->connectButton->setEnabled(false);
    Post(msg);
}

// Asks for the password in a nested event loop, during which this dialog may be deleted. The
// QPointer detects that, and then no member is touched, *passwd is left unchanged and false is
// returned. A cancelled prompt returns false with an empty password. The prompt has no parent, as
// it lives on the stack and must not be deleted along with the dialog.
bool DeviceRpcDlg::AskPasswd(std::string* passwd) {
    QPointer<DeviceRpcDlg> self(this);
    PasswdInputDialog prompt;
    // Lets the destructor and ExitRpc() end the nested loop by rejecting the prompt.
    m_prompt = &prompt;
    const bool accepted = prompt.exec() == QDialog::Accepted;
    if (!self) return false;
    m_prompt = nullptr;
    *passwd = accepted ? prompt.Passwd() : std::string();
    return accepted;
}

// Handles a connecting message's request for the password. The busy display makes way for the
// prompt and returns once the answer is given. The message waits for SetPasswd(), so a cancelled
// prompt is answered too, with 0 as its second argument.
void DeviceRpcDlg::GetPasswd(DeviceOnlineMsg* msg) {
    CloseBusyWidget();
    QPointer<DeviceRpcDlg> self(this);
    std::string passwd;
    const bool accepted = AskPasswd(&passwd);
    // Gone with the dialog: its dispatcher stopped and answered the message as cancelled.
    if (!self) return;
    msg->SetPasswd(passwd, accepted ? 1 : 0);
    ShowBusyWidget(-1, QString());
}

// Same exchange for the VPN message, which takes no accepted flag: a cancelled prompt reaches it
// as an empty password.
void DeviceRpcDlg::GetPasswd(VPNRpcObject* obj) {
    CloseBusyWidget();
    QPointer<DeviceRpcDlg> self(this);
    std::string passwd;
    AskPasswd(&passwd);
    if (!self) return;
    obj->SetPasswd(passwd);
    ShowBusyWidget(-1, QString());
}

void DeviceRpcDlg::ConnectComplete(bool bSuc, QString strIP, QString strErrMsg) {
    m_ui->connectButton->setEnabled(true);
    if (!bSuc) {
        SetConnectPixmap(false);
        CloseBusyWidget();
        SetStatus(strErrMsg);
        return;
    }
    SetConnectPixmap(true);
    m_strConnectedIP = strIP;
    // The connection may already be gone again when this reply is handled; then no check is
    // started.
    if (m_client.IsOnline()) StartTimer(kCheckTimer, kCheckOnlineMs);
    // A lost connection stopped every refresh; the page on show gets its own back.
    UpdateRefreshTimers();
    CloseBusyWidget();
    SetStatus(QStringLiteral("设备连接成功"));
    // Must come after CloseBusyWidget(): it puts the busy display up again for its own read, and
    // that one has to stay until the read completes.
    InitDeviceConf();
}

// Reads the data of the tab on show. It looks at the current tab rather than taking an index, so
// that a new connection and a finished save can call it as well as a tab change. Offline it does
// nothing.
void DeviceRpcDlg::InitDeviceConf() {
    if (!m_client.IsOnline()) return;
    switch (m_ui->deviceConfTabWidget->currentIndex()) {
        case 0: {
            ShowBusyWidget(-1, QString());
            auto* msg = new DeviceInfoReadMsg(&m_client);
            connect(msg, &DeviceInfoReadMsg::Complete, this, &DeviceRpcDlg::DeviceInfoComplete);
            Post(msg);
            break;
        }
        case 2: {
            ShowBusyWidget(-1, QString());
            // The VPN message is given the box's address instead of m_client. The server argument
            // is empty because this only reads.
            auto* obj = new VPNRpcObject(QString(), m_strConnectedIP, VPNRpcObject::kRead);
            connect(obj, &VPNRpcObject::Complete, this, &DeviceRpcDlg::GetBoxVpnServerComplete);
            Post(obj);
            break;
        }
        case kNetTab:
            GetAdapterList();
            break;
        default:
            break;
    }
}

// Returns the selected adapter's name and puts its number in *number; an empty name means that
// none is selected. Handlers compare the name with the one in a reply to recognise a reply for an
// adapter no longer selected.
QString DeviceRpcDlg::SelectedAdapter(int* number) const {
    QString name;
    *number = m_netPage->GetCurrentAdapter(name);
    return name;
}

// First half of loading the network tab: NetListComplete() fills the adapter box and then calls
// GetAdapterInfo() for the selected adapter.
void DeviceRpcDlg::GetAdapterList() {
    ShowBusyWidget(-1, QString());
    auto* msg = new NetListMsg(&m_client);
    connect(msg, &NetListMsg::Complete, this, &DeviceRpcDlg::NetListComplete);
    Post(msg);
}

// Reads everything the network tab shows for the selected adapter. One message reports each part
// through its own overload of Complete, so every overload needs its own connection here; a part
// left unconnected would be read but never shown.
void DeviceRpcDlg::GetAdapterInfo() {
    int number = -1;
    const QString name = SelectedAdapter(&number);
    if (name.isEmpty() || !m_client.IsOnline()) return;
    auto* msg = new NetConfPageReadMsg(&m_client, name, m_ui->wifiSSIDComboBox->currentText(), number);
    using Read = NetConfPageReadMsg;
    connect(msg, qOverload<bool>(&Read::Complete), this, &DeviceRpcDlg::NetConfPageReadComplete);
    connect(msg, qOverload<bool, AdapterList>(&Read::Complete), this, &DeviceRpcDlg::NetListComplete);
    connect(msg, qOverload<bool, QString, stAdapterCommonInfo>(&Read::Complete), this,
            &DeviceRpcDlg::AdapterInfoReadComplete);
    connect(msg, qOverload<bool, QString, st4GConnectInfo>(&Read::Complete), this,
            qOverload<bool, QString, st4GConnectInfo>(&DeviceRpcDlg::_4GInfoReadComplete));
    connect(msg, qOverload<bool, QString, NetworkNameList>(&Read::Complete), this, &DeviceRpcDlg::WifiListComplete);
    // A Wi-Fi adapter's read ends with its client or hotspot settings; without these the page would never
    // show the box's mode, network or password.
    connect(msg, qOverload<bool, QString, QString, stWifiConnectInfo>(&Read::Complete), this,
            &DeviceRpcDlg::WifiConfReadComplete);
    connect(msg, qOverload<bool, QString, stWifiHotspotInfo>(&Read::Complete), this,
            &DeviceRpcDlg::HotspotConfReadComplete);
    ShowBusyWidget(-1, QString());
    Post(msg);
}

void DeviceRpcDlg::GetWifiList() {
    int number = -1;
    const QString name = SelectedAdapter(&number);
    auto* msg = new WifiListMsg(&m_client, number);
    // The reply carries no adapter name, so the name selected at the time of the request is
    // captured. WifiListComplete() can then drop the list if the user has moved on to another
    // adapter.
    connect(msg, &WifiListMsg::Complete, this,
            [this, name](bool bSuc, NetworkNameList list) { WifiListComplete(bSuc, name, std::move(list)); });
    ShowBusyWidget(-1, QString());
    Post(msg);
}

void DeviceRpcDlg::NetListComplete(bool bSuc, std::vector<std::pair<std::string, int> > info) {
    CloseBusyWidget();
    SetRefreshStatus(bSuc);
    if (!bSuc) return;
    {
        // Refilling the box passes through several selections; the adapter left selected is read once.
        QSignalBlocker quiet(m_ui->deviceAdapterNameComboBox);
        m_netPage->UpdateAdapterListUI(std::move(info));
    }
    // Called directly because the blocker also held back the signal that normally triggers it. It
    // puts up the busy display again, hence after the close above.
    GetAdapterInfo();
}

void DeviceRpcDlg::NetConfPageReadComplete(bool bSuc) {
    CloseBusyWidget();
    SetRefreshStatus(bSuc);
}

// The adapter's name goes to the page along with the values, as it is not compared with the
// selection here.
void DeviceRpcDlg::AdapterInfoReadComplete(bool bSuc, QString strAdapterName, stAdapterCommonInfo info) {
    CloseBusyWidget();
    SetRefreshStatus(bSuc);
    if (bSuc) m_netPage->UpdateAdapterInfoUI(strAdapterName, info);
}

// Result of a full read. If the user picked adapter B while the read for adapter A was under way,
// the names differ and the values are dropped.
void DeviceRpcDlg::_4GInfoReadComplete(bool bSuc, QString strAdapterName, st4GConnectInfo info) {
    int number = -1;
    if (!bSuc || SelectedAdapter(&number) != strAdapterName) return;
    m_4GPage->UpdateInfoUI(info);
    // What the box says of its switch decides the refresh: a read sent before the user switched 4G on can
    // answer "off" after the tick, and the save that follows then finds nothing to refresh.
    if (m_ui->_4GEnableCheckBox->isChecked()) RunTimerWhile(k4GTimer, ShowsNetPage(k4GPage));
}

// Result of a periodic read. It has no adapter name to compare, and a failure is passed over
// silently until the next tick.
void DeviceRpcDlg::_4GInfoReadComplete(bool bSuc, st4GConnectInfo info) {
    if (bSuc) m_4GPage->UpdateInfoUI(info);
}

// The busy display is closed before the checks, so that a failed or outdated reply does not leave
// it up.
void DeviceRpcDlg::WifiListComplete(bool bSuc, QString strAdapterName, std::vector<std::string> wifiList) {
    CloseBusyWidget();
    int number = -1;
    if (bSuc && SelectedAdapter(&number) == strAdapterName) m_wifiConfPage->UpdateSsidListUI(std::move(wifiList));
}

void DeviceRpcDlg::WifiConfReadComplete(bool bSuc, QString strAdapterName, QString, stWifiConnectInfo info) {
    int number = -1;
    if (!bSuc || SelectedAdapter(&number) != strAdapterName) return;
    // click() acts like the user's press and emits clicked(), which setChecked() would not. The
    // mode is set before the values are filled in.
    if (!m_ui->wifiRadioButton->isChecked()) m_ui->wifiRadioButton->click();
    m_wifiConfPage->UpdateInfoUI(info);
}

// Serves both the full adapter read and the extra read that SetHotspotInfoTimer() sends.
void DeviceRpcDlg::HotspotConfReadComplete(bool bSuc, QString strAdapterName, stWifiHotspotInfo info) {
    int number = -1;
    if (!bSuc || SelectedAdapter(&number) != strAdapterName) return;
    if (!m_ui->hotspotRadioButton->isChecked()) m_ui->hotspotRadioButton->click();
    m_hotspotPage->UpdateInfoUI(info);
}

// Result of a periodic read: only the connection state is updated, so what the user is typing is
// not replaced by a full fill of the page.
void DeviceRpcDlg::WifiInfoUpdateComplete(bool bSuc, stWifiConnectInfo info) {
    if (!bSuc) {
        SetStatus(QStringLiteral("wifi连接信息加载失败"));
        return;
    }
    if (ShowsNetPage(kWifiPage, kWifiClientPage)) m_wifiConfPage->UpdateStateUI(info);
}

void DeviceRpcDlg::HotspotInfoUpdateComplete(bool bSuc, stWifiHotspotInfo info) {
    if (!bSuc) {
        SetStatus(QStringLiteral("wifi热点信息加载失败"));
        return;
    }
    if (ShowsNetPage(kWifiPage, kHotspotPage)) m_hotspotPage->UpdateStateUI(info);
}

// Gathers the network tab's entries and sends them in one write message. An address that belongs
// to this computer is refused first, since the box would clash with it. Only the structure that
// fits the adapter's type is filled and the others stay default: for type 1 (4G) lteInfo is
// collected and wifiMode stays -1.
void DeviceRpcDlg::SaveConf() {
    if (IsLocalAddress(m_ui->deviceAdapterIPLineEdit->IPText())) {
        SetStatus(QStringLiteral("网络地址与PC冲突，请修改PC的IP地址"));
        return;
    }
    if (m_ui->deviceConfTabWidget->currentIndex() != kNetTab) return;

    stAdapterCommonInfo adapterInfo;
    st4GConnectInfo lteInfo;
    stWifiConnectInfo wifiInfo;
    stWifiHotspotInfo hotspotInfo;
    m_netPage->CollectAdapterInfo(adapterInfo);
    // A negative type is how the page reports entries it cannot accept.
    if (adapterInfo.nType < 0) {
        SetStatus(QStringLiteral("设置参数不正确"));
        return;
    }
    int wifiMode = -1;
    if (adapterInfo.nType == k4G) {
        m_4GPage->CollectInfo(lteInfo);
    } else if (adapterInfo.nType == kWifi) {
        wifiMode = m_wifiPage->GetWorkMode();
        // Mode 0 is the Wi-Fi client, as in WifiModePage; any other value is saved as hotspot.
        if (wifiMode == 0)
            m_wifiConfPage->CollectInfo(wifiInfo);
        else
            m_hotspotPage->CollectInfo(hotspotInfo);
    }
    int number = -1;
    SelectedAdapter(&number);
    auto* msg = new NetConfPageWriteMsg(&m_client, adapterInfo, lteInfo, wifiInfo, hotspotInfo, number, wifiMode);
    connect(msg, &NetConfPageWriteMsg::Complete, this, &DeviceRpcDlg::SaveNetConfComplete);
    // Prevents a second save while this one is under way; SaveNetConfComplete() enables it again.
    m_ui->savePushButton->setEnabled(false);
    ShowBusyWidget(-1, QString());
    SetStatus(QStringLiteral("保存中....."));
    Post(msg);
}

void DeviceRpcDlg::SaveNetConfComplete(bool bSuc, QString strErrMsg) {
    m_ui->savePushButton->setEnabled(true);
    CloseBusyWidget();
    Q_UNUSED(bSuc);
    // The box may answer on a new address now.
    if (!m_bFixedMode) ScanDevice();
    // Comes after ScanDevice(), which writes its own status, and before the flag, which
    // SetStatus() clears. With the flag set, a successful re-read started below leaves this text
    // in place.
    SetStatus(strErrMsg);
    m_bSaveResultShown = true;
    InitDeviceConf();
    // Stop4GUpdate() stopped this refresh when the user clicked the switch; with the setting now
    // written, it may run again. If it is still running, StartTimer() changes nothing.
    if (ShowsNetPage(k4GPage) && m_ui->_4GEnableCheckBox->isChecked()) StartTimer(k4GTimer, kRefreshMs);
}

void DeviceRpcDlg::DeviceInfoComplete(bool bSuc, stConfInfo info) {
    if (bSuc) m_sysPage->UpdateInfoUI(info.runTime, info.sysInfo, info.spaceInfo);
    SetStatus(bSuc ? QStringLiteral("刷新成功") : QStringLiteral("刷新失败"));
    CloseBusyWidget();
}

// A reply that arrives after the user has left the system tab is dropped.
void DeviceRpcDlg::SpaceReadComplete(bool bSuc, stSpaceInfo info) {
    if (bSuc && m_ui->deviceConfTabWidget->currentIndex() == 0) m_sysPage->UpdateSpaceInfo(info);
}

// Sends a new VPN server address to the connected box. Changing it may need the password, so
// GetPasswd is connected here, unlike for the read in InitDeviceConf().
void DeviceRpcDlg::SetBoxVpnServer() {
    const QString server = m_ui->boxVpnServerLineEdit->text();
    if (!m_client.IsOnline()) {
        SetStatus(QStringLiteral("请先连接设备"));
        return;
    }
    if (server.isEmpty()) {
        SetStatus(QStringLiteral("服务器IP地址不能为空"));
        return;
    }
    auto* obj = new VPNRpcObject(server, m_strConnectedIP, VPNRpcObject::kChange);
    connect(obj, &VPNRpcObject::Complete, this, &DeviceRpcDlg::SetBoxVpnServerComplete);
    connect(obj, &VPNRpcObject::GetPasswd, this, qOverload<VPNRpcObject*>(&DeviceRpcDlg::GetPasswd));
    ShowBusyWidget(-1, QString());
    Post(obj);
}

void DeviceRpcDlg::SetBoxVpnServerComplete(bool bSuc, QString strErrMsg) {
    CloseBusyWidget();
    if (bSuc) m_ui->oldBoxVpnServerLineEdit->setText(m_ui->boxVpnServerLineEdit->text());
    SetStatus(strErrMsg);
}

void DeviceRpcDlg::GetBoxVpnServerComplete(bool bSuc, QString strServerIP) {
    CloseBusyWidget();
    if (bSuc) {
        m_ui->oldBoxVpnServerLineEdit->setText(strServerIP);
        SetStatus(QStringLiteral("获取盒子VPN服务器IP成功"));
    } else {
        // What was shown belongs to an earlier read, maybe of another box.
        m_ui->oldBoxVpnServerLineEdit->clear();
        SetStatus(QStringLiteral("刷新失败"));
    }
}

// True while the network tab shows the given connection page. A negative wifiPage skips the last
// test, as for the 4G page, which has no modes. For (kWifiPage, kHotspotPage) the tab, the
// connection page and the Wi-Fi page must all be at index 1.
bool DeviceRpcDlg::ShowsNetPage(int connectPage, int wifiPage) const {
    if (m_ui->deviceConfTabWidget->currentIndex() != kNetTab) return false;
    if (m_ui->connectStackedWidget->currentIndex() != connectPage) return false;
    return wifiPage < 0 || m_ui->wifiStackedWidget->currentIndex() == wifiPage;
}

// Can be called repeatedly: a running timer keeps its rhythm and a stopped one stays stopped.
// Offline it always stops the timer.
void DeviceRpcDlg::RunTimerWhile(TimerKind kind, bool condition) {
    if (condition && m_client.IsOnline())
        StartTimer(kind, kRefreshMs);
    else
        StopTimer(kind);
}

// The index is ignored here and in the three methods below. Signals of different widgets lead to
// them, so they look at the current state instead of a number whose meaning depends on the sender.
void DeviceRpcDlg::SetSpaceInfoTimer(int) {
    RunTimerWhile(kSpaceTimer, m_ui->deviceConfTabWidget->currentIndex() == kSysTab);
}

void DeviceRpcDlg::SetWifiInfoTimer(int) {
    RunTimerWhile(kWifiTimer, ShowsNetPage(kWifiPage, kWifiClientPage));
}

void DeviceRpcDlg::SetHotspotInfoTimer(int) {
    // Remembered so that the full read below is sent only when the timer goes from stopped to
    // running, not on every signal that leaves it running.
    const bool wasRunning = IsTimerRunning(kHotspotTimer);
    RunTimerWhile(kHotspotTimer, ShowsNetPage(kWifiPage, kHotspotPage));
    if (wasRunning || !IsTimerRunning(kHotspotTimer)) return;
    // The periodic read shows only the state; the hotspot's name and password come from a full read, or a
    // box switched to hotspot mode here would be written without a name.
    int number = -1;
    const QString name = SelectedAdapter(&number);
    auto* msg = new HotspotInfoReadMsg(&m_client, number);
    connect(msg, &HotspotInfoReadMsg::Complete, this, [this, name](bool bSuc, stWifiHotspotInfo info) {
        // Without this test a late reply would click the hotspot button and pull a user who has
        // since gone back to client mode out of it.
        if (ShowsNetPage(kWifiPage, kHotspotPage)) HotspotConfReadComplete(bSuc, name, info);
    });
    Post(msg);
}

void DeviceRpcDlg::Set4GInfoTimer(int) {
    RunTimerWhile(k4GTimer, ShowsNetPage(k4GPage));
}

void DeviceRpcDlg::Stop4GUpdate() {
    // The user is switching 4G on or off: a refresh must not tick the box back before the save.
    StopTimer(k4GTimer);
}

void DeviceRpcDlg::UpdateRefreshTimers() {
    SetSpaceInfoTimer(0);
    SetWifiInfoTimer(0);
    SetHotspotInfoTimer(0);
    Set4GInfoTimer(0);
}

// The adapter that a Wi-Fi or hotspot refresh may read, or -1 when none is selected, another
// connection page is on show or the Wi-Fi switch is off.
int DeviceRpcDlg::RefreshableAdapter() const {
    if (m_ui->deviceAdapterNameComboBox->currentIndex() < 0) return -1;
    if (m_ui->connectStackedWidget->currentIndex() != kWifiPage) return -1;
    if (!m_ui->wifiAdapterEnableCheckBox->isChecked()) return -1;
    int number = -1;
    SelectedAdapter(&number);
    return number;
}

// An id of 0 marks a stopped timer. A timer that already runs keeps its interval, whatever ms
// says; stop it first to change that.
void DeviceRpcDlg::StartTimer(TimerKind kind, int ms) {
    if (m_timers[kind] == 0) m_timers[kind] = startTimer(ms, Qt::CoarseTimer);
}

void DeviceRpcDlg::StopTimer(TimerKind kind) {
    if (m_timers[kind] == 0) return;
    killTimer(m_timers[kind]);
    // The id must be cleared, as Qt may give a killed timer's id to a new one, whose events would
    // then be taken for this kind.
    m_timers[kind] = 0;
}

// Relies on the TimerKind values running from 0 to kTimerCount - 1 without gaps.
void DeviceRpcDlg::StopAllTimers() {
    for (int kind = 0; kind < kTimerCount; ++kind) StopTimer(static_cast<TimerKind>(kind));
}

// Finds the kind of timer by its id and posts the matching read. Stopped kinds hold 0, which Qt
// never uses as a timer id, so they cannot match. Timers that are not in m_timers go on to the
// base class.
void DeviceRpcDlg::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == m_timers[kCheckTimer]) {
        CheckDeviceOnline();
    } else if (id == m_timers[kSpaceTimer]) {
        auto* msg = new SpaceInfoMsg(&m_client);
        connect(msg, &SpaceInfoMsg::Complete, this, &DeviceRpcDlg::SpaceReadComplete);
        Post(msg);
    } else if (id == m_timers[kWifiTimer] || id == m_timers[kHotspotTimer]) {
        const int number = RefreshableAdapter();
        // Skips just this tick; the timer runs on and reads again once an adapter qualifies.
        if (number < 0) return;
        if (id == m_timers[kWifiTimer]) {
            auto* msg = new WifiInfoReadMsg(&m_client, number);
            connect(msg, &WifiInfoReadMsg::Complete, this, &DeviceRpcDlg::WifiInfoUpdateComplete);
            Post(msg);
        } else {
            auto* msg = new HotspotInfoReadMsg(&m_client, number);
            connect(msg, &HotspotInfoReadMsg::Complete, this, &DeviceRpcDlg::HotspotInfoUpdateComplete);
            Post(msg);
        }
    } else if (id == m_timers[k4GTimer]) {
        // With 4G switched off there is no connection state to read, so the tick passes without a
        // message.
        if (!m_ui->_4GEnableCheckBox->isChecked()) return;
        int number = -1;
        SelectedAdapter(&number);
        auto* msg = new _4GInfoReadMsg(&m_client, number);
        connect(msg, &_4GInfoReadMsg::Complete, this,
                qOverload<bool, st4GConnectInfo>(&DeviceRpcDlg::_4GInfoReadComplete));
        Post(msg);
    } else {
        FramelessDialog::timerEvent(event);
    }
}

// Runs on each tick of the check timer. When the connection is lost it stops every timer, its own
// included, and empties the system and network pages; ConnectComplete() starts the timers again.
void DeviceRpcDlg::CheckDeviceOnline() {
    const bool online = m_client.IsOnline();
    SetConnectPixmap(online);
    if (online) return;
    StopAllTimers();
    m_sysPage->ResetUI();
    m_netPage->ResetUI();
}

void DeviceRpcDlg::ExitRpc() {
    if (m_prompt) m_prompt->reject();
    if (m_client.IsOnline()) {
        Post(new DisconnMsg(&m_client));
        for (int i = 0; i < kExitPolls && m_client.IsOnline(); ++i) {
        }
    }
    // Blocks until a running scan has ended, so the dialog does not close with its scan still at
    // work.
    if (m_scanThread) m_scanThread->wait();
    close();
}

void DeviceRpcDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Returning without the base class matters: QDialog would close on Escape and press
            // the default button on Return or Enter.
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
