// The network tab: its adapters and connection area read from the box, and the selected adapter saved.

#include <QSignalBlocker>

#include "confpages/FourGPage.h"
#include "confpages/HotspotPage.h"
#include "localconfig/LocalConfigDialog.h"
#include "boxrpc/NetConfPageReadJob.h"
#include "boxrpc/NetConfPageWriteJob.h"
#include "boxrpc/NetListJob.h"
#include "confpages/NetworkPage.h"
#include "confpages/WifiClientPage.h"
#include "boxrpc/WifiListJob.h"
#include "confpages/WifiPage.h"
#include "ui_LocalConfigDialog.h"

// Leaves the reading to the page on show, through its Activate(). The cast gives null when the
// current tab is no ConfigPage or there is no tab, and then nothing happens.
void LocalConfigDialog::InitDeviceConf() {
    if (!m_client.IsOnline()) return;
    if (auto* page = qobject_cast<ConfigPage*>(m_ui->deviceConfTabWidget->currentWidget())) page->Activate();
}

bool LocalConfigDialog::Shows(const QWidget* page) const {
    return m_ui->deviceConfTabWidget->currentWidget() == page;
}

// Goes from the outer choice to the inner one and stops at the first mismatch. With wifiPage left
// at -1 the Wi-Fi mode is not looked at, so ShowsNetPage(k4GPage) depends only on the tab and the
// connection page.
bool LocalConfigDialog::ShowsNetPage(int connectPage, int wifiPage) const {
    if (!Shows(m_netPage)) return false;
    if (m_netPage->ShownConnectPage() != connectPage) return false;
    return wifiPage < 0 || m_wifiPage->ShownMode() == wifiPage;
}

// Name and number come from one call to the page, so they describe the same selection.
QString LocalConfigDialog::SelectedAdapter(int* number) const {
    QString name;
    *number = m_netPage->GetCurrentAdapter(name);
    return name;
}

// The answer runs on through NetListComplete, which fills the list and then reads the selected
// adapter too.
void LocalConfigDialog::GetAdapterList() {
    ShowBusyWidget(-1, QString());
    auto* msg = new NetListJob(&m_client);
    connect(msg, &NetListJob::Complete, this, &LocalConfigDialog::NetListComplete);
    Post(msg);
}

void LocalConfigDialog::GetAdapterInfo() {
    int number = -1;
    const QString name = SelectedAdapter(&number);
    // Returns before the busy cover goes up: with no job posted, no completion slot would come to
    // take it down.
    if (name.isEmpty() || !m_client.IsOnline()) return;
    // This one job reports its parts through several overloads of Complete, hence a qOverload for
    // each connection below; each part goes to the slot that fills its form.
    auto* msg = new NetConfPageReadJob(&m_client, name, m_wifiConfPage->SelectedSsid(), number);
    using Read = NetConfPageReadJob;
    connect(msg, qOverload<bool>(&Read::Complete), this, &LocalConfigDialog::NetConfPageReadComplete);
    connect(msg, qOverload<bool, AdapterList>(&Read::Complete), this, &LocalConfigDialog::NetListComplete);
    connect(msg, qOverload<bool, QString, stAdapterCommonInfo>(&Read::Complete), this,
            &LocalConfigDialog::AdapterInfoReadComplete);
    connect(msg, qOverload<bool, QString, st4GConnectInfo>(&Read::Complete), this,
            qOverload<bool, QString, st4GConnectInfo>(&LocalConfigDialog::_4GInfoReadComplete));
    connect(msg, qOverload<bool, QString, NetworkNameList>(&Read::Complete), this,
            &LocalConfigDialog::WifiListComplete);
    // A Wi-Fi adapter's read ends with its client or hotspot settings; without these the page would never
    // show the box's mode, network or password.
    connect(msg, qOverload<bool, QString, QString, stWifiConnectInfo>(&Read::Complete), this,
            &LocalConfigDialog::WifiConfReadComplete);
    connect(msg, qOverload<bool, QString, stWifiHotspotInfo>(&Read::Complete), this,
            &LocalConfigDialog::HotspotConfReadComplete);
    ShowBusyWidget(-1, QString());
    Post(msg);
}

void LocalConfigDialog::GetWifiList() {
    int number = -1;
    const QString name = SelectedAdapter(&number);
    auto* msg = new WifiListJob(&m_client, number);
    // The signal carries no adapter name, so the name selected at the time of asking is captured
    // for WifiListComplete to compare. Naming this as the context ends the connection with the
    // dialog, so the lambda cannot run on a deleted one.
    connect(msg, &WifiListJob::Complete, this,
            [this, name](bool bSuc, NetworkNameList list) { WifiListComplete(bSuc, name, std::move(list)); });
    ShowBusyWidget(-1, QString());
    Post(msg);
}

void LocalConfigDialog::NetListComplete(bool bSuc, std::vector<std::pair<std::string, int> > info) {
    CloseBusyWidget();
    SetRefreshStatus(bSuc);
    // After a failed read the old list stays as it was and no adapter is read.
    if (!bSuc) return;
    {
        // Refilling the box passes through several selections; the adapter left selected is read once.
        QSignalBlocker quiet(m_netPage);
        m_netPage->UpdateAdapterListUI(std::move(info));
    }
    GetAdapterInfo();
}

void LocalConfigDialog::NetConfPageReadComplete(bool bSuc) {
    CloseBusyWidget();
    SetRefreshStatus(bSuc);
}

// The page gets the adapter's name with the values; unlike in the slots below, it is not compared
// with the selection here.
void LocalConfigDialog::AdapterInfoReadComplete(bool bSuc, QString strAdapterName, stAdapterCommonInfo info) {
    CloseBusyWidget();
    SetRefreshStatus(bSuc);
    if (bSuc) m_netPage->UpdateAdapterInfoUI(strAdapterName, info);
}

void LocalConfigDialog::_4GInfoReadComplete(bool bSuc, QString strAdapterName, st4GConnectInfo info) {
    int number = -1;
    // An answer counts only for the adapter still selected: if adapter A was asked for and the
    // user has moved to B, A's values must not land in B's form.
    if (!bSuc || SelectedAdapter(&number) != strAdapterName) return;
    m_4GPage->UpdateInfoUI(info);
    // What the box says of its switch decides the refresh: a read sent before the user switched 4G on can
    // answer "off" after the tick, and the save that follows then finds nothing to refresh.
    if (m_4GPage->IsOn()) RunTimerWhile(k4GTimer, ShowsNetPage(NetworkPage::k4GPage));
}

void LocalConfigDialog::WifiListComplete(bool bSuc, QString strAdapterName, std::vector<std::string> wifiList) {
    // The cover comes down before the name is compared, so a failed or outdated list uncovers the
    // dialog too.
    CloseBusyWidget();
    int number = -1;
    if (bSuc && SelectedAdapter(&number) == strAdapterName) m_wifiConfPage->UpdateSsidListUI(std::move(wifiList));
}

// Which signal arrives tells the adapter's mode: this one switches the page to client mode,
// HotspotConfReadComplete to hotspot mode. An outdated answer is dropped before ShowMode, or it
// would flip the page of another adapter.
void LocalConfigDialog::WifiConfReadComplete(bool bSuc, QString strAdapterName, QString, stWifiConnectInfo info) {
    int number = -1;
    if (!bSuc || SelectedAdapter(&number) != strAdapterName) return;
    m_wifiPage->ShowMode(WifiPage::kClientMode);
    m_wifiConfPage->UpdateInfoUI(info);
}

void LocalConfigDialog::HotspotConfReadComplete(bool bSuc, QString strAdapterName, stWifiHotspotInfo info) {
    int number = -1;
    if (!bSuc || SelectedAdapter(&number) != strAdapterName) return;
    m_wifiPage->ShowMode(WifiPage::kHotspotMode);
    m_hotspotPage->UpdateInfoUI(info);
}

// Checks first, then collects the forms into one write job. Every refusal returns before Save is
// disabled and the cover is shown, so there is nothing to undo.
void LocalConfigDialog::SaveConf() {
    if (IsLocalAddress(m_netPage->AddressText())) {
        SetStatus(tr("网络地址与PC冲突，请修改PC的IP地址"));
        return;
    }
    if (!Shows(m_netPage)) return;

    stAdapterCommonInfo adapterInfo;
    st4GConnectInfo lteInfo;
    stWifiConnectInfo wifiInfo;
    stWifiHotspotInfo hotspotInfo;
    m_netPage->CollectAdapterInfo(adapterInfo);
    // A negative nType is how CollectAdapterInfo's result is told to be unusable; nothing is sent
    // then.
    if (adapterInfo.nType < 0) {
        SetStatus(tr("设置参数不正确"));
        return;
    }
    // Stays -1 for Ethernet and 4G. For Wi-Fi, mode 0 collects the client form and other values
    // the hotspot form; the structs not collected still go to the job, which gets nType and
    // wifiMode to tell them apart.
    int wifiMode = -1;
    if (adapterInfo.nType == k4G) {
        m_4GPage->CollectInfo(lteInfo);
    } else if (adapterInfo.nType == kWifi) {
        wifiMode = m_wifiPage->GetWorkMode();
        if (wifiMode == 0)
            m_wifiConfPage->CollectInfo(wifiInfo);
        else
            m_hotspotPage->CollectInfo(hotspotInfo);
    }
    int number = -1;
    SelectedAdapter(&number);
    auto* msg = new NetConfPageWriteJob(&m_client, adapterInfo, lteInfo, wifiInfo, hotspotInfo, number, wifiMode);
    connect(msg, &NetConfPageWriteJob::Complete, this, &LocalConfigDialog::SaveNetConfComplete);
    // Save stays disabled until SaveNetConfComplete, so a second press cannot post another write
    // meanwhile.
    m_netPage->EnableSave(false);
    ShowBusyWidget(-1, QString());
    SetStatus(tr("保存中....."));
    Post(msg);
}

// Success and failure take the same path: the message is shown either way, and the page is read
// again so that it shows what the box holds.
void LocalConfigDialog::SaveNetConfComplete(bool bSuc, QString strErrMsg) {
    m_netPage->EnableSave(true);
    CloseBusyWidget();
    Q_UNUSED(bSuc);
    // The box may answer on a new address now.
    if (!m_bFixedMode) ScanDevice();
    // Written after ScanDevice, so that a status set while the scan starts does not hide the
    // save's result.
    SetStatus(strErrMsg);
    m_bSaveResultShown = true;
    InitDeviceConf();
    // Takes up the refresh that Stop4GUpdate ended when the user touched the switch. A timer
    // already running is left alone.
    if (ShowsNetPage(NetworkPage::k4GPage) && m_4GPage->IsOn()) StartTimer(k4GTimer, kRefreshMs);
}
