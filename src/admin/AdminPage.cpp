/*
 * Drives the administrator's page as a loop of request and answer: a button, the combo box or the
 * refresh timer sends a request through the client, and a signal of the client later calls the
 * matching Complete slot. Lists enter the two models through FillTable, which carries the
 * selection over. Answers and timer ticks arrive between ConnectClientSignals and
 * DisconnectClientSignals; a lost sign-in switches both off and a resumed one switches both on
 * again. The page can be destroyed while a dialog or a wait is up, so code that goes on afterwards
 * looks at the result before it touches a member.
 */
#include "admin/AdminPage.h"

#include <QDebug>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QTimerEvent>
#include <tuple>

#include "widgets/FilteredTable.h"
#include "forms/LostSignIn.h"
#include "forms/PasswdModifyDlg.h"
#include "server/ServerClient.h"
#include "widgets/SignalWait.h"
#include "ui_AdminPage.h"

namespace {

constexpr int kCenter = Qt::AlignCenter;
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Fits the picture into 16 x 16 and keeps its proportions: a 32 x 16 source becomes 16 x 8.
QPixmap StateIcon(const char* path) {
    return QPixmap(QString::fromLatin1(path)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Stretches the picture to exactly 16 x 16 whatever its proportions, so a 32 x 16 source is
// squeezed in width.
QPixmap PortraitPicture(const char* path) {
    return QPixmap(QString::fromLatin1(path)).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Rows are selected whole and one at a time, which is what lets CurrentRow answer with a single
// row. Cells are read-only because changes go through the dialogs and the server.
void SetupTable(QTableView* table) {
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setStretchLastSection(false);
}

}  // namespace

// The models must exist before the filtered tables that take them, and both before Init, which
// sets the models' icons and sends the first query.
AdminPage::AdminPage(QString strUsrName, ServerClient* client, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::AdminPage), m_busy(this, kBusyLifetimeMs), m_menu(this) {
    m_ui->setupUi(this);
    SetupTable(m_ui->usrTableWidget);
    SetupTable(m_ui->deviceTableWidget);
    // Headers and alignments are matched by position with the column enum, so a new column has to
    // be added to all three.
    m_usrModel =
        new ListTableModel({tr("用户名"), tr("状态"), tr("备注信息")}, {kCenter, kCenter, kLeft}, UsrColState, this);
    m_boxModel = new ListTableModel({tr("序列号"), tr("设备名"), tr("状态"), tr("备注信息")},
                                    {kCenter, kCenter, kCenter, kLeft}, BoxColState, this);
    m_usrTable = new FilteredTable(m_ui->usrTableWidget, m_ui->usrFilterBar, m_usrModel, {UsrColName, UsrColComment},
                                   UsrColName);
    m_boxTable = new FilteredTable(m_ui->deviceTableWidget, m_ui->deviceFilterBar, m_boxModel,
                                   {BoxColSN, BoxColName, BoxColComment}, BoxColSN);
    m_ui->mgrPageStack->setCurrentIndex(0);

    connect(m_ui->usrListQueryBtn, &QPushButton::clicked, this, &AdminPage::UsrListQuery);
    connect(m_ui->usrAddBtn, &QPushButton::clicked, this, &AdminPage::UsrAdd);
    connect(m_ui->usrEditBtn, &QPushButton::clicked, this, &AdminPage::UsrEdit);
    connect(m_ui->usrDelBtn, &QPushButton::clicked, this, &AdminPage::UsrDel);
    connect(m_ui->deviceAssociateBtn, &QPushButton::clicked, this, &AdminPage::DeviceAssociate);
    connect(m_ui->deviceAddBtn, &QPushButton::clicked, this, &AdminPage::DeviceAdd);
    connect(m_ui->deviceEditBtn, &QPushButton::clicked, this, &AdminPage::DeviceEdit);
    connect(m_ui->deviceDelBtn, &QPushButton::clicked, this, &AdminPage::DeviceDel);
    connect(m_ui->devicesQueryBtn, &QPushButton::clicked, this, &AdminPage::DeviceListQuery);
    connect(m_ui->deviceAssociateBtn_2, &QPushButton::clicked, this, &AdminPage::UsrAssociate);
    connect(m_ui->pageCtrlComboBox, QOverload<int>::of(&QComboBox::activated), this, &AdminPage::InitTableWidget);

    Init(strUsrName, client);
}

// The Ui object has no Qt parent and is deleted here; the widgets it points to are children of the
// page and go with it.
AdminPage::~AdminPage() {
    delete m_ui;
    qDebug() << "AdminPage::~AdminPage()";
}

// The constructor already calls this, so with a non-null client a later call returns false and
// changes nothing. That guard also keeps the menu entries and the sign-in watcher from being
// created twice.
bool AdminPage::Init(QString strUsrName, ServerClient* client) {
    if (m_client) return false;
    m_client = client;
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    UserPortraitLabel* portrait = m_ui->portraitLabel;
    portrait->SetText(strUsrName);
    portrait->SetPortrait(PortraitPicture(":/pics/img/usr.png"));
    portrait->SetArrow(PortraitPicture(":/pics/img/downtriangle.png"));
    connect(portrait, &UserPortraitLabel::OnClicked, this, &AdminPage::ShowMenu, Qt::UniqueConnection);

    QAction* passwd = m_menu.addAction(tr("修改密码"));
    QAction* exit = m_menu.addAction(tr("退出"));
    // The menu's rules live in the page's style sheet, which holds the frame's look too.
    m_menu.setStyleSheet(styleSheet());
    // ShowMenu subtracts this width to line the menu up with the label's right edge.
    m_menu.setFixedWidth(120);

    m_offlineIcon = StateIcon(":/pics/img/offline.png");
    m_onlineIcon = StateIcon(":/pics/img/online.png");
    m_usingIcon = StateIcon(":/pics/img/using.png");
    m_connectedIcon = StateIcon(":/pics/img/connected.png");
    // The position in the list is the icon number a row carries: user rows use 0 for offline and 1
    // for online.
    m_usrModel->SetIcons({m_offlineIcon, m_onlineIcon});
    m_boxModel->SetIcons({m_offlineIcon, m_onlineIcon, m_usingIcon, m_connectedIcon});
    RegisterServerMetaTypes();

    ConnectClientSignals();
    connect(passwd, &QAction::triggered, this, &AdminPage::ChangePasswd);
    connect(exit, &QAction::triggered, this, &AdminPage::Exit);
    // Losing the sign-in stops the timer and the result slots, resuming starts them again, and
    // declining to reconnect leaves the page.
    auto* lost = new LostSignIn(this, m_client, {tr("是否重新连接?"), tr("登录失败是否重新连接?")});
    connect(lost, &LostSignIn::Lost, this, &AdminPage::DisconnectClientSignals);
    connect(lost, &LostSignIn::Resumed, this, &AdminPage::ConnectClientSignals);
    connect(lost, &LostSignIn::Declined, this, &AdminPage::Leave);

    // Sent after the slots are connected, so the first list finds its receiver.
    m_client->QueryAllUsrs();
    return true;
}

// --- listening -------------------------------------------------------------------------------------------

void AdminPage::LinkClientSignals(bool on) {
    // Generic because the signals and slots differ in their parameter types. The unique connection
    // keeps a repeated call with true from making a slot run twice per answer.
    auto link = [this, on](auto signal, auto slot) {
        if (on)
            connect(m_client, signal, this, slot, Qt::UniqueConnection);
        else
            disconnect(m_client, signal, this, slot);
    };
    link(&ServerClient::QueryUsrListSignal, &AdminPage::QueryUsrListComplete);
    link(&ServerClient::RegisterUsrSignal, &AdminPage::RegisterUsrComplete);
    link(&ServerClient::DropUsrSignal, &AdminPage::DropUsrComplete);
    link(&ServerClient::ModifyUsrCommentSignal, &AdminPage::ModifyUsrCommentComplete);
    link(&ServerClient::ModifyUsrPasswdSignal, &AdminPage::ModifyUsrPasswdComplete);
    link(&ServerClient::AddDeviceSignal, &AdminPage::AddDeviceComplete);
    link(&ServerClient::RemoveDeviceSignal, &AdminPage::RemoveDeviceComplete);
    link(&ServerClient::ModifyDeviceSignal, &AdminPage::ModifyDeviceComplete);
    link(&ServerClient::QueryUsrDeviceAssocInfoSignal, &AdminPage::QueryUsrDeviceAssocInfoComplete);
    link(&ServerClient::SetUsrDeviceAssocInfoSignal, &AdminPage::SetUsrDeviceAssocInfoComplete);
    link(&ServerClient::QueryDeviceUsrAssocInfoSignal, &AdminPage::QueryDeviceUsrAssocInfoComplete);
    link(&ServerClient::SetDeviceUsrAssocInfoSignal, &AdminPage::SetDeviceUsrAssocInfoComplete);
    link(&ServerClient::QueryBoxListSignal, &AdminPage::QueryBoxListComplete);
}

// May be called while already listening: the running timer is kept and existing connections are
// not doubled.
void AdminPage::ConnectClientSignals() {
    if (m_refreshTimer == 0) m_refreshTimer = startTimer(m_refreshMs, Qt::CoarseTimer);
    LinkClientSignals(true);
}

// Zeroing the id makes IsListening false and lets the next ConnectClientSignals start a fresh
// timer.
void AdminPage::DisconnectClientSignals() {
    if (m_refreshTimer != 0) killTimer(m_refreshTimer);
    m_refreshTimer = 0;
    LinkClientSignals(false);
}

// While the page is not listening the period is just stored, and ConnectClientSignals uses it at
// the next start. A running timer is replaced, so its current period begins anew.
void AdminPage::SetRefreshInterval(int ms) {
    m_refreshMs = ms;
    if (m_refreshTimer == 0) return;
    killTimer(m_refreshTimer);
    m_refreshTimer = startTimer(m_refreshMs, Qt::CoarseTimer);
}

// Refreshes just the list on display. Without a sign-in the tick is skipped but the timer keeps
// running. If an answer takes 7 s at a period of 3 s, the ticks at 3 s and 6 s send nothing and
// the one at 9 s asks again.
void AdminPage::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_refreshTimer) {
        QWidget::timerEvent(event);
        return;
    }
    if (!m_client->IsLogin()) return;
    const int index = m_ui->mgrPageStack->currentIndex();
    // A refresh still waiting for its answer is not joined by another.
    if (index == 0 && !m_client->IsPending(ServerProtocol::PathUsrList))
        m_client->QueryAllUsrs();
    else if (index == 1 && !m_client->IsPending(ServerProtocol::PathDeviceList))
        m_client->QueryBoxList();
}

// --- the two tables ----------------------------------------------------------------------------------------

int AdminPage::CurrentRow(const FilteredTable* table) {
    return table->CurrentRow();
}

// A row or column out of range, such as row -1, gives an empty string, because value() falls back
// to a default.
QString AdminPage::CellText(const ListTableModel* model, int row, int column) {
    return model->Rows().value(row).texts.value(column);
}

// The selection has to be noted before SetRows and put back after it, since a key can move: a user
// selected in row 2 may stand in row 1 of the new list.
void AdminPage::FillTable(FilteredTable* table, ListTableModel* model, const QVector<ListTableModel::Row>& rows) {
    const FilteredTable::Kept kept = table->Keep();
    model->SetRows(rows);
    table->Restore(kept);
}

// Runs on the combo box's activated signal, which also comes when the current entry is picked
// again, so that reloads the list. An index other than 0 or 1 is ignored.
void AdminPage::InitTableWidget(int index) {
    if (index == 0) {
        m_ui->mgrPageStack->setCurrentIndex(0);
        m_client->QueryAllUsrs();
    } else if (index == 1) {
        m_ui->mgrPageStack->setCurrentIndex(1);
        m_client->QueryBoxList();
    }
}

// --- own password, menu, exit ----------------------------------------------------------------------------

void AdminPage::ChangePasswd() {
    const QString name = m_ui->portraitLabel->Text();
    auto* dialog = new PasswdModifyDlg(name, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    stUsrInfoData record;
    record.strUsrName = name;
    record.nUsrType = 0;
    QString newPasswd;
    dialog->GetPasswords(record.strUsrPasswd, newPasswd);

    ShowBusyWidget(tr("保存密码中，请稍后"), kBusyDelayMs);
    // Starts as false, so a wait that ends without filling it takes the same early return as a
    // refusal by the server.
    std::tuple<bool, QString> result(false, QString());
    // The request is sent from inside the wait, so the signal is being watched before an answer
    // can come. ModifyUsrPasswdComplete receives the same signal and closes the busy indicator.
    const WaitResult waited = WaitForSignal(
        this, m_client, &ServerClient::ModifyUsrPasswdSignal, kWaitMs,
        [&] { m_client->ModifyUsrPasswd(record, newPasswd); }, &result);
    // The page is gone here, so not even a member may be read.
    if (waited == WaitResult::OwnerDestroyed) return;
    // A failure is shown by ModifyUsrPasswdComplete.
    if (!std::get<0>(result)) return;
    if (PageModal::Message(this, tr("密码修改了，请重新登录"), tr("重新登录提示"), false) == Answer::PageGone) return;
    Leave();
}

// The label's geometry is in its parent's coordinates, hence the mapping through the parent. A
// label with x 600, width 200 has its right edge at 799, so a menu 120 wide starts at 679; it
// opens 4 pixels below the label's bottom edge.
void AdminPage::ShowMenu() {
    const QWidget* label = m_ui->portraitLabel;
    const QRect geometry = label->geometry();
    const QPoint at(geometry.right() - m_menu.width(), geometry.bottom() + 4);
    m_menu.popup(label->parentWidget()->mapToGlobal(at));
}

void AdminPage::Exit() {
    Leave();
}

// Listening ends before the signal goes out, so late answers no longer reach the page's slots. The
// emit stays last because a receiver may dispose of the page.
void AdminPage::Leave() {
    DisconnectClientSignals();
    emit ExitPage(this);
}

// --- results and the busy indicator ----------------------------------------------------------------------

bool AdminPage::ShowResultMsg(bool bSuc, const QString& text) {
    if (bSuc) return true;
    return PageModal::Message(this, text, tr("错误提示"), false) != Answer::PageGone;
}

void AdminPage::ShowBusyWidget(const QString& text, int delay) {
    m_busy.Show(text, delay);
}

void AdminPage::CloseBusyWidget() {
    m_busy.Close();
}
