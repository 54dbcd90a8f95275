#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVector>

#include "boxrpc/BoxRpcClient.h"
#include "widgets/BusyWidget.h"
#include "confpages/ConfigPage.h"
#include "discovery/DeviceInfo.h"
#include "boxrpc/DeviceRecords.h"
#include "widgets/FramelessWindow.h"

class DeviceOnlineJob;
class HotspotPage;
class BoxJob;
class BoxJobQueue;
class NetworkPage;
class PasswdInputDialog;
class ScanThread;
class SystemInfoPage;
class ServerAddressPage;
class VPNRpcObject;
class WifiClientPage;
class WifiPage;
class FourGPage;

namespace Ui {
class LocalConfigDialog;
}

// The "本地配置" dialog: lists the PC's adapters, scans one adapter's network for boxes, connects to a box with
// its project password and shows its settings on tabs. Every request to the box is a message posted to
// the dialog's own dispatcher; the dialog reacts to each message's completion signal.
//
// Its code is split by what it does:
//   LocalConfigDialog.cpp      the frame: building the form, the status line, the busy cover, keys and closing;
//   LocalConfigConnection.cpp  the PC's adapters, the scan and its box list, connecting with the project password;
//   LocalConfigRefresh.cpp     the timers: watching that the box stays online and refreshing the page on show;
//   LocalConfigPages.cpp       the network tab: its adapters and connection area read from the box, saving one.
// Each tab is a page of src/confpages with its own form; the dialog tells the tab on show to read the box, and
// is the pages' host: the connected box, the worker, the busy cover and the status line.
class LocalConfigDialog : public FramelessDialog, private PageHost {
    Q_OBJECT
public:
    static constexpr unsigned kConfigPort = 127;
    static constexpr int kCheckOnlineMs = 3000;
    static constexpr int kRefreshMs = 1000;
    static constexpr int kExitPolls = 51;

    // strIP not empty: the dialog serves that one box (fixed mode) and does not scan.
    explicit LocalConfigDialog(QString strIP, QWidget* parent = nullptr);
    ~LocalConfigDialog() override;

    // True when text is, exactly, an IPv4 address of one of the PC's adapters.
    static bool IsLocalAddress(const QString& text);

    bool IsFixedMode() const { return m_bFixedMode; }
    QString ConnectedAddress() const override { return m_strConnectedIP; }
    bool IsOnline() const { return m_client.IsOnline(); }
    // The text of the last composed result, also shown in the status line.
    QString StatusText() const;
    // Whether a refresh timer runs, by kind; for the page logic and its tests.
    enum TimerKind { kCheckTimer, kSpaceTimer, kWifiTimer, kHotspotTimer, k4GTimer, kTimerCount };
    bool IsTimerRunning(TimerKind kind) const { return m_timers[kind] != 0; }
    // True while a connection-state picture is the green one.
    bool ShowsConnected() const { return m_bShowsConnected; }

signals:
    void MoveWidgetSignal(QPoint pos);

public slots:
    // The frame.
    void ExitRpc();
    void DrawConnectStatePixmap(QPixmap& pixmap, QColor color);

    // Finding and connecting a box.
    void InitLocalAdapters();
    void ScanDevice();
    void UpdateDeviceTable(QVector<stDeviceInfo> infos);
    void ConnectDevice();
    void GetPasswd(DeviceOnlineJob* msg);
    void GetPasswd(VPNRpcObject* obj);
    void ConnectComplete(bool bSuc, QString strIP, QString strErrMsg);

    // The timers. Each refresh timer runs while its page is on show and the box is online; index only says
    // what changed.
    void SetSpaceInfoTimer(int index);
    void SetWifiInfoTimer(int index);
    void SetHotspotInfoTimer(int index);
    void Set4GInfoTimer(int index);
    void Stop4GUpdate();
    void _4GInfoReadComplete(bool bSuc, st4GConnectInfo info);
    void WifiInfoUpdateComplete(bool bSuc, stWifiConnectInfo info);
    void HotspotInfoUpdateComplete(bool bSuc, stWifiHotspotInfo info);

    // The tabs' forms.
    void InitDeviceConf();
    void GetAdapterList();
    void GetAdapterInfo();
    void GetWifiList();
    void SaveConf();
    void NetListComplete(bool bSuc, std::vector<std::pair<std::string, int> > info);
    void NetConfPageReadComplete(bool bSuc);
    void AdapterInfoReadComplete(bool bSuc, QString strAdapterName, stAdapterCommonInfo info);
    void _4GInfoReadComplete(bool bSuc, QString strAdapterName, st4GConnectInfo info);
    void WifiListComplete(bool bSuc, QString strAdapterName, std::vector<std::string> wifiList);
    void WifiConfReadComplete(bool bSuc, QString strAdapterName, QString strWifiName, stWifiConnectInfo info);
    void HotspotConfReadComplete(bool bSuc, QString strAdapterName, stWifiHotspotInfo info);
    void SaveNetConfComplete(bool bSuc, QString strErrMsg);

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum AdapterType { kEthernet = 0, k4G = 1, kWifi = 2 };

    // The frame.
    void ShowBusyWidget(int delay, const QString& text);
    void CloseBusyWidget();
    void SetConnectPixmap(bool bConnected);
    void SetStatus(const QString& text) override;
    void SetRefreshStatus(bool bSuc);
    void Post(BoxJob* msg) override;
    BoxRpcClient* Client() override { return &m_client; }
    void AskPasswd(VPNRpcObject* obj) override { GetPasswd(obj); }
    void ShowBusy() override { ShowBusyWidget(-1, QString()); }
    void CloseBusy() override { CloseBusyWidget(); }

    // Finding and connecting a box.
    // Runs the project password prompt; empty and false when it was cancelled or the dialog went away.
    bool AskPasswd(std::string* passwd);

    // The timers.
    void CheckDeviceOnline();
    void StartTimer(TimerKind kind, int ms);
    void StopTimer(TimerKind kind);
    void StopAllTimers();
    void RunTimerWhile(TimerKind kind, bool condition);
    void UpdateRefreshTimers();
    // The selected box adapter's number when the Wi-Fi or 4G refresh may read it, else -1.
    int RefreshableAdapter() const;

    // The tabs' forms.
    // Whether page is the tab on show; tabs are told apart by their page, never by their place.
    bool Shows(const QWidget* page) const override;
    // Which network page is on show: the tab, the connection area's page and the Wi-Fi mode page.
    bool ShowsNetPage(int connectPage, int wifiPage = -1) const;
    QString SelectedAdapter(int* number) const;

    Ui::LocalConfigDialog* m_ui;
    BoxJobQueue* m_dispatcher;

    // Finding and connecting a box.
    ScanThread* m_scanThread = nullptr;
    QList<QNetworkInterface> m_adapters;
    QVector<stDeviceInfo> m_devices;
    BoxRpcClient m_client;
    QString m_strConnectedIP;
    bool m_bFixedMode = false;
    QPixmap m_connectedPixmap;
    QPixmap m_disconnectedPixmap;
    bool m_bShowsConnected = false;
    // The prompt being shown, so that closing the dialog can answer it.
    QPointer<PasswdInputDialog> m_prompt;

    // The frame: the busy cover, and whether the status line shows a save's result.
    BusyOverlay m_busy;
    bool m_bSaveResultShown = false;

    // The timers.
    int m_timers[kTimerCount] = {};

    // The tabs' forms: the tabs in their order, and each page by what it is.
    QList<ConfigPage*> m_pages;
    SystemInfoPage* m_sysPage;
    NetworkPage* m_netPage;
    WifiPage* m_wifiPage;
    WifiClientPage* m_wifiConfPage;
    HotspotPage* m_hotspotPage;
    FourGPage* m_4GPage;
    ServerAddressPage* m_vpnPage;
};
