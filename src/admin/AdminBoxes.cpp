// The admin page's box side: the box list, adding, editing and deleting boxes.

#include <algorithm>

#include "admin/AdminPage.h"
#include "forms/BoxAddDlg.h"
#include "forms/BoxDeleteDlg.h"
#include "forms/BoxEditDlg.h"
#include "widgets/FilteredTable.h"
#include "server/ServerClient.h"

// A state outside 0 to 3 gives an empty text. QueryBoxListComplete tests the same range for the
// icon, so a new state has to be added in both places.
QString AdminPage::BoxStateText(int nState) {
    switch (nState) {
        case 0:
            return tr("离线");
        case 1:
            return tr("在线");
        case 2:
            return tr("已占用");
        case 3:
            return tr("联机");
        default:
            return QString();
    }
}

void AdminPage::DeviceListQuery() {
    ShowBusyWidget(tr("更新列表中，请稍后"), kBusyDelayMs);
    m_client->QueryBoxList();
}

void AdminPage::QueryBoxListComplete(bool bSuc, QVector<stBoxData> data, QString) {
    // After a failure the old rows and m_boxes stay as they were, and the error text is ignored.
    if (!bSuc) {
        CloseBusyWidget();
        return;
    }
    QVector<ListTableModel::Row> rows;
    rows.reserve(data.size());
    for (const stBoxData& box : data) {
        const bool known = box.nState >= 0 && box.nState <= 3;
        // State 2 gives its text and icon number 2; state 7 still gets a row, with an empty text
        // and icon number -1.
        rows.append({{box.strSN, box.strName, BoxStateText(box.nState), box.strComment}, known ? box.nState : -1});
    }
    FillTable(m_boxTable, m_boxModel, rows);
    // The full records are kept because the table has no column for the server address, which
    // DeviceEdit looks up here.
    m_boxes = data;
    CloseBusyWidget();
}

void AdminPage::DeviceAdd() {
    auto* dialog = new BoxAddDlg(this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    stBoxData record;
    dialog->GetDeviceInfo(record.strName, record.strSN, record.strComment);
    ShowBusyWidget(tr("设备添加中，请稍等"), kBusyDelayMs);
    m_client->AddDevice(record);
}

void AdminPage::DeviceEdit() {
    const ListTableModel* table = m_boxModel;
    const int row = CurrentRow(m_boxTable);
    if (row < 0) {
        ShowResultMsg(false, tr("请选中要编辑的设备"));
        return;
    }
    stBoxData record;
    // Copied before the dialog opens: a list refresh during the dialog may move the rows, and the
    // row number would then point at another box.
    record.strSN = CellText(table, row, BoxColSN);
    record.strName = CellText(table, row, BoxColName);
    record.strComment = CellText(table, row, BoxColComment);
    const auto found =
        std::find_if(m_boxes.cbegin(), m_boxes.cend(), [&](const stBoxData& box) { return box.strSN == record.strSN; });
    if (found == m_boxes.cend()) {
        ShowResultMsg(false, tr("设备不存在"));
        return;
    }
    record.strServerIP = found->strServerIP;

    auto* dialog = new BoxEditDlg(record, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    stBoxData edited;
    dialog->GetDeviceInfo(edited);
    // The three editable fields are taken over one by one, so the serial number stays the one read
    // from the row, whatever the dialog returns for it.
    record.strName = edited.strName;
    record.strComment = edited.strComment;
    record.strServerIP = edited.strServerIP;
    ShowBusyWidget(tr("保存中，请稍后"), kBusyDelayMs);
    m_client->ModifyDevice(record);
}

void AdminPage::DeviceDel() {
    const ListTableModel* table = m_boxModel;
    const int row = CurrentRow(m_boxTable);
    if (row < 0) {
        ShowResultMsg(false, tr("请选中要删除的设备"));
        return;
    }
    stBoxData record;
    // Read before the confirmation, so that the box removed is the one that was asked about.
    record.strSN = CellText(table, row, BoxColSN);
    if (PageModal::Exec(this, new BoxDeleteDlg(CellText(table, row, BoxColName), this)) != Answer::Accepted) return;
    ShowBusyWidget(tr("删除设备中，请稍等"), kBusyDelayMs);
    m_client->RemoveDevice(record);
}

void AdminPage::BoxChangeComplete(bool bSuc, const QString& strErrMsg) {
    // Closed ahead of the message, so the indicator is not left up while an error waits to be
    // dismissed.
    CloseBusyWidget();
    if (!ShowResultMsg(bSuc, strErrMsg)) return;
    m_client->QueryBoxList();
}

void AdminPage::AddDeviceComplete(bool bSuc, QString strErrMsg) {
    BoxChangeComplete(bSuc, strErrMsg);
}

void AdminPage::RemoveDeviceComplete(bool bSuc, QString strErrMsg) {
    BoxChangeComplete(bSuc, strErrMsg);
}

void AdminPage::ModifyDeviceComplete(bool bSuc, QString strErrMsg) {
    BoxChangeComplete(bSuc, strErrMsg);
}
