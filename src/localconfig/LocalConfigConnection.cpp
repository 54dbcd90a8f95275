// Finding a box and connecting to it: the PC's adapters, the scan and its box list, the connection with the
// project password prompt.

#include "boxrpc/DeviceOnlineJob.h"
#include "boxrpc/DisconnJob.h"
#include "localconfig/LocalConfigDialog.h"
#include "localconfig/PasswdInputDialog.h"
#include "discovery/ScanThread.h"
#include "boxrpc/VPNRpcObject.h"
#include "ui_LocalConfigDialog.h"

namespace {
// Loopback is refused first, so it stays out even if it also reports multicast. After that, one of
// the two flags is enough: a point-to-point adapter with multicast but no broadcast still passes.
bool IsUsableAdapter(const QNetworkInterface& iface) {
    const auto flags = iface.flags();
    if (flags & QNetworkInterface::IsLoopBack) return false;
    return (flags & QNetworkInterface::CanBroadcast) || (flags & QNetworkInterface::CanMulticast);
}
}  // namespace

// The match is on the exact text QHostAddress prints, so another spelling of the same address
// returns false. IPv6 entries are never compared.
bool LocalConfigDialog::IsLocalAddress(const QString& text) {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip().protocol() != QAbstractSocket::IPv6Protocol && entry.ip().toString() == text) return true;
    return false;
}

void LocalConfigDialog::InitLocalAdapters() {
    m_adapters.clear();
    // The list and the combo box are emptied and filled together, so a combo index is also the
    // index into m_adapters. ScanDevice relies on that, and skipping an adapter in only one of
    // them would make it scan the wrong one.
    m_ui->adapterCombo->clear();
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!IsUsableAdapter(iface)) continue;
        m_adapters << iface;
        m_ui->adapterCombo->addItem(iface.humanReadableName());
    }
}

void LocalConfigDialog::ScanDevice() {
    // The chosen name has to be read before InitLocalAdapters empties the combo box. Looking it up
    // again afterwards finds the adapter at its new position, or gives -1 if it has gone since.
    const QString name = m_ui->adapterCombo->currentText();
    InitLocalAdapters();
    const int index = name.isEmpty() ? -1 : m_ui->adapterCombo->findText(name, Qt::MatchExactly);
    if (index < 0) {
        SetStatus(name.isEmpty() ? tr("网卡未选择") : tr("请重新选择网卡"));
        return;
    }
    m_ui->adapterCombo->setCurrentIndex(index);
    const QNetworkInterface iface = m_adapters.at(index);
    if (!IsUsableAdapter(iface)) {
        UpdateDeviceTable(m_devices);
        SetStatus(tr("网卡不可用，扫描完成"));
        return;
    }
    // An adapter without addresses ends the scan here, before the old device list is dropped or
    // the button is disabled.
    if (iface.addressEntries().isEmpty()) return;

    m_devices.clear();
    if (m_scanThread) {
        // A QThread must not be deleted while it runs, so the previous scan is waited for, which
        // blocks this thread until it ends.
        m_scanThread->wait();
        disconnect(m_scanThread, &ScanThread::UpdateDeviceList, this, &LocalConfigDialog::UpdateDeviceTable);
        delete m_scanThread;
    }
    m_scanThread = new ScanThread(this, iface);
    connect(m_scanThread, &ScanThread::UpdateDeviceList, this, &LocalConfigDialog::UpdateDeviceTable);
    // The button stays off until UpdateDeviceTable delivers the result of this scan.
    m_ui->refreshButton->setEnabled(false);
    SetStatus(tr("扫描中...."));
    m_scanThread->start(QThread::InheritPriority);
}

void LocalConfigDialog::UpdateDeviceTable(QVector<stDeviceInfo> infos) {
    const QString previous = m_ui->deviceIPCombo->currentText();
    m_ui->deviceIPCombo->clear();
    int selected = 0;
    for (const stDeviceInfo& info : infos) {
        const QString ip = QString::fromUtf8(info.strIP.data(), static_cast<int>(info.strIP.size()));
        // The count before the insert is the index the item is about to get: if the earlier choice
        // comes second, count() is 1 and selected becomes 1. An address no longer found leaves 0,
        // the first entry, and an empty list selects nothing.
        if (ip == previous) selected = m_ui->deviceIPCombo->count();
        m_ui->deviceIPCombo->addItem(ip);
    }
    m_ui->deviceIPCombo->setCurrentIndex(infos.isEmpty() ? -1 : selected);
    m_devices = infos;
    // In fixed mode the one address given stays the only choice.
    m_ui->refreshButton->setEnabled(!m_bFixedMode);
    SetStatus(tr("扫描完毕"));
}

void LocalConfigDialog::ConnectDevice() {
    const QString ip = m_ui->deviceIPCombo->currentText();
    if (ip.isEmpty()) {
        Post(new DisconnJob(&m_client));
        SetConnectPixmap(false);
        SetStatus(tr("IP地址不能为空"));
        return;
    }
    // Both tests are needed, because m_strConnectedIP keeps its last value after a connection is
    // lost or a later attempt fails.
    if (ip == m_strConnectedIP && m_client.IsOnline()) {
        SetStatus(tr("设备已连接"));
        return;
    }
    // The online check belongs to the previous connection. ConnectComplete starts it again only
    // after a success, so a failed attempt leaves it stopped.
    StopTimer(kCheckTimer);
    auto* msg = new DeviceOnlineJob(&m_client, Lumo::Net::Address(ip.toUtf8().toStdString(), kConfigPort));
    // Both signals are wired before Post, which gives the message away; it must not be touched
    // here afterwards.
    connect(msg, &DeviceOnlineJob::Complete, this, &LocalConfigDialog::ConnectComplete);
    connect(msg, &DeviceOnlineJob::GetPasswd, this, qOverload<DeviceOnlineJob*>(&LocalConfigDialog::GetPasswd));
    ShowBusyWidget(-1, QString());
    m_ui->connectButton->setEnabled(false);
    Post(msg);
}

bool LocalConfigDialog::AskPasswd(std::string* passwd) {
    QPointer<LocalConfigDialog> self(this);
    // The prompt lives on the stack and has no parent, so destroying this dialog during exec()
    // cannot delete it a second time.
    PasswdInputDialog prompt;
    m_prompt = &prompt;
    const bool accepted = prompt.exec() == QDialog::Accepted;
    // exec() runs a nested event loop in which this dialog may be destroyed. Members are out of
    // reach then, so m_prompt is left alone and *passwd stays unset.
    if (!self) return false;
    m_prompt = nullptr;
    *passwd = accepted ? prompt.Passwd() : std::string();
    return accepted;
}

void LocalConfigDialog::GetPasswd(DeviceOnlineJob* msg) {
    // The busy cover is taken away so the user can reach the prompt, and put back once the answer
    // is handed over.
    CloseBusyWidget();
    QPointer<LocalConfigDialog> self(this);
    std::string passwd;
    const bool accepted = AskPasswd(&passwd);
    // Gone with the dialog: its dispatcher stopped and answered the message as cancelled.
    if (!self) return;
    // The second argument separates a cancelled prompt (0) from an empty password that was
    // confirmed (1), since both give an empty string.
    msg->SetPasswd(passwd, accepted ? 1 : 0);
    ShowBusyWidget(-1, QString());
}

void LocalConfigDialog::GetPasswd(VPNRpcObject* obj) {
    CloseBusyWidget();
    QPointer<LocalConfigDialog> self(this);
    std::string passwd;
    // The result is not needed here: cancelling leaves passwd empty, and that empty string is what
    // the object receives.
    AskPasswd(&passwd);
    if (!self) return;
    obj->SetPasswd(passwd);
    ShowBusyWidget(-1, QString());
}

void LocalConfigDialog::ConnectComplete(bool bSuc, QString strIP, QString strErrMsg) {
    // The button is released on both outcomes, undoing what ConnectDevice did before posting.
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
    // A lost connection stopped every refresh; the page on show gets its own back.
    UpdateRefreshTimers();
    CloseBusyWidget();
    SetStatus(tr("设备连接成功"));
    InitDeviceConf();
}
