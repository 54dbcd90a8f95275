// The admin page's user side: the user list, adding, editing and deleting users.

#include <tuple>

#include "admin/AdminPage.h"
#include "widgets/FilteredTable.h"
#include "server/ServerClient.h"
#include "widgets/SignalWait.h"
#include "admin/UserDeleteDlg.h"
#include "admin/UserInfoDlg.h"

QString AdminPage::UsrStateText(bool bOnline) {
    return bOnline ? tr("在线") : tr("离线");
}

// The comparison is exact and case-sensitive, so UsrAdd lower-cases a new name before asking.
int AdminPage::FindUsrRow(const QString& name) const {
    // Every user, also those the filter hides.
    for (int row = 0; row < m_usrModel->rowCount(); ++row)
        if (CellText(m_usrModel, row, UsrColName) == name) return row;
    return -1;
}

void AdminPage::UsrListQuery() {
    ShowBusyWidget(tr("拉取用户列表中，请稍等"), kBusyDelayMs);
    m_client->QueryAllUsrs();
}

// A failed query leaves the old rows in place and shows no message. The periodic refresh ends here
// too, where a message box would come up again with each failure.
void AdminPage::QueryUsrListComplete(bool bSuc, QVector<stUsrInfoData> data, QString) {
    if (!bSuc) {
        CloseBusyWidget();
        return;
    }
    QVector<ListTableModel::Row> rows;
    rows.reserve(data.size());
    // The icon numbers follow the order given to SetIcons in Init.
    for (const stUsrInfoData& usr : data)
        rows.append({{usr.strUsrName, UsrStateText(usr.bOnline), usr.strComment}, usr.bOnline ? 1 : 0});
    FillTable(m_usrTable, m_usrModel, rows);
    CloseBusyWidget();
}

void AdminPage::UsrAdd() {
    // With 1999 users one more is accepted, which makes 2000; with 2000 the dialog does not open.
    // The count is that of the list last received.
    if (m_usrModel->rowCount() > kMaxUsrRows - 1) {
        ShowResultMsg(false, tr("新增用户失败，用户过多"));
        return;
    }
    auto* dialog = new UserInfoDlg(this);
    const Answer answer = PageModal::Exec(this, dialog);
    if (answer != Answer::Accepted) return;
    stUsrInfoData record;
    dialog->GetUsrInfo(record.strUsrName, record.strUsrPasswd, record.strComment, record.nAccessFlags);
    // Lower-casing comes before both checks, so "Admin" is refused as "admin" and "Bob" collides
    // with a listed "bob".
    record.strUsrName = record.strUsrName.toLower();
    record.bOnline = false;

    if (record.strUsrName == QLatin1String("admin")) {
        ShowResultMsg(false, tr("新增用户名失败，用户名不能为admin"));
        return;
    }
    if (FindUsrRow(record.strUsrName) >= 0) {
        ShowResultMsg(false, tr("新增用户失败，用户名冲突"));
        return;
    }
    ShowBusyWidget(tr("正在注册用户，请稍等"), kBusyDelayMs);
    m_client->RegisterUsr(record);
}

// Fetches the user's record first, because the table holds neither the password nor the access
// flags that the dialog starts from.
void AdminPage::UsrEdit() {
    const ListTableModel* table = m_usrModel;
    const int row = CurrentRow(m_usrTable);
    if (row < 0) {
        ShowResultMsg(false, tr("请选中要编辑用户"));
        return;
    }
    // The name is copied out because a refresh can reorder the rows while the wait or the dialog
    // is up.
    const QString name = CellText(table, row, UsrColName);

    std::tuple<bool, stUsrInfoData, QString> reply(false, stUsrInfoData(), QString());
    const WaitResult waited = WaitForSignal(
        this, m_client, &ServerClient::QueryUsrInfoSignal, kWaitMs, [&] { m_client->QuerySingleUsr(name); }, &reply);
    if (waited == WaitResult::OwnerDestroyed) return;
    if (!std::get<0>(reply)) {
        ShowResultMsg(false, tr("获取用户信息失败"));
        return;
    }
    stUsrInfoData record = std::get<1>(reply);

    auto* dialog = new UserInfoDlg(name, record.strUsrPasswd, record.strComment, record.nAccessFlags, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    QString usrName, passwd, comment;
    int flags = 0;
    dialog->GetUsrInfo(usrName, passwd, comment, flags);
    ShowBusyWidget(tr("保存中，请稍等"), kBusyDelayMs);

    // Comment and flags travel together in one request. They are set on a copy, so that the record
    // passed with a new password below still holds the values fetched from the server.
    if (comment != record.strComment || flags != record.nAccessFlags) {
        stUsrInfoData changed = record;
        changed.strComment = comment;
        changed.nAccessFlags = flags;
        m_client->ModifyUsrComment(changed);
    }
    // An empty password field means the password stays as it is.
    if (passwd != record.strUsrPasswd && !passwd.isEmpty()) m_client->ModifyUsrPasswd(record, passwd);
}

void AdminPage::UsrDel() {
    const ListTableModel* table = m_usrModel;
    const int row = CurrentRow(m_usrTable);
    if (row < 0) {
        ShowResultMsg(false, tr("请选中要删除的用户"));
        return;
    }
    // What gets deleted is the name confirmed in the dialog, even if the selection changes
    // meanwhile.
    const QString name = CellText(table, row, UsrColName);
    if (PageModal::Exec(this, new UserDeleteDlg(name, this)) != Answer::Accepted) return;
    ShowBusyWidget(tr("正在删除用户，请稍等"), kBusyDelayMs);
    m_client->DropUsr(name);
}

// On success the indicator stays up while the list is fetched again, and QueryUsrListComplete
// closes it. On failure it is closed once the message has been dismissed, provided the page still
// exists.
void AdminPage::UsrChangeComplete(bool bSuc, const QString& strErrMsg) {
    if (bSuc) {
        ShowBusyWidget(tr("更用户新列表中，请稍等"), kBusyDelayMs);
        m_client->QueryAllUsrs();
        return;
    }
    if (!ShowResultMsg(false, strErrMsg)) return;
    CloseBusyWidget();
}

void AdminPage::RegisterUsrComplete(bool bSuc, QString strErrMsg) {
    UsrChangeComplete(bSuc, strErrMsg);
}

void AdminPage::DropUsrComplete(bool bSuc, QString strErrMsg) {
    UsrChangeComplete(bSuc, strErrMsg);
}

void AdminPage::ModifyUsrCommentComplete(bool bSuc, QString strErrMsg) {
    UsrChangeComplete(bSuc, strErrMsg);
}

// Asks for no new list, since no password is shown in it. Serves both UsrEdit and ChangePasswd.
void AdminPage::ModifyUsrPasswdComplete(bool bSuc, QString strErrMsg) {
    if (!ShowResultMsg(bSuc, strErrMsg)) return;
    CloseBusyWidget();
}
