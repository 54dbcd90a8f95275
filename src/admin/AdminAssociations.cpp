// The admin page's associations: the boxes of a user and the users of a box, each asked for, chosen in a
// dialog and saved.

#include "admin/AdminPage.h"
#include "admin/BoxAssociateDlg.h"
#include "widgets/FilteredTable.h"
#include "server/ServerClient.h"
#include "admin/UserAssociateDlg.h"

void AdminPage::DeviceAssociate() {
    const ListTableModel* table = m_usrModel;
    const int row = CurrentRow(m_usrTable);
    if (row < 0) {
        ShowResultMsg(false, tr("请选中要关联设备的用户"));
        return;
    }
    // Remembered so that the answer can be matched to this request; asking for a second user
    // overwrites it, and the first user's answer is then dropped.
    m_assocUsrName = CellText(table, row, UsrColName);
    ShowBusyWidget(tr("正在设备列表，请稍等"), kBusyDelayMs);
    m_client->QueryUsrDeviceAssocInfo(m_assocUsrName);
}

void AdminPage::QueryUsrDeviceAssocInfoComplete(bool bSuc, QVector<stBoxAssocData> data, QString strErrMsg,
                                                QString strUsrName) {
    // With "bob" pending, an answer for "amy" stops here. So does a second answer for "bob",
    // because the first one cleared the pending name.
    if (strUsrName.isEmpty() || strUsrName != m_assocUsrName) return;
    m_assocUsrName.clear();
    CloseBusyWidget();
    if (!bSuc) {
        ShowResultMsg(false, strErrMsg);
        return;
    }
    if (data.isEmpty()) {
        ShowResultMsg(false, tr("没有可以关联的设备"));
        return;
    }
    // The user the answer is about, not whatever row is current now: a refresh may have moved the rows.
    auto* dialog = new BoxAssociateDlg(data, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    const QVector<stBoxAssocData> changed = dialog->GetAssocData();
    // Nothing to save, so no request goes out and no busy indicator appears.
    if (changed.isEmpty()) return;
    ShowBusyWidget(tr("正在保存中，请稍等"), kBusyDelayMs);
    m_client->SetUsrDeviceAssocInfo(strUsrName, changed);
}

void AdminPage::SetUsrDeviceAssocInfoComplete(bool bSuc, QString strErrMsg) {
    if (!ShowResultMsg(bSuc, strErrMsg)) return;
    CloseBusyWidget();
}

void AdminPage::UsrAssociate() {
    const ListTableModel* table = m_boxModel;
    const int row = CurrentRow(m_boxTable);
    if (row < 0) {
        ShowResultMsg(false, tr("请选中要关联用户的设备"));
        return;
    }
    // The pending box, matched by serial number in QueryDeviceUsrAssocInfoComplete just as
    // m_assocUsrName is for users.
    m_assocBoxSN = CellText(table, row, BoxColSN);
    ShowBusyWidget(tr("拉取用户关联列表中，请稍等"), kBusyDelayMs);
    m_client->QueryDeviceAssocUsrInfo(m_assocBoxSN);
}

void AdminPage::QueryDeviceUsrAssocInfoComplete(bool bSuc, QVector<stUsrAssocData> data, QString strErrMsg,
                                                QString strBoxSN) {
    if (strBoxSN.isEmpty() || strBoxSN != m_assocBoxSN) return;
    m_assocBoxSN.clear();
    CloseBusyWidget();
    // A true result from ShowResultMsg does not by itself mean that the query succeeded, so bSuc
    // is tested too; without that, a failed query would go on to open the dialog.
    if (!ShowResultMsg(bSuc, strErrMsg) || !bSuc) return;
    auto* dialog = new UserAssociateDlg(data, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    ShowBusyWidget(tr("保存中，请稍等"), kBusyDelayMs);
    // The serial number comes from the answer, since the current row can change while the dialog
    // is open.
    m_client->SetDeviceAssocUsrInfo(strBoxSN, dialog->GetAssocData());
}

void AdminPage::SetDeviceUsrAssocInfoComplete(bool bSuc, QString strErrMsg) {
    if (!ShowResultMsg(bSuc, strErrMsg)) return;
    CloseBusyWidget();
}
