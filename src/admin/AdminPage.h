#pragma once

#include <QMenu>
#include <QPixmap>
#include <QVector>
#include <QWidget>

#include "widgets/BusyWidget.h"
#include "admin/ListTableModel.h"
#include "widgets/PageModal.h"
#include "server/ServerRecords.h"

class FilteredTable;
class QDialog;
class ServerClient;

namespace Ui {
class AdminPage;
}

// The administrator's page: the server's users and boxes in two tables refreshed every 3 s, adding,
// editing and deleting both, the bindings between them from either side, the own password, and the
// lost-sign-in prompt with its reconnect. One class; its code is split by side: the user side in
// AdminUsers.cpp, the box side in AdminBoxes.cpp, the associations in AdminAssociations.cpp, and the
// page itself (tables, listening, menu, own password) in AdminPage.cpp.
class AdminPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 3000;
    static constexpr int kWaitMs = 5000;
    static constexpr int kBusyDelayMs = 2000;
    static constexpr int kBusyLifetimeMs = 20000;
    static constexpr int kMaxUsrRows = 2000;

    AdminPage(QString strUsrName, ServerClient* client, QWidget* parent = nullptr);
    ~AdminPage() override;

    // False when the page already has a client.
    bool Init(QString strUsrName, ServerClient* client);

    // Period of the list refresh; tests shorten it. Restarts a running refresh timer.
    void SetRefreshInterval(int ms);
    bool IsListening() const { return m_refreshTimer != 0; }
    const QVector<stBoxData>& LastBoxList() const { return m_boxes; }

    // Texts and icons of the status cells.
    static QString UsrStateText(bool bOnline);
    static QString BoxStateText(int nState);

signals:
    void ExitPage(QWidget* page);

protected slots:
    // Page, menu and own password (AdminPage.cpp).
    void Exit();
    void ChangePasswd();
    void InitTableWidget(int index);
    void ShowMenu();

    // The user side (AdminUsers.cpp).
    void UsrListQuery();
    void UsrAdd();
    void UsrEdit();
    void UsrDel();
    void QueryUsrListComplete(bool bSuc, QVector<stUsrInfoData> data, QString strErrMsg);
    void RegisterUsrComplete(bool bSuc, QString strErrMsg);
    void DropUsrComplete(bool bSuc, QString strErrMsg);
    void ModifyUsrCommentComplete(bool bSuc, QString strErrMsg);
    void ModifyUsrPasswdComplete(bool bSuc, QString strErrMsg);

    // The box side (AdminBoxes.cpp).
    void DeviceListQuery();
    void DeviceAdd();
    void DeviceEdit();
    void DeviceDel();
    void QueryBoxListComplete(bool bSuc, QVector<stBoxData> data, QString strErrMsg);
    void AddDeviceComplete(bool bSuc, QString strErrMsg);
    void RemoveDeviceComplete(bool bSuc, QString strErrMsg);
    void ModifyDeviceComplete(bool bSuc, QString strErrMsg);

    // Associations from either side (AdminAssociations.cpp).
    void DeviceAssociate();
    void UsrAssociate();
    void QueryUsrDeviceAssocInfoComplete(bool bSuc, QVector<stBoxAssocData> data, QString strErrMsg,
                                         QString strUsrName);
    void SetUsrDeviceAssocInfoComplete(bool bSuc, QString strErrMsg);
    void QueryDeviceUsrAssocInfoComplete(bool bSuc, QVector<stUsrAssocData> data, QString strErrMsg, QString strBoxSN);
    void SetDeviceUsrAssocInfoComplete(bool bSuc, QString strErrMsg);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    using Answer = PageModal::Answer;
    enum UsrColumn { UsrColName, UsrColState, UsrColComment };
    enum BoxColumn { BoxColSN, BoxColName, BoxColState, BoxColComment };

    void ShowBusyWidget(const QString& text, int delay);
    void CloseBusyWidget();
    // False when the page was destroyed while the box was up.
    bool ShowResultMsg(bool bSuc, const QString& text);
    void ConnectClientSignals();
    // The thirteen result connections, made or removed together.
    void LinkClientSignals(bool on);
    void DisconnectClientSignals();
    // Leaves the page: stops listening and tells the frame.
    void Leave();
    int FindUsrRow(const QString& name) const;
    // The model row of the selected row of a table, or -1 (also when the filter hides it).
    static int CurrentRow(const FilteredTable* table);
    static QString CellText(const ListTableModel* model, int row, int column);
    // The list refresh shared by both tables: keeps the row whose key column holds the selected key.
    static void FillTable(FilteredTable* table, ListTableModel* model, const QVector<ListTableModel::Row>& rows);
    // A plain completion: an error box on failure, and what each side does afterwards.
    void UsrChangeComplete(bool bSuc, const QString& strErrMsg);
    void BoxChangeComplete(bool bSuc, const QString& strErrMsg);

    Ui::AdminPage* m_ui;
    ServerClient* m_client = nullptr;
    BusyOverlay m_busy;
    QPixmap m_offlineIcon;
    QPixmap m_onlineIcon;
    QPixmap m_usingIcon;
    QPixmap m_connectedIcon;
    QMenu m_menu;
    int m_refreshTimer = 0;
    QVector<stBoxData> m_boxes;
    ListTableModel* m_usrModel;
    ListTableModel* m_boxModel;
    FilteredTable* m_usrTable;
    FilteredTable* m_boxTable;

    int m_refreshMs = kRefreshMs;
    // Whose bindings the last association request asked about, until its answer comes; the table may change
    // before it does, and an answer about anyone else is to an earlier request.
    QString m_assocUsrName;
    QString m_assocBoxSN;
};
