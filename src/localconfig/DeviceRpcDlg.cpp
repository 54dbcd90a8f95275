#include "DeviceRpcDlg.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimerEvent>
#include <memory>

#include "DeviceInfoReadMsg.h"
#include "DeviceOnlineMsg.h"
#include "DisconnMsg.h"
#include "MsgDispatcher.h"
#include "PasswdInputDialog.h"
#include "ScanThread.h"
#include "SpaceInfoMsg.h"
#include "SystemInfoWidget.h"
#include "VPNConfWidget.h"
#include "VPNRpcObject.h"
#include "ui_DeviceRpcDlg.h"

namespace {
const int kPixmapDrawSize = 50;
const int kPixmapSize = 12;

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
    const int ethernet = m_ui->adapterCombo->findText(QStringLiteral("以太网"), Qt::MatchExactly);
    m_ui->adapterCombo->setCurrentIndex(ethernet >= 0 ? ethernet : 0);

    m_sysPage = m_ui->sysTab;
    m_vpnPage = m_ui->vpnWidget;
    m_sysPage->InitUI(this);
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
    delete m_scanThread;
    // Stopping ends a message's wait for the user as a cancellation, so this never hangs.
    delete m_dispatcher;
    m_busy.Close();
    delete m_ui;
}

bool DeviceRpcDlg::IsLocalAddress(const QString& text) {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip().protocol() != QAbstractSocket::IPv6Protocol && entry.ip().toString() == text) return true;
    return false;
}

QString DeviceRpcDlg::StatusText() const {
    return m_ui->msgLabel->text();
}

void DeviceRpcDlg::SetStatus(const QString& text) {
    m_ui->msgLabel->setText(text);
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
    painter.setPen(QColor(0, 0, 0, 0));
    painter.setBrush(QBrush(color, Qt::SolidPattern));
    const int side = qMin(pixmap.width(), pixmap.height());
    painter.drawEllipse(0, 0, side, side);
}

void DeviceRpcDlg::InitLocalAdapters() {
    m_adapters.clear();
    m_ui->adapterCombo->clear();
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!IsUsableAdapter(iface)) continue;
        m_adapters << iface;
        m_ui->adapterCombo->addItem(iface.humanReadableName());
    }
}

void DeviceRpcDlg::Post(MsgBase* msg) {
    m_dispatcher->Post(std::unique_ptr<MsgBase>(msg));
}

void DeviceRpcDlg::ScanDevice() {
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
    if (iface.addressEntries().isEmpty()) return;

    m_devices.clear();
    if (m_scanThread) {
        m_scanThread->wait();
        disconnect(m_scanThread, &ScanThread::UpdateDeviceList, this, &DeviceRpcDlg::UpdateDeviceTable);
        delete m_scanThread;
    }
    m_scanThread = new ScanThread(this, iface);
    connect(m_scanThread, &ScanThread::UpdateDeviceList, this, &DeviceRpcDlg::UpdateDeviceTable);
    m_ui->refreshButton->setEnabled(false);
    SetStatus(QStringLiteral("扫描中...."));
    m_scanThread->start(QThread::InheritPriority);
}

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

void DeviceRpcDlg::ConnectDevice() {
    const QString ip = m_ui->deviceIPCombo->currentText();
    if (ip.isEmpty()) {
        Post(new DisconnMsg(&m_client));
        SetConnectPixmap(false);
        SetStatus(QStringLiteral("IP地址不能为空"));
        return;
    }
    if (ip == m_strConnectedIP && m_client.IsOnline()) {
        SetStatus(QStringLiteral("设备已连接"));
        return;
    }
    StopTimer(kCheckTimer);
    auto* msg = new DeviceOnlineMsg(&m_client, Lumo::Net::Address(ip.toUtf8().toStdString(), kConfigPort));
    connect(msg, &DeviceOnlineMsg::Complete, this, &DeviceRpcDlg::ConnectComplete);
    connect(msg, &DeviceOnlineMsg::GetPasswd, this, qOverload<DeviceOnlineMsg*>(&DeviceRpcDlg::GetPasswd));
    ShowBusyWidget(-1, QString());
    m_ui->connectButton->setEnabled(false);
    Post(msg);
}

bool DeviceRpcDlg::AskPasswd(std::string* passwd) {
    QPointer<DeviceRpcDlg> self(this);
    PasswdInputDialog prompt;
    m_prompt = &prompt;
    const bool accepted = prompt.exec() == QDialog::Accepted;
    if (!self) return false;
    m_prompt = nullptr;
    *passwd = accepted ? prompt.Passwd() : std::string();
    return accepted;
}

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
    if (m_client.IsOnline()) StartTimer(kCheckTimer, kCheckOnlineMs);
    // A lost connection stopped every refresh; the tab on show gets its own back.
    SetSpaceInfoTimer(m_ui->deviceConfTabWidget->currentIndex());
    CloseBusyWidget();
    SetStatus(QStringLiteral("设备连接成功"));
    InitDeviceConf();
}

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
            auto* obj = new VPNRpcObject(QString(), m_strConnectedIP, VPNRpcObject::kRead);
            connect(obj, &VPNRpcObject::Complete, this, &DeviceRpcDlg::GetBoxVpnServerComplete);
            Post(obj);
            break;
        }
        default:
            // The network tab's reads come with its pages.
            break;
    }
}

void DeviceRpcDlg::DeviceInfoComplete(bool bSuc, stConfInfo info) {
    if (bSuc) m_sysPage->UpdateInfoUI(info.runTime, info.sysInfo, info.spaceInfo);
    SetStatus(bSuc ? QStringLiteral("刷新成功") : QStringLiteral("刷新失败"));
    CloseBusyWidget();
}

void DeviceRpcDlg::SpaceReadComplete(bool bSuc, stSpaceInfo info) {
    if (bSuc && m_ui->deviceConfTabWidget->currentIndex() == 0) m_sysPage->UpdateSpaceInfo(info);
}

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
        SetStatus(QStringLiteral("刷新失败"));
    }
}

void DeviceRpcDlg::SetSpaceInfoTimer(int index) {
    if (index == 0)
        StartTimer(kSpaceTimer, kRefreshMs);
    else
        StopTimer(kSpaceTimer);
}

void DeviceRpcDlg::StartTimer(TimerKind kind, int ms) {
    if (m_timers[kind] == 0) m_timers[kind] = startTimer(ms, Qt::CoarseTimer);
}

void DeviceRpcDlg::StopTimer(TimerKind kind) {
    if (m_timers[kind] == 0) return;
    killTimer(m_timers[kind]);
    m_timers[kind] = 0;
}

void DeviceRpcDlg::StopAllTimers() {
    for (int kind = 0; kind < kTimerCount; ++kind) StopTimer(static_cast<TimerKind>(kind));
}

void DeviceRpcDlg::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == m_timers[kCheckTimer]) {
        CheckDeviceOnline();
    } else if (id == m_timers[kSpaceTimer]) {
        auto* msg = new SpaceInfoMsg(&m_client);
        connect(msg, &SpaceInfoMsg::Complete, this, &DeviceRpcDlg::SpaceReadComplete);
        Post(msg);
    } else {
        FramelessDialog::timerEvent(event);
    }
}

void DeviceRpcDlg::CheckDeviceOnline() {
    const bool online = m_client.IsOnline();
    SetConnectPixmap(online);
    if (online) return;
    StopAllTimers();
    m_sysPage->ResetUI();
}

void DeviceRpcDlg::ExitRpc() {
    if (m_prompt) m_prompt->reject();
    if (m_client.IsOnline()) {
        Post(new DisconnMsg(&m_client));
        for (int i = 0; i < kExitPolls && m_client.IsOnline(); ++i) {
        }
    }
    if (m_scanThread) m_scanThread->wait();
    close();
}

void DeviceRpcDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
