// The dialog's timers: the watch that the box stays online, and the refresh of the page on show.

#include <QTimerEvent>

#include "confpages/FourGPage.h"
#include "boxrpc/HotspotInfoReadJob.h"
#include "confpages/HotspotPage.h"
#include "localconfig/LocalConfigDialog.h"
#include "confpages/NetworkPage.h"
#include "confpages/SystemInfoPage.h"
#include "confpages/WifiClientPage.h"
#include "boxrpc/WifiInfoReadJob.h"
#include "confpages/WifiPage.h"
#include "boxrpc/_4GInfoReadJob.h"
#include "ui_LocalConfigDialog.h"

// StopAllTimers stops the check timer as well, so the pages are reset once for a lost box, not at
// each tick; the watch resumes only when kCheckTimer is started again.
void LocalConfigDialog::CheckDeviceOnline() {
    const bool online = m_client.IsOnline();
    SetConnectPixmap(online);
    if (online) return;
    StopAllTimers();
    for (ConfigPage* page : m_pages) page->ResetUI();
}

// Being offline overrides the condition. Calling this again with the same outcome changes nothing,
// so callers need not know whether the timer runs.
void LocalConfigDialog::RunTimerWhile(TimerKind kind, bool condition) {
    if (condition && m_client.IsOnline())
        StartTimer(kind, kRefreshMs);
    else
        StopTimer(kind);
}

void LocalConfigDialog::SetSpaceInfoTimer(int) {
    RunTimerWhile(kSpaceTimer, Shows(m_sysPage));
}

void LocalConfigDialog::SetWifiInfoTimer(int) {
    RunTimerWhile(kWifiTimer, ShowsNetPage(NetworkPage::kWifiPage, WifiPage::kClientMode));
}

void LocalConfigDialog::SetHotspotInfoTimer(int) {
    const bool wasRunning = IsTimerRunning(kHotspotTimer);
    RunTimerWhile(kHotspotTimer, ShowsNetPage(NetworkPage::kWifiPage, WifiPage::kHotspotMode));
    // Only the step from stopped to running posts the full read; further calls while the page
    // stays on show do not repeat it.
    if (wasRunning || !IsTimerRunning(kHotspotTimer)) return;
    // The periodic read shows only the state; the hotspot's name and password come from a full read, or a
    // box switched to hotspot mode here would be written without a name.
    int number = -1;
    const QString name = SelectedAdapter(&number);
    auto* msg = new HotspotInfoReadJob(&m_client, number);
    connect(msg, &HotspotInfoReadJob::Complete, this, [this, name](bool bSuc, stWifiHotspotInfo info) {
        // The user may have left the page before the answer comes. HotspotConfReadComplete calls
        // ShowMode, which would then pull the page back to hotspot mode.
        if (ShowsNetPage(NetworkPage::kWifiPage, WifiPage::kHotspotMode)) HotspotConfReadComplete(bSuc, name, info);
    });
    Post(msg);
}

void LocalConfigDialog::Set4GInfoTimer(int) {
    RunTimerWhile(k4GTimer, ShowsNetPage(NetworkPage::k4GPage));
}

void LocalConfigDialog::Stop4GUpdate() {
    // The user is switching 4G on or off: a refresh must not tick the box back before the save.
    StopTimer(k4GTimer);
}

// The four conditions exclude each other, through the tab, the connection page or the Wi-Fi mode,
// so at most one of these timers is left running.
void LocalConfigDialog::UpdateRefreshTimers() {
    SetSpaceInfoTimer(0);
    SetWifiInfoTimer(0);
    SetHotspotInfoTimer(0);
    Set4GInfoTimer(0);
}

// Serves the client and hotspot ticks, both of which need the Wi-Fi page. The 4G tick does not
// come through here and checks its own switch.
int LocalConfigDialog::RefreshableAdapter() const {
    if (!m_netPage->HasSelectedAdapter()) return -1;
    if (m_netPage->ShownConnectPage() != NetworkPage::kWifiPage) return -1;
    if (!m_wifiPage->IsAdapterOn()) return -1;
    int number = -1;
    SelectedAdapter(&number);
    return number;
}

// An id of 0 means not running. A running timer is not restarted: with a period of 1000 ms,
// restarting it every 500 ms would keep it from ever firing.
void LocalConfigDialog::StartTimer(TimerKind kind, int ms) {
    if (m_timers[kind] == 0) m_timers[kind] = startTimer(ms, Qt::CoarseTimer);
}

void LocalConfigDialog::StopTimer(TimerKind kind) {
    if (m_timers[kind] == 0) return;
    killTimer(m_timers[kind]);
    // Must follow killTimer, or the next StartTimer would take the dead id for a running timer.
    m_timers[kind] = 0;
}

void LocalConfigDialog::StopAllTimers() {
    for (int kind = 0; kind < kTimerCount; ++kind) StopTimer(static_cast<TimerKind>(kind));
}

// Finds the kind by comparing ids. A stopped kind holds 0, which Qt gives to no running timer, so
// it cannot match.
void LocalConfigDialog::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == m_timers[kCheckTimer]) {
        CheckDeviceOnline();
    } else if (id == m_timers[kSpaceTimer]) {
        m_sysPage->Refresh();
    } else if (id == m_timers[kWifiTimer] || id == m_timers[kHotspotTimer]) {
        const int number = RefreshableAdapter();
        // Skips this tick only. The timer goes on, so reading resumes by itself once the adapter
        // is switched on.
        if (number < 0) return;
        if (id == m_timers[kWifiTimer]) {
            auto* msg = new WifiInfoReadJob(&m_client, number);
            connect(msg, &WifiInfoReadJob::Complete, this, &LocalConfigDialog::WifiInfoUpdateComplete);
            Post(msg);
        } else {
            auto* msg = new HotspotInfoReadJob(&m_client, number);
            connect(msg, &HotspotInfoReadJob::Complete, this, &LocalConfigDialog::HotspotInfoUpdateComplete);
            Post(msg);
        }
    } else if (id == m_timers[k4GTimer]) {
        if (!m_4GPage->IsOn()) return;
        int number = -1;
        SelectedAdapter(&number);
        auto* msg = new _4GInfoReadJob(&m_client, number);
        connect(msg, &_4GInfoReadJob::Complete, this,
                qOverload<bool, st4GConnectInfo>(&LocalConfigDialog::_4GInfoReadComplete));
        Post(msg);
    } else {
        FramelessDialog::timerEvent(event);
    }
}

// The answer of a periodic read, which carries no adapter name. A failed one leaves the shown
// values and the status line as they are.
void LocalConfigDialog::_4GInfoReadComplete(bool bSuc, st4GConnectInfo info) {
    if (bSuc) m_4GPage->UpdateInfoUI(info);
}

// A failure is reported whatever page is on show, but values are used only while the client page
// is. UpdateStateUI is called here, where the full read calls UpdateInfoUI.
void LocalConfigDialog::WifiInfoUpdateComplete(bool bSuc, stWifiConnectInfo info) {
    if (!bSuc) {
        SetStatus(tr("wifi连接信息加载失败"));
        return;
    }
    if (ShowsNetPage(NetworkPage::kWifiPage, WifiPage::kClientMode)) m_wifiConfPage->UpdateStateUI(info);
}

void LocalConfigDialog::HotspotInfoUpdateComplete(bool bSuc, stWifiHotspotInfo info) {
    if (!bSuc) {
        SetStatus(tr("wifi热点信息加载失败"));
        return;
    }
    if (ShowsNetPage(NetworkPage::kWifiPage, WifiPage::kHotspotMode)) m_hotspotPage->UpdateStateUI(info);
}
