#pragma once

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include "widgets/PageModal.h"
#include "server/ServerRecords.h"

class BoxFavourites;
class BoxLink;
class BusyWidget;
class BoxTableModel;
class FilteredTable;
class QDialog;
class QPushButton;
class RemoteNetPanel;
class ServerClient;

namespace Ui {
class UserPage;
}

// The ordinary user's page: the user's boxes with their state, refreshed every 5 s, starred boxes first;
// add, edit and delete (each allowed by an access bit), connect to or disconnect from the selected box,
// change the password, and the lost-sign-in prompt with its reconnect.
class UserPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 5000;
    static constexpr int kWaitMs = 5000;
    static constexpr int kDisconnectWaitMs = 6000;
    static constexpr int kBusyLifetimeMs = 2000;

    // The link connects the boxes; it signs in and out with the client.
    UserPage(QString strUsrName, ServerClient* client, BoxLink* link, int accessFlags, QWidget* parent = nullptr);
    ~UserPage() override;

    // The "VPN IP" of the current row; empty when there is none.
    QString SelectedVpnIp() const;

    // Period of the list refresh; tests shorten it. Restarts a running refresh timer.
    void SetRefreshInterval(int ms);
    bool IsListening() const { return m_refreshTimer != 0; }
    BusyWidget* BusyIndicator() const;
    RemoteNetPanel* NetPanel() const { return m_netPanel; }
    // The diagnostic report as the menu saves it: this sign-in's secrets masked.
    QString MakeReport() const;

signals:
    void ExitPage(QWidget* page);

protected slots:
    void Exit();
    void ChangePasswd();
    void ConnectDevice();
    void QueryDeviceList();
    void AddDevice();
    void EditDevice();
    void DelDevice();
    void ConnectDeviceComplete(bool bSuc, stBoxData data, QString strErrMsg);
    void DisconnectDeviceComplete(bool bSuc, QString strSN, QString strErrMsg);
    void QueryDeviceListComplete(bool bSuc, QVector<stBoxData> data, QString strErrMsg);
    void ModifyUsrPasswdComplete(bool bSuc, QString strErrMsg);
    void ShowMenu();
    void ExportReport();
    void UpdateConnectButton();
    void UpdateTunnelStatus();
    void TunnelError(stBoxData data, QString strErrMsg);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    using Answer = PageModal::Answer;

    void StartListening();
    void StopListening();
    void ApplyAccessFlags(int accessFlags);
    // False when the page was destroyed while the box was up.
    bool ShowResult(bool bSuc, const QString& text);
    void ShowBusyWidget(const QString& text, int lifetime);
    void CloseBusyWidget();

    // Enables or disables a button; a disabled one is drawn pale. An action button stays disabled when
    // the user lacks its access bit.
    void SetButtonEnabled(QPushButton* button, bool enabled);
    bool Allowed(QPushButton* button) const;
    void SetConnectButton(const QString& text, bool enabled);
    // What the connect button offers on a row: its text, and whether it may be pressed.
    struct Offer {
        QString text;
        bool enabled;
    };
    Offer OfferFor(int row) const;
    void KeepConnectButtonWidth();
    // The star column, its click and key, and the filter bar's "只看收藏".
    void SetUpFavourites(const QString& server, const QString& user);
    // The model row of the selected box, or -1 when none is selected (also when the filter hides it).
    int CurrentRow() const;
    QString CellText(int row, int column) const;

    Ui::UserPage* m_ui;
    ServerClient* m_client;
    BoxLink* m_link;
    int m_accessFlags;
    QPointer<BusyWidget> m_busy;
    QMenu m_menu;
    QPixmap m_onlineIcon;
    QPixmap m_offlineIcon;
    QPixmap m_occupiedIcon;
    QPixmap m_connectedIcon;
    int m_refreshTimer = 0;
    bool m_listErrorOpen = false;
    // The box this page connected, until it is disconnected or its tunnel fails.
    QString m_connectedSN;
    // The box whose release last completed, while the list may still say it is connected.
    QString m_releasedSN;

    int m_refreshMs = kRefreshMs;
    BoxTableModel* m_model;
    FilteredTable* m_table;
    BoxFavourites* m_favourites = nullptr;
    RemoteNetPanel* m_netPanel;
};
