/*
 * Runs an administrator's page with a user list and a box list, and the dialogs that change them.
 * A button handler typically reads the current row, opens a dialog, shows the busy indicator and
 * sends a request through the client. The answer returns as a client signal to a Complete slot,
 * which refills a table or reports the error. A timer refreshes the list on view. Dialogs and
 * waits let other events run, so the page may be destroyed meanwhile, and their result has to be
 * checked before members are touched again.
 */
#include "AdminController.h"

#include <QDebug>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QTimerEvent>
#include <tuple>

#include "DeviceAddDlg.h"
#include "DeviceAssociateDlg.h"
#include "DeviceDelDlg.h"
#include "DeviceEditDlg.h"
#include "FilteredTable.h"
#include "LostSignIn.h"
#include "PasswdModifyDlg.h"
#include "SignalWait.h"
#include "UsrAssociateDlg.h"
#include "UsrDeleteDlg.h"
#include "UsrInfoMgrDlg.h"
#include "VPNClient.h"
#include "ui_AdminController.h"

namespace {

constexpr int kCenter = Qt::AlignCenter;
// AlignLeft says nothing about the vertical, so AlignVCenter is added to keep these cells level
// with the centred ones.
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// The values index the texts of a row, so their order must match the headings given to the models
// in the constructor and the rows built in QueryUsrListComplete and QueryBoxListComplete. A column
// inserted in just one of these places would make CellText return a neighbouring cell.
enum UsrColumn { UsrColName, UsrColState, UsrColComment };
enum BoxColumn { BoxColSN, BoxColName, BoxColState, BoxColComment };

// Fits the picture into 16 by 16 and keeps its proportions: 64 by 32 becomes 16 by 8.
QPixmap StateIcon(const char* path) {
    return QPixmap(QString::fromLatin1(path)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Fills exactly 16 by 16, whatever the proportions: 64 by 32 is squeezed to a square.
QPixmap PortraitPicture(const char* path) {
    return QPixmap(QString::fromLatin1(path)).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void SetupTable(QTableView* table) {
    // Cells are read-only and a click selects one whole row, which matches handlers that act on a
    // single current row.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The columns fit their contents, and the last one, the remarks in both tables, takes the
    // remaining width.
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setStretchLastSection(false);
}

}  // namespace

AdminController::AdminController(QString strUsrName, VPNClient* client, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::AdminController), m_busy(this, kBusyLifetimeMs), m_menu(this) {
    // Creates the widgets, so it has to run before the tables, the filters and the connections
    // below use them.
    m_ui->setupUi(this);
    SetupTable(m_ui->usrTableWidget);
    SetupTable(m_ui->deviceTableWidget);
    m_usrModel = new ListTableModel({QStringLiteral("用户名"), QStringLiteral("状态"), QStringLiteral("备注信息")},
                                    {kCenter, kCenter, kLeft}, UsrColState, this);
    m_boxModel = new ListTableModel(
        {QStringLiteral("序列号"), QStringLiteral("设备名"), QStringLiteral("状态"), QStringLiteral("备注信息")},
        {kCenter, kCenter, kCenter, kLeft}, BoxColState, this);
    m_usrTable = new FilteredTable(m_ui->usrTableWidget, m_ui->usrFilterBar, m_usrModel, {UsrColName, UsrColComment},
                                   UsrColName);
    m_boxTable = new FilteredTable(m_ui->deviceTableWidget, m_ui->deviceFilterBar, m_boxModel,
                                   {BoxColSN, BoxColName, BoxColComment}, BoxColSN);
    m_ui->mgrPageStack->setCurrentIndex(0);

    connect(m_ui->usrListQueryBtn, &QPushButton::clicked, this, &AdminController::UsrListQuery);
    connect(m_ui->usrAddBtn, &QPushButton::clicked, this, &AdminController::UsrAdd);
    connect(m_ui->usrEditBtn, &QPushButton::clicked, this, &AdminController::UsrEdit);
    connect(m_ui->usrDelBtn, &QPushButton::clicked, this, &AdminController::UsrDel);
    connect(m_ui->deviceAssociateBtn, &QPushButton::clicked, this, &AdminController::DeviceAssociate);
    connect(m_ui->deviceAddBtn, &QPushButton::clicked, this, &AdminController::DeviceAdd);
    connect(m_ui->deviceEditBtn, &QPushButton::clicked, this, &AdminController::DeviceEdit);
    connect(m_ui->deviceDelBtn, &QPushButton::clicked, this, &AdminController::DeviceDel);
    connect(m_ui->devicesQueryBtn, &QPushButton::clicked, this, &AdminController::DeviceListQuery);
    connect(m_ui->deviceAssociateBtn_2, &QPushButton::clicked, this, &AdminController::UsrAssociate);
    // activated fires when the user picks an entry, also the one already shown, so picking the
    // current page again reloads its list.
    connect(m_ui->pageCtrlComboBox, QOverload<int>::of(&QComboBox::activated), this, &AdminController::InitTableWidget);

    // Comes last: it sets the icons of both models and sends the first query, whose answer needs
    // the user table in place.
    Init(strUsrName, client);
}

AdminController::~AdminController() {
    // Just the Ui struct is freed by hand; the widgets it points to are children of the page, and
    // Qt deletes them with it.
    delete m_ui;
    qDebug() << "AdminController::~AdminController()";
}

bool AdminController::Init(QString strUsrName, VPNClient* client) {
    // A client that is already set means the page is wired up. A further call returns false and
    // changes nothing, so the menu entries and LostSignIn are not created twice.
    if (m_client) return false;
    m_client = client;
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    UsrPortraitLabel* portrait = m_ui->portraitLabel;
    portrait->SetText(strUsrName);
    portrait->SetPortrait(PortraitPicture(":/pics/img/usr.png"));
    portrait->SetArrow(PortraitPicture(":/pics/img/downtriangle.png"));
    connect(portrait, &UsrPortraitLabel::OnClicked, this, &AdminController::ShowMenu, Qt::UniqueConnection);

    QAction* passwd = m_menu.addAction(QStringLiteral("修改密码"));
    QAction* exit = m_menu.addAction(QStringLiteral("退出"));
    // The menu's rules live in the page's style sheet, which holds the frame's look too.
    m_menu.setStyleSheet(styleSheet());
    // ShowMenu subtracts the menu's width to line up the right edges, and a fixed width makes that
    // value right even before the menu is first shown.
    m_menu.setFixedWidth(120);

    m_offlineIcon = StateIcon(":/pics/img/offline.png");
    m_onlineIcon = StateIcon(":/pics/img/online.png");
    m_usingIcon = StateIcon(":/pics/img/using.png");
    m_connectedIcon = StateIcon(":/pics/img/connected.png");
    // A row's icon number is a position in these lists: 0 offline and 1 online for users, and
    // nState from 0 to 3 for boxes. Reordering the icons would show wrong states without an error.
    m_usrModel->SetIcons({m_offlineIcon, m_onlineIcon});
    m_boxModel->SetIcons({m_offlineIcon, m_onlineIcon, m_usingIcon, m_connectedIcon});
    // Done before the signals are linked, because Qt can queue a signal with custom argument types
    // only if those types are registered.
    RegisterServerMetaTypes();

    ConnectClientSignals();
    connect(passwd, &QAction::triggered, this, &AdminController::ChangePasswd);
    connect(exit, &QAction::triggered, this, &AdminController::Exit);
    // While the sign-in is lost the page neither polls nor hears the client. Resumed restores
    // both, and Declined leaves the page.
    auto* lost =
        new LostSignIn(this, m_client, {QStringLiteral("是否重新连接?"), QStringLiteral("登录失败是否重新连接?")});
    connect(lost, &LostSignIn::Lost, this, &AdminController::DisconnectClientSignals);
    connect(lost, &LostSignIn::Resumed, this, &AdminController::ConnectClientSignals);
    connect(lost, &LostSignIn::Declined, this, &AdminController::Leave);

    // Sent after the slots are linked, so that the answer finds QueryUsrListComplete. It matches
    // page 0, which the constructor has put on view.
    m_client->QueryAllUsrs();
    return true;
}

// --- listening -------------------------------------------------------------------------------------------

void AdminController::LinkClientSignals(bool on) {
    // One list of pairs serves both directions, so a signal added below is also unlinked on
    // disconnect. UniqueConnection keeps a repeated call from running a slot twice for one signal.
    auto link = [this, on](auto signal, auto slot) {
        if (on)
            connect(m_client, signal, this, slot, Qt::UniqueConnection);
        else
            disconnect(m_client, signal, this, slot);
    };
    link(&VPNClient::QueryUsrListSignal, &AdminController::QueryUsrListComplete);
    link(&VPNClient::RegisterUsrSignal, &AdminController::RegisterUsrComplete);
    link(&VPNClient::DropUsrSignal, &AdminController::DropUsrComplete);
    link(&VPNClient::ModifyUsrCommentSignal, &AdminController::ModifyUsrCommentComplete);
    link(&VPNClient::ModifyUsrPasswdSignal, &AdminController::ModifyUsrPasswdComplete);
    link(&VPNClient::AddDeviceSignal, &AdminController::AddDeviceComplete);
    link(&VPNClient::RemoveDeviceSignal, &AdminController::RemoveDeviceComplete);
    link(&VPNClient::ModifyDeviceSignal, &AdminController::ModifyDeviceComplete);
    link(&VPNClient::QueryUsrDeviceAssocInfoSignal, &AdminController::QueryUsrDeviceAssocInfoComplete);
    link(&VPNClient::SetUsrDeviceAssocInfoSignal, &AdminController::SetUsrDeviceAssocInfoComplete);
    link(&VPNClient::QueryDeviceUsrAssocInfoSignal, &AdminController::QueryDeviceUsrAssocInfoComplete);
    link(&VPNClient::SetDeviceUsrAssocInfoSignal, &AdminController::SetDeviceUsrAssocInfoComplete);
    link(&VPNClient::QueryBoxListSignal, &AdminController::QueryBoxListComplete);
}

void AdminController::ConnectClientSignals() {
    // Zero stands for no running timer. Without the check, a repeated call would start a second
    // timer and overwrite the id of the first, which could then no longer be killed.
    if (m_refreshTimer == 0) m_refreshTimer = startTimer(m_refreshMs, Qt::CoarseTimer);
    LinkClientSignals(true);
}

void AdminController::DisconnectClientSignals() {
    if (m_refreshTimer != 0) killTimer(m_refreshTimer);
    // Back to zero, or the next ConnectClientSignals would take the killed timer for a running one
    // and polling would not resume.
    m_refreshTimer = 0;
    LinkClientSignals(false);
}

// While polling, the new interval starts at once. While disconnected it is just stored, and
// ConnectClientSignals uses it at the next start.
void AdminController::SetRefreshInterval(int ms) {
    m_refreshMs = ms;
    if (m_refreshTimer == 0) return;
    killTimer(m_refreshTimer);
    m_refreshTimer = startTimer(m_refreshMs, Qt::CoarseTimer);
}

void AdminController::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_refreshTimer) {
        QWidget::timerEvent(event);
        return;
    }
    // A tick without a sign-in sends nothing, but the timer keeps running, so polling goes on by
    // itself after a new sign-in.
    if (!m_client->IsLogin()) return;
    const int index = m_ui->mgrPageStack->currentIndex();
    // Polls the list on view alone and shows no busy indicator; the hidden list is reloaded when
    // InitTableWidget switches to it.
    if (index == 0)
        m_client->QueryAllUsrs();
    else if (index == 1)
        m_client->QueryBoxList();
}

// --- lists -----------------------------------------------------------------------------------------------

QString AdminController::UsrStateText(bool bOnline) {
    return bOnline ? QStringLiteral("在线") : QStringLiteral("离线");
}

// Unknown states give an empty text. The range 0 to 3 is repeated in QueryBoxListComplete and in
// the order of the box icons, so the three have to change together.
QString AdminController::BoxStateText(int nState) {
    switch (nState) {
        case 0:
            return QStringLiteral("离线");
        case 1:
            return QStringLiteral("在线");
        case 2:
            return QStringLiteral("已占用");
        case 3:
            return QStringLiteral("联机");
        default:
            return QString();
    }
}

// Callers take a negative result as no selection, and use any other as a row of the model itself,
// not of the filtered view.
int AdminController::CurrentRow(const FilteredTable* table) {
    return table->CurrentRow();
}

QString AdminController::CellText(const ListTableModel* model, int row, int column) {
    // value() returns a default for an index out of range, so a stale row or a missing column
    // gives an empty string.
    return model->Rows().value(row).texts.value(column);
}

// Returns the first exact, case-sensitive match, or -1. UsrAdd lower-cases the new name before it
// asks.
int AdminController::FindUsrRow(const QString& name) const {
    // Every user, also those the filter hides.
    for (int row = 0; row < m_usrModel->rowCount(); ++row)
        if (CellText(m_usrModel, row, UsrColName) == name) return row;
    return -1;
}

void AdminController::FillTable(FilteredTable* table, ListTableModel* model, const QVector<ListTableModel::Row>& rows) {
    // Keep has to run while the old rows are still in the model and Restore once the new ones are
    // in; that is why both lists are refilled through this method.
    const FilteredTable::Kept kept = table->Keep();
    model->SetRows(rows);
    table->Restore(kept);
}

void AdminController::QueryUsrListComplete(bool bSuc, QVector<stUsrInfoData> data, QString) {
    // The old rows stay on view. The error text is ignored, so a failed timed refresh does not
    // open a message box.
    if (!bSuc) {
        CloseBusyWidget();
        return;
    }
    QVector<ListTableModel::Row> rows;
    rows.reserve(data.size());
    for (const stUsrInfoData& usr : data)
        rows.append({{usr.strUsrName, UsrStateText(usr.bOnline), usr.strComment}, usr.bOnline ? 1 : 0});
    FillTable(m_usrTable, m_usrModel, rows);
    CloseBusyWidget();
}

void AdminController::QueryBoxListComplete(bool bSuc, QVector<stBoxData> data, QString) {
    if (!bSuc) {
        CloseBusyWidget();
        return;
    }
    QVector<ListTableModel::Row> rows;
    rows.reserve(data.size());
    for (const stBoxData& box : data) {
        // A box with an unknown state still gets a row: nState 7 gives an empty text and icon
        // number -1, while 2 gives its text and icon 2.
        const bool known = box.nState >= 0 && box.nState <= 3;
        rows.append({{box.strSN, box.strName, BoxStateText(box.nState), box.strComment}, known ? box.nState : -1});
    }
    FillTable(m_boxTable, m_boxModel, rows);
    // Keeps the full records, because the server address has no column in the table and DeviceEdit
    // needs it.
    m_boxes = data;
    CloseBusyWidget();
}

void AdminController::InitTableWidget(int index) {
    // The page is switched before the answer arrives, so the previously loaded rows show until
    // then. An index other than 0 or 1 changes nothing.
    if (index == 0) {
        m_ui->mgrPageStack->setCurrentIndex(0);
        m_client->QueryAllUsrs();
    } else if (index == 1) {
        m_ui->mgrPageStack->setCurrentIndex(1);
        m_client->QueryBoxList();
    }
}

void AdminController::UsrListQuery() {
    // The timer sends the same query without the indicator. QueryUsrListComplete closes it on
    // success and on failure.
    ShowBusyWidget(QStringLiteral("拉取用户列表中，请稍等"), kBusyDelayMs);
    m_client->QueryAllUsrs();
}

void AdminController::DeviceListQuery() {
    ShowBusyWidget(QStringLiteral("更新列表中，请稍后"), kBusyDelayMs);
    m_client->QueryBoxList();
}

// --- users -----------------------------------------------------------------------------------------------

void AdminController::UsrAdd() {
    // Refuses once the list holds kMaxUsrRows users: with a limit of 100, 99 rows would pass and
    // 100 would not. The count comes from the last loaded list.
    if (m_usrModel->rowCount() > kMaxUsrRows - 1) {
        ShowResultMsg(false, QStringLiteral("新增用户失败，用户过多"));
        return;
    }
    auto* dialog = new UsrInfoMgrDlg(this);
    const Answer answer = PageModal::Exec(this, dialog);
    // The answer may also be PageGone, after which neither the page nor the dialog, its child, can
    // be used. Testing for Accepted covers that together with a cancel.
    if (answer != Answer::Accepted) return;
    stUsrInfoData record;
    dialog->GetUsrInfo(record.strUsrName, record.strUsrPasswd, record.strComment, record.nAccessFlags);
    // Lower-cased ahead of both checks below, so "Admin" is refused as "admin", and "Bob" collides
    // with a listed "bob".
    record.strUsrName = record.strUsrName.toLower();
    record.bOnline = false;

    if (record.strUsrName == QLatin1String("admin")) {
        ShowResultMsg(false, QStringLiteral("新增用户名失败，用户名不能为admin"));
        return;
    }
    if (FindUsrRow(record.strUsrName) >= 0) {
        ShowResultMsg(false, QStringLiteral("新增用户失败，用户名冲突"));
        return;
    }
    ShowBusyWidget(QStringLiteral("正在注册用户，请稍等"), kBusyDelayMs);
    m_client->RegisterUsr(record);
}

void AdminController::UsrEdit() {
    const ListTableModel* table = m_usrModel;
    const int row = CurrentRow(m_usrTable);
    if (row < 0) {
        ShowResultMsg(false, QStringLiteral("请选中要编辑用户"));
        return;
    }
    const QString name = CellText(table, row, UsrColName);

    // Starts as a failure, so unless an answer overwrites it, the error message below is shown.
    std::tuple<bool, stUsrInfoData, QString> reply(false, stUsrInfoData(), QString());
    // The dialog needs the password and the access flags, which the table does not hold, so the
    // full record is fetched first. QueryUsrInfoSignal has no slot in LinkClientSignals; its
    // answer is taken here.
    const WaitResult waited = WaitForSignal(
        this, m_client, &VPNClient::QueryUsrInfoSignal, kWaitMs, [&] { m_client->QuerySingleUsr(name); }, &reply);
    // The page was destroyed during the wait, so not even an error message can be shown through
    // it.
    if (waited == WaitResult::OwnerDestroyed) return;
    if (!std::get<0>(reply)) {
        ShowResultMsg(false, QStringLiteral("获取用户信息失败"));
        return;
    }
    stUsrInfoData record = std::get<1>(reply);

    auto* dialog = new UsrInfoMgrDlg(name, record.strUsrPasswd, record.strComment, record.nAccessFlags, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    QString usrName, passwd, comment;
    int flags = 0;
    dialog->GetUsrInfo(usrName, passwd, comment, flags);
    ShowBusyWidget(QStringLiteral("保存中，请稍等"), kBusyDelayMs);

    // The change starts from the fetched record, so fields the dialog does not return go back as
    // they came. A change of the flags alone also travels through ModifyUsrComment.
    if (comment != record.strComment || flags != record.nAccessFlags) {
        stUsrInfoData changed = record;
        changed.strComment = comment;
        changed.nAccessFlags = flags;
        m_client->ModifyUsrComment(changed);
    }
    // An empty password keeps the old one. This is a separate request with its own Complete slot,
    // so an edit of both remark and password sends two; record still carries the old password
    // beside the new one.
    if (passwd != record.strUsrPasswd && !passwd.isEmpty()) m_client->ModifyUsrPasswd(record, passwd);
}

void AdminController::UsrDel() {
    const ListTableModel* table = m_usrModel;
    const int row = CurrentRow(m_usrTable);
    if (row < 0) {
        ShowResultMsg(false, QStringLiteral("请选中要删除的用户"));
        return;
    }
    // Copied before the dialog opens, because a timed refresh may refill the table meanwhile and
    // the row number could then belong to another user.
    const QString name = CellText(table, row, UsrColName);
    if (PageModal::Exec(this, new UsrDeleteDlg(name, this)) != Answer::Accepted) return;
    ShowBusyWidget(QStringLiteral("正在删除用户，请稍等"), kBusyDelayMs);
    m_client->DropUsr(name);
}

// Success leaves the indicator up with a new text until QueryUsrListComplete closes it. A failure
// shows the error and closes it without reloading the list.
void AdminController::UsrChangeComplete(bool bSuc, const QString& strErrMsg) {
    if (bSuc) {
        ShowBusyWidget(QStringLiteral("更用户新列表中，请稍等"), kBusyDelayMs);
        m_client->QueryAllUsrs();
        return;
    }
    if (!ShowResultMsg(false, strErrMsg)) return;
    CloseBusyWidget();
}

void AdminController::RegisterUsrComplete(bool bSuc, QString strErrMsg) {
    UsrChangeComplete(bSuc, strErrMsg);
}
void AdminController::DropUsrComplete(bool bSuc, QString strErrMsg) {
    UsrChangeComplete(bSuc, strErrMsg);
}
void AdminController::ModifyUsrCommentComplete(bool bSuc, QString strErrMsg) {
    UsrChangeComplete(bSuc, strErrMsg);
}

// No reload follows, as the table shows no password. This slot also runs while ChangePasswd waits
// for the same signal, and it closes the indicator opened there.
void AdminController::ModifyUsrPasswdComplete(bool bSuc, QString strErrMsg) {
    if (!ShowResultMsg(bSuc, strErrMsg)) return;
    CloseBusyWidget();
}

// --- associations ----------------------------------------------------------------------------------------

void AdminController::DeviceAssociate() {
    const ListTableModel* table = m_usrModel;
    const int row = CurrentRow(m_usrTable);
    if (row < 0) {
        ShowResultMsg(false, QStringLiteral("请选中要关联设备的用户"));
        return;
    }
    // Marks the one answer that may open the dialog. Asking for "amy" and then "bob" leaves "bob"
    // here, so the answer for "amy" is ignored.
    m_assocUsrName = CellText(table, row, UsrColName);
    ShowBusyWidget(QStringLiteral("正在设备列表，请稍等"), kBusyDelayMs);
    m_client->QueryUsrDeviceAssocInfo(m_assocUsrName);
}

void AdminController::QueryUsrDeviceAssocInfoComplete(bool bSuc, QVector<stBoxAssocData> data, QString strErrMsg,
                                                      QString strUsrName) {
    if (strUsrName.isEmpty() || strUsrName != m_assocUsrName) return;
    // Cleared before the dialog opens, so a repeated answer for the same user fails the test above
    // and cannot open a second dialog.
    m_assocUsrName.clear();
    CloseBusyWidget();
    if (!bSuc) {
        ShowResultMsg(false, strErrMsg);
        return;
    }
    if (data.isEmpty()) {
        ShowResultMsg(false, QStringLiteral("没有可以关联的设备"));
        return;
    }
    // The user the answer is about, not whatever row is current now: a refresh may have moved the rows.
    auto* dialog = new DeviceAssociateDlg(data, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    const QVector<stBoxAssocData> changed = dialog->GetAssocData();
    // An empty result means there is nothing to save, so neither the indicator nor a request
    // follows.
    if (changed.isEmpty()) return;
    ShowBusyWidget(QStringLiteral("正在保存中，请稍等"), kBusyDelayMs);
    m_client->SetUsrDeviceAssocInfo(strUsrName, changed);
}

void AdminController::UsrAssociate() {
    const ListTableModel* table = m_boxModel;
    const int row = CurrentRow(m_boxTable);
    if (row < 0) {
        ShowResultMsg(false, QStringLiteral("请选中要关联用户的设备"));
        return;
    }
    // The pending serial number; it guards the answer in the same way as m_assocUsrName does for
    // users.
    m_assocBoxSN = CellText(table, row, BoxColSN);
    ShowBusyWidget(QStringLiteral("拉取用户关联列表中，请稍等"), kBusyDelayMs);
    m_client->QueryDeviceAssocUsrInfo(m_assocBoxSN);
}

void AdminController::QueryDeviceUsrAssocInfoComplete(bool bSuc, QVector<stUsrAssocData> data, QString strErrMsg,
                                                      QString strBoxSN) {
    if (strBoxSN.isEmpty() || strBoxSN != m_assocBoxSN) return;
    m_assocBoxSN.clear();
    CloseBusyWidget();
    // Both tests are needed: ShowResultMsg returns false if the page is gone, but true once a
    // failure has been shown and dismissed, and bSuc stops that second case.
    if (!ShowResultMsg(bSuc, strErrMsg) || !bSuc) return;
    auto* dialog = new UsrAssociateDlg(data, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    ShowBusyWidget(QStringLiteral("保存中，请稍等"), kBusyDelayMs);
    m_client->SetDeviceAssocUsrInfo(strBoxSN, dialog->GetAssocData());
}

void AdminController::SetUsrDeviceAssocInfoComplete(bool bSuc, QString strErrMsg) {
    // A false result means that the page is gone, and the busy indicator, a member, with it.
    if (!ShowResultMsg(bSuc, strErrMsg)) return;
    CloseBusyWidget();
}

void AdminController::SetDeviceUsrAssocInfoComplete(bool bSuc, QString strErrMsg) {
    if (!ShowResultMsg(bSuc, strErrMsg)) return;
    CloseBusyWidget();
}

// --- boxes -----------------------------------------------------------------------------------------------

void AdminController::DeviceAdd() {
    auto* dialog = new DeviceAddDlg(this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    stBoxData record;
    dialog->GetDeviceInfo(record.strName, record.strSN, record.strComment);
    ShowBusyWidget(QStringLiteral("设备添加中，请稍等"), kBusyDelayMs);
    m_client->AddDevice(record);
}

void AdminController::DeviceEdit() {
    const ListTableModel* table = m_boxModel;
    const int row = CurrentRow(m_boxTable);
    if (row < 0) {
        ShowResultMsg(false, QStringLiteral("请选中要编辑的设备"));
        return;
    }
    stBoxData record;
    // The cells are copied before the dialog opens, so a refresh in the meantime cannot swap the
    // box being edited.
    record.strSN = CellText(table, row, BoxColSN);
    record.strName = CellText(table, row, BoxColName);
    record.strComment = CellText(table, row, BoxColComment);
    const auto found =
        std::find_if(m_boxes.cbegin(), m_boxes.cend(), [&](const stBoxData& box) { return box.strSN == record.strSN; });
    // The row's serial number has no record in m_boxes, so there is no server address to start the
    // dialog with.
    if (found == m_boxes.cend()) {
        ShowResultMsg(false, QStringLiteral("设备不存在"));
        return;
    }
    record.strServerIP = found->strServerIP;

    auto* dialog = new DeviceEditDlg(record, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    stBoxData edited;
    dialog->GetDeviceInfo(edited);
    // Just these three fields are taken from the dialog; the serial number stays the one read from
    // the row.
    record.strName = edited.strName;
    record.strComment = edited.strComment;
    record.strServerIP = edited.strServerIP;
    ShowBusyWidget(QStringLiteral("保存中，请稍后"), kBusyDelayMs);
    m_client->ModifyDevice(record);
}

void AdminController::DeviceDel() {
    const ListTableModel* table = m_boxModel;
    const int row = CurrentRow(m_boxTable);
    if (row < 0) {
        ShowResultMsg(false, QStringLiteral("请选中要删除的设备"));
        return;
    }
    stBoxData record;
    // The serial number goes to the server, while the dialog gets the name. Both are read before
    // the dialog runs.
    record.strSN = CellText(table, row, BoxColSN);
    if (PageModal::Exec(this, new DeviceDelDlg(CellText(table, row, BoxColName), this)) != Answer::Accepted) return;
    ShowBusyWidget(QStringLiteral("删除设备中，请稍等"), kBusyDelayMs);
    m_client->RemoveDevice(record);
}

void AdminController::BoxChangeComplete(bool bSuc, const QString& strErrMsg) {
    CloseBusyWidget();
    if (!ShowResultMsg(bSuc, strErrMsg)) return;
    // Reached after a failure too, since ShowResultMsg returns true once the message is dismissed.
    // The table then shows the server's state again, and this reload runs without an indicator.
    m_client->QueryBoxList();
}

void AdminController::AddDeviceComplete(bool bSuc, QString strErrMsg) {
    BoxChangeComplete(bSuc, strErrMsg);
}
void AdminController::RemoveDeviceComplete(bool bSuc, QString strErrMsg) {
    BoxChangeComplete(bSuc, strErrMsg);
}
void AdminController::ModifyDeviceComplete(bool bSuc, QString strErrMsg) {
    BoxChangeComplete(bSuc, strErrMsg);
}

// --- own password, menu, exit ----------------------------------------------------------------------------

void AdminController::ChangePasswd() {
    // The label holds the signed-in name, set by Init, and so serves as the account whose password
    // changes.
    const QString name = m_ui->portraitLabel->Text();
    auto* dialog = new PasswdModifyDlg(name, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    stUsrInfoData record;
    record.strUsrName = name;
    record.nUsrType = 0;
    QString newPasswd;
    dialog->GetPasswords(record.strUsrPasswd, newPasswd);

    ShowBusyWidget(QStringLiteral("保存密码中，请稍后"), kBusyDelayMs);
    std::tuple<bool, QString> result(false, QString());
    // The signal also reaches ModifyUsrPasswdComplete; the wait is here to learn the outcome,
    // since success has to end in a new sign-in.
    const WaitResult waited = WaitForSignal(
        this, m_client, &VPNClient::ModifyUsrPasswdSignal, kWaitMs,
        [&] { m_client->ModifyUsrPasswd(record, newPasswd); }, &result);
    if (waited == WaitResult::OwnerDestroyed) return;
    // A failure is shown by ModifyUsrPasswdComplete.
    if (!std::get<0>(result)) return;
    // The page may go while the message is open, and Leave would then work on a destroyed object.
    if (PageModal::Message(this, QStringLiteral("密码修改了，请重新登录"), QStringLiteral("重新登录提示"), false) ==
        Answer::PageGone)
        return;
    Leave();
}

void AdminController::ShowMenu() {
    const QWidget* label = m_ui->portraitLabel;
    const QRect geometry = label->geometry();
    // Puts the menu under the label with the right edges in line: a label with right 799 and
    // bottom 40 and a menu 120 wide give x 679 and y 44. geometry() is relative to the parent, so
    // the parent does the mapping to the screen.
    const QPoint at(geometry.right() - m_menu.width(), geometry.bottom() + 4);
    m_menu.popup(label->parentWidget()->mapToGlobal(at));
}

void AdminController::Exit() {
    Leave();
}

// Shared way out for the menu, a declined reconnection and a changed password. The client is
// unlinked first so that no late answer or timer tick reaches a page being left, and the signal
// comes last because its receiver may dispose of the page.
void AdminController::Leave() {
    DisconnectClientSignals();
    emit ExitPage(this);
}

// --- boxes and the busy indicator ------------------------------------------------------------------------

bool AdminController::ShowResultMsg(bool bSuc, const QString& text) {
    // Success shows nothing and returns true. A failure returns true after the message is
    // dismissed and false if the page went meanwhile, so the result tells whether the page can
    // still be used, not whether the request succeeded.
    if (bSuc) return true;
    return PageModal::Message(this, text, QStringLiteral("错误提示"), false) != Answer::PageGone;
}

// Calling it again while the indicator is up passes on a new text, as UsrChangeComplete does
// between deleting a user and reloading the list.
void AdminController::ShowBusyWidget(const QString& text, int delay) {
    m_busy.Show(text, delay);
}

void AdminController::CloseBusyWidget() {
    m_busy.Close();
}
