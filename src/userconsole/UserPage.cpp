/*
 * Runs a signed-in user's page: it keeps the box table fresh and turns the buttons into requests
 * to the server and the link. A timer asks for the list, and QueryDeviceListComplete puts the
 * reply in the model and works out the connect button anew. Because a list reply can lag behind a
 * connect or a release, m_connectedSN and m_releasedSN override what the state column says
 * meanwhile. The page can be destroyed during a dialog or a wait, which is what the PageGone and
 * OwnerDestroyed results report; no member may be touched after either.
 */
#include "userconsole/UserPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QStyle>
#include <QTimerEvent>
#include <algorithm>
#include <tuple>

#include "boxlink/BoxLink.h"
#include "diagnostics/Report.h"
#include "forms/BoxAddDlg.h"
#include "forms/BoxDeleteDlg.h"
#include "forms/BoxEditDlg.h"
#include "forms/LostSignIn.h"
#include "forms/PasswdModifyDlg.h"
#include "platform/AppSettings.h"
#include "server/ServerClient.h"
#include "server/ServerProtocol.h"
#include "tunnel/TunnelWatch.h"
#include "ui_UserPage.h"
#include "userconsole/BoxFavourites.h"
#include "userconsole/BoxTableModel.h"
#include "userconsole/CachedSizeDelegate.h"
#include "userconsole/RemoteNetPanel.h"
#include "widgets/AfterPaint.h"
#include "widgets/BusyWidget.h"
#include "widgets/FilterBar.h"
#include "widgets/FilteredTable.h"
#include "widgets/SignalWait.h"
#include "widgets/TableFilterProxy.h"

namespace {

using Col = BoxTableModel::Column;

// What the connect button offers; translated when shown, as the translator comes after static start-up.
QString ConnectText() {
    return QCoreApplication::translate("UserPage", "联机设备");
}
QString DisconnectText() {
    return QCoreApplication::translate("UserPage", "断开联机");
}
// Offered right after a connect, before the next list shows the box connected.
QString JustConnectedText() {
    return QCoreApplication::translate("UserPage", "断开链接");
}

QPixmap StateIcon(const char* path) {
    return QPixmap(QString::fromLatin1(path)).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

UserPage::UserPage(QString strUsrName, ServerClient* client, BoxLink* link, int accessFlags, QWidget* parent)
    : QWidget(parent),
      m_ui(new Ui::UserPage),
      m_client(client),
      m_link(link),
      m_accessFlags(accessFlags),
      m_menu(this) {
    m_ui->setupUi(this);
    QTableView* table = m_ui->deviceTableWidget;
    m_model = new BoxTableModel(this);
    m_table = new FilteredTable(table, m_ui->filterBar, m_model,
                                {Col::ColSN, Col::ColName, Col::ColIP, Col::ColComment}, Col::ColSN);
    table->setItemDelegate(new CachedSizeDelegate(table));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &UserPage::UpdateConnectButton);
    SetUpFavourites(ServerProtocol::ServerBase(client->State().loginData.strServer), strUsrName);

    UserPortraitLabel* portrait = m_ui->portraitLabel;
    portrait->SetText(strUsrName);
    portrait->SetPortrait(
        QPixmap(QStringLiteral(":/pics/img/usr.png")).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    portrait->SetArrow(QPixmap(QStringLiteral(":/pics/img/downtriangle.png"))
                           .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    connect(portrait, &UserPortraitLabel::OnClicked, this, &UserPage::ShowMenu);

    ApplyAccessFlags(accessFlags);
    KeepConnectButtonWidth();

    QAction* passwd = m_menu.addAction(tr("修改密码"));
    QAction* report = m_menu.addAction(tr("导出诊断信息"));
    QAction* exit = m_menu.addAction(tr("退出"));
    connect(report, &QAction::triggered, this, &UserPage::ExportReport);
    // As wide as the longest item needs; never narrower than the Chinese items were drawn.
    m_menu.setMinimumWidth(120);
    connect(passwd, &QAction::triggered, this, &UserPage::ChangePasswd);
    connect(exit, &QAction::triggered, this, &UserPage::Exit);

    m_onlineIcon = StateIcon(":/pics/img/online.png");
    m_offlineIcon = StateIcon(":/pics/img/offline.png");
    m_occupiedIcon = StateIcon(":/pics/img/using.png");
    m_connectedIcon = StateIcon(":/pics/img/connected.png");
    m_model->SetStateIcons(QIcon(m_offlineIcon), QIcon(m_onlineIcon), QIcon(m_occupiedIcon), QIcon(m_connectedIcon));

    m_netPanel = new RemoteNetPanel(m_ui->mainFrame);
    m_ui->verticalLayout_2->insertWidget(m_ui->verticalLayout_2->indexOf(m_ui->tunnelStatusLabel) + 1, m_netPanel);
    connect(m_link->Watch(), &TunnelWatch::NetsChanged, this, [this] { m_netPanel->SetNets(m_link->Watch()->Nets()); });
    connect(m_netPanel, &RemoteNetPanel::ClashWarning, this, [this](const QString& text) {
        // Not inside the tunnel's read (the box waits in its own event loop), and once "隧道已建立" is on screen.
        AfterPaint(m_ui->tunnelStatusLabel, [this, text] { PageModal::Message(this, text, tr("网络冲突"), false); });
    });
    connect(m_link->Watch(), &TunnelWatch::StatusChanged, this, &UserPage::UpdateTunnelStatus);
    connect(m_link, &BoxLink::TunnelErrorSignal, this, &UserPage::TunnelError);
    // Made here and not in StartListening, so a release is still noted while the page does not
    // listen. m_releasedSN must be set before the button is updated, as OfferFor reads it.
    connect(m_link, &BoxLink::DisconnectSignal, this, [this](bool ok, const QString& sn) {
        if (!ok) return;
        m_releasedSN = sn;
        UpdateConnectButton();
    });
    UpdateTunnelStatus();

    StartListening();
    auto* lost = new LostSignIn(this, m_client, {tr("用户掉线了，是否重连"), tr("登录错误")});
    connect(lost, &LostSignIn::Lost, this, &UserPage::StopListening);
    connect(lost, &LostSignIn::Resumed, this, &UserPage::StartListening);
    connect(lost, &LostSignIn::Declined, this, &UserPage::Exit);
    // Asked after StartListening, so that the reply finds its slot connected.
    m_client->QueryBoxList();
}

// The Ui object is no QObject, so no parent deletes it; the widgets it points to belong to the
// page.
UserPage::~UserPage() {
    delete m_ui;
}

// --- listening -------------------------------------------------------------------------------------------

void UserPage::StartListening() {
    // UniqueConnection keeps a repeated StartListening, as after a resumed sign-in, from
    // connecting a slot twice and handling each reply twice. The timer id guards the timer the
    // same way: 0 means none is running.
    connect(m_client, &ServerClient::QueryBoxListSignal, this, &UserPage::QueryDeviceListComplete,
            Qt::UniqueConnection);
    connect(m_client, &ServerClient::ModifyUsrPasswdSignal, this, &UserPage::ModifyUsrPasswdComplete,
            Qt::UniqueConnection);
    connect(m_link, &BoxLink::ConnectSignal, this, &UserPage::ConnectDeviceComplete, Qt::UniqueConnection);
    connect(m_link, &BoxLink::DisconnectSignal, this, &UserPage::DisconnectDeviceComplete, Qt::UniqueConnection);
    if (m_refreshTimer == 0) m_refreshTimer = startTimer(m_refreshMs, Qt::CoarseTimer);
}

// Stops the refresh and the four reply slots only; the connections made in the constructor go on.
// Setting the id to 0 lets StartListening start a new timer.
void UserPage::StopListening() {
    if (m_refreshTimer != 0) killTimer(m_refreshTimer);
    m_refreshTimer = 0;
    disconnect(m_client, &ServerClient::QueryBoxListSignal, this, &UserPage::QueryDeviceListComplete);
    disconnect(m_client, &ServerClient::ModifyUsrPasswdSignal, this, &UserPage::ModifyUsrPasswdComplete);
    disconnect(m_link, &BoxLink::ConnectSignal, this, &UserPage::ConnectDeviceComplete);
    disconnect(m_link, &BoxLink::DisconnectSignal, this, &UserPage::DisconnectDeviceComplete);
}

// While the page is not listening the value is only stored, and StartListening uses it later. A
// running timer is restarted, since Qt has no way to change the interval behind a timer id.
void UserPage::SetRefreshInterval(int ms) {
    m_refreshMs = ms;
    if (m_refreshTimer == 0) return;
    killTimer(m_refreshTimer);
    m_refreshTimer = startTimer(m_refreshMs, Qt::CoarseTimer);
}

// Ids other than the refresh timer's go to the base class. A tick is skipped while signed out or
// while a list request is still pending, so slow replies do not pile up requests.
void UserPage::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_refreshTimer) {
        QWidget::timerEvent(event);
        return;
    }
    if (m_client->IsLogin() && !m_client->IsPending(ServerProtocol::PathDeviceList)) m_client->QueryBoxList();
}

// --- buttons ---------------------------------------------------------------------------------------------

bool UserPage::Allowed(QPushButton* button) const {
    if (button == m_ui->addDevBtn) return m_accessFlags & AccessAddBox;
    if (button == m_ui->delDevBtn) return m_accessFlags & AccessRemoveBox;
    if (button == m_ui->editDevBtn) return m_accessFlags & AccessModifyBox;
    return true;
}

// The access flags have the last word, so callers may pass true after a request without checking
// them: a user without AccessAddBox keeps addDevBtn disabled.
void UserPage::SetButtonEnabled(QPushButton* button, bool enabled) {
    enabled = enabled && Allowed(button);
    button->setEnabled(enabled);
    // The style sheet draws checkable buttons pale.
    button->setCheckable(!enabled);
    // Qt evaluates style sheet rules when a widget is polished, so the changed checkable property
    // shows only after unpolishing and polishing again.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

void UserPage::ApplyAccessFlags(int accessFlags) {
    m_accessFlags = accessFlags;
    for (QPushButton* button : {m_ui->addDevBtn, m_ui->delDevBtn, m_ui->editDevBtn})
        if (!Allowed(button)) SetButtonEnabled(button, false);
}

void UserPage::KeepConnectButtonWidth() {
    // The button swaps its texts: room for the widest of them, so the buttons after it stay in place. A
    // style sheet of its own, as the page's sheet sets the size again whenever the button is repolished.
    QPushButton* button = m_ui->connectDeviceBtn;
    // Polishing first applies the style sheet's font, which the metrics below must measure.
    button->ensurePolished();
    const QFontMetrics metrics = button->fontMetrics();
    int widest = 0;
    for (const QString& text : {ConnectText(), DisconnectText(), JustConnectedText()})
        widest = qMax(widest, metrics.size(Qt::TextShowMnemonic, text).width());
    button->setStyleSheet(QStringLiteral("QPushButton { min-width: %1px; }").arg(widest));
}

void UserPage::SetConnectButton(const QString& text, bool enabled) {
    m_ui->connectDeviceBtn->setText(text);
    SetButtonEnabled(m_ui->connectDeviceBtn, enabled);
}

// Decides what the button offers for a row, in this order: a running connect, then the state cell,
// then the serial number connected here. With box A released while its cell still says connected,
// the offer is connect; with box A just connected while its cell still says online, the offer is
// to disconnect.
UserPage::Offer UserPage::OfferFor(int row) const {
    // Nothing while a connect runs: a second one would be refused.
    if (m_link->IsConnecting()) return {ConnectText(), false};
    // The state is compared as the cell's text, so this relies on the cell showing exactly what
    // StateText returns.
    const QString state = CellText(row, Col::ColState);
    if (state == BoxTableModel::StateText(BoxTableModel::StateConnected)) {
        // Released here: the state cell says connected until the next list reply.
        if (CellText(row, Col::ColSN) == m_releasedSN) return {ConnectText(), true};
        return {DisconnectText(), true};
    }
    // Right after our connect the state cell still says online until the next list reply.
    if (!m_connectedSN.isEmpty() && CellText(row, Col::ColSN) == m_connectedSN) return {JustConnectedText(), true};
    // An offline or occupied box, or a cell with any other text, keeps the connect text on a
    // disabled button.
    return {ConnectText(), state == BoxTableModel::StateText(BoxTableModel::StateOnline)};
}

// Without a selection the button keeps its last text, and ConnectDevice catches the press.
void UserPage::UpdateConnectButton() {
    const int row = CurrentRow();
    if (row < 0) return;
    const Offer offer = OfferFor(row);
    SetConnectButton(offer.text, offer.enabled);
}

// --- table -----------------------------------------------------------------------------------------------

void UserPage::SetUpFavourites(const QString& server, const QString& user) {
    QTableView* table = m_ui->deviceTableWidget;
    m_favourites = new BoxFavourites(server, user, this);
    // The model's stars and the table's pinned keys must come from the same set, so one function
    // updates both; it is called once directly to fill them before the first Changed.
    const auto show = [this] {
        m_model->SetFavourites(m_favourites->Serials());
        m_table->SetPinnedKeys(m_favourites->Serials());
    };
    show();
    connect(m_favourites, &BoxFavourites::Changed, this, show);
    // The star is the model's last column, shown first.
    table->horizontalHeader()->moveSection(Col::ColStar, 0);
    // Moving the header section changes only the visual order, so the index still carries the
    // logical column ColStar. Its row is the proxy's and goes through SourceRow before CellText
    // reads the model.
    connect(table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == Col::ColStar)
            m_favourites->Toggle(CellText(m_table->Proxy()->SourceRow(index.row()), Col::ColSN));
    });
    auto* key = new QShortcut(QKeySequence(BoxTableModel::kStarKey), table);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] {
        const int row = CurrentRow();
        if (row >= 0) m_favourites->Toggle(CellText(row, Col::ColSN));
    });
    QCheckBox* only = m_ui->filterBar->AddToggle(tr("只看收藏"), QStringLiteral("favouritesOnly"));
    connect(only, &QCheckBox::toggled, m_table, &FilteredTable::SetPinnedOnly);
    connect(only, &QCheckBox::toggled, m_favourites, &BoxFavourites::SetOnlyStarred);
    // Set after both connections, because toggled fires only on a change: a stored true reaches
    // the table this way, while a stored false emits nothing.
    only->setChecked(m_favourites->OnlyStarred());
}

// The result is a row of m_model, not of the sorted and filtered view, since callers pass it to
// CellText; it is below 0 without a selection.
int UserPage::CurrentRow() const {
    return m_table->CurrentRow();
}

// A row outside the model gives an invalid index and so an empty string.
QString UserPage::CellText(int row, int column) const {
    return m_model->index(row, column).data().toString();
}

QString UserPage::SelectedVpnIp() const {
    const int row = CurrentRow();
    return row < 0 ? QString() : CellText(row, Col::ColIP);
}

void UserPage::QueryDeviceListComplete(bool bSuc, QVector<stBoxData> data, QString strErrMsg) {
    if (!bSuc) {
        // Refreshes go on while the box is up: one box says it, however many ticks fail meanwhile.
        if (m_listErrorOpen) {
            CloseBusyWidget();
            return;
        }
        m_listErrorOpen = true;
        // False means the page was destroyed while the message was open, so not even
        // m_listErrorOpen may be reset.
        if (!ShowResult(false, strErrMsg)) return;
        m_listErrorOpen = false;
        CloseBusyWidget();
        return;
    }
    const FilteredTable::Kept kept = m_table->Keep();
    m_model->SetBoxes(data);
    m_table->Restore(kept);
    // A list asked for before the release may still say connected; one that does not has caught up.
    if (!m_releasedSN.isEmpty() && std::none_of(data.begin(), data.end(), [this](const stBoxData& box) {
            // A box that is missing from the list also counts as caught up, so the mark does not
            // outlive a deleted box.
            return box.strSN == m_releasedSN && box.nState == BoxTableModel::StateConnected;
        }))
        m_releasedSN.clear();
    UpdateConnectButton();
    CloseBusyWidget();
}

void UserPage::QueryDeviceList() {
    // The indicator is closed by QueryDeviceListComplete on success and on failure; its lifetime
    // covers a reply that does not come.
    ShowBusyWidget(tr("拉取设备列表中,请稍后"), kBusyLifetimeMs);
    m_client->QueryBoxList();
}

// --- connect and disconnect ------------------------------------------------------------------------------

void UserPage::ConnectDevice() {
    // One button connects and disconnects, so the method first settles which of the two was meant
    // and then does it for the selected row. A connect only starts here and ends in
    // ConnectDeviceComplete, while a disconnect is waited for below.
    const int row = CurrentRow();
    if (row < 0) {
        ShowResult(false, tr("没有选择任何设备"));
        return;
    }
    stBoxData record;
    record.strSN = CellText(row, Col::ColSN);
    if (m_link->IsConnecting()) {
        m_link->Connect(record);  // refused: the link says why
        return;
    }
    // The row decides, as it is now: the button may still show what an earlier row offered.
    const Offer offer = OfferFor(row);
    const bool pressedConnect = m_ui->connectDeviceBtn->text() == ConnectText();
    // Only connect or not matters, so both disconnect texts count as the same offer. If a button
    // saying disconnect was pressed and the row now offers connect, nothing is released and the
    // user is told; in the opposite case the button is just corrected.
    if (pressedConnect != (offer.text == ConnectText())) {
        UpdateConnectButton();
        if (!pressedConnect) ShowResult(false, tr("选中的设备不是本机联机的设备"));
        return;
    }
    if (!offer.enabled) return;
    if (offer.text == ConnectText()) {
        ShowBusyWidget(tr("设备联机中"), kBusyLifetimeMs);
        m_link->Connect(record);  // the link puts in the default box password
        // While the link is connecting, OfferFor returns a disabled connect, which blocks a second
        // press.
        UpdateConnectButton();
        return;
    }

    record.strPasswd = Platform::DefaultBoxPassword();
    ShowBusyWidget(tr("设备联机断开中"), kBusyLifetimeMs);
    // Starts as a failure with empty text, so a wait that runs out without a signal ends in the
    // general message at the end.
    std::tuple<bool, QString, QString> result(false, QString(), QString());
    // The request is passed as a callback, so that listening can start before it is sent and a
    // quick answer is not lost.
    const WaitResult waited = WaitForSignal(
        this, m_link, &BoxLink::DisconnectSignal, kDisconnectWaitMs, [&] { m_link->Disconnect(record); }, &result);
    // The page no longer exists here, so not even CloseBusyWidget may be called.
    if (waited == WaitResult::OwnerDestroyed) return;
    CloseBusyWidget();
    const auto& [ok, sn, text] = result;
    if (ok) {
        if (sn == record.strSN) {
            if (sn == m_connectedSN) m_connectedSN.clear();
            SetConnectButton(ConnectText(), true);
            m_client->QueryBoxList();
        }
        return;
    }
    PageModal::Message(this, text.isEmpty() ? tr("断开联机失败") : text, tr("断开联机"), false);
}

// A failure clears m_connectedSN only if it concerns that box and no connect is running, since a
// refused second attempt can report failure while the first goes on.
void UserPage::ConnectDeviceComplete(bool bSuc, stBoxData data, QString strErrMsg) {
    CloseBusyWidget();
    if (bSuc) {
        m_connectedSN = data.strSN;
        // A box connected again is no longer released; a leftover mark would make OfferFor offer
        // connect for it.
        if (data.strSN == m_releasedSN) m_releasedSN.clear();
        m_netPanel->SetBox(data.strSN, QStringLiteral("%1:%2").arg(data.strServerIP).arg(data.nServerPort));
    } else if (data.strSN == m_connectedSN && !m_link->IsConnecting())
        m_connectedSN.clear();
    UpdateConnectButton();
    if (!ShowResult(bSuc, strErrMsg)) return;
    if (bSuc) m_client->QueryBoxList();
}

void UserPage::DisconnectDeviceComplete(bool bSuc, QString strSN, QString) {
    // Also a disconnect from elsewhere (the tray): the row no longer offers to disconnect.
    if (!bSuc || strSN.isEmpty() || strSN != m_connectedSN) return;
    m_connectedSN.clear();
    UpdateConnectButton();
}

// --- the tunnel ------------------------------------------------------------------------------------------

void UserPage::UpdateTunnelStatus() {
    TunnelWatch* watch = m_link->Watch();
    m_ui->tunnelStatusLabel->setText(watch->StatusText());
    // The time comes from the watch along with the status, as the panel subtracts connectedAtMs
    // from it.
    m_netPanel->SetStatus(watch->Current(), watch->Now());
}

void UserPage::TunnelError(stBoxData data, QString strErrMsg) {
    // The name is taken from the record, then from the row with the same serial number, and
    // failing both the serial number stands in.
    QString name = data.strName;
    for (int row = 0; row < m_model->rowCount() && name.isEmpty(); ++row)
        if (CellText(row, Col::ColSN) == data.strSN) name = CellText(row, Col::ColName);
    if (name.isEmpty()) name = data.strSN;
    if (data.strSN == m_connectedSN) m_connectedSN.clear();
    // The box is being released: connect is what its row offers, whatever the last list said.
    const int row = CurrentRow();
    if (row >= 0 && CellText(row, Col::ColSN) == data.strSN) SetConnectButton(ConnectText(), true);
    const QString text = tr("设备“%1”的隧道出错：%2").arg(name, strErrMsg);
    if (PageModal::Message(this, text, tr("隧道错误"), false) == Answer::PageGone) return;
    m_client->QueryBoxList();
}

// --- add, edit, delete -----------------------------------------------------------------------------------

void UserPage::AddDevice() {
    auto* dialog = new BoxAddDlg(this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    stBoxData record;
    dialog->GetDeviceInfo(record.strName, record.strSN, record.strComment);

    ShowBusyWidget(tr("设备添加中，请稍等"), kBusyLifetimeMs);
    // Keeps a second add from starting while this one waits, since the wait lets events through.
    SetButtonEnabled(m_ui->addDevBtn, false);
    std::tuple<bool, QString> result(false, QString());
    const WaitResult waited = WaitForSignal(
        this, m_client, &ServerClient::AddDeviceSignal, kWaitMs, [&] { m_client->AddDevice(record); }, &result);
    if (waited == WaitResult::OwnerDestroyed) return;
    SetButtonEnabled(m_ui->addDevBtn, true);
    CloseBusyWidget();
    if (std::get<0>(result))
        m_client->QueryBoxList();
    else
        PageModal::Message(this, std::get<1>(result), tr("添加设备提示"), false);
}

void UserPage::DelDevice() {
    const int row = CurrentRow();
    if (row < 0) {
        ShowResult(false, tr("请选中要删除的设备"));
        return;
    }
    // The box the user confirms: refreshes while the dialog is open may move the rows.
    stBoxData record;
    record.strSN = CellText(row, Col::ColSN);
    auto* dialog = new BoxDeleteDlg(CellText(row, Col::ColName), this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;

    ShowBusyWidget(tr("删除设备中，请稍等"), kBusyLifetimeMs);
    SetButtonEnabled(m_ui->delDevBtn, false);
    std::tuple<bool, QString> result(false, QString());
    const WaitResult waited = WaitForSignal(
        this, m_client, &ServerClient::RemoveDeviceSignal, kWaitMs, [&] { m_client->RemoveDevice(record); }, &result);
    if (waited == WaitResult::OwnerDestroyed) return;
    CloseBusyWidget();
    SetButtonEnabled(m_ui->delDevBtn, true);
    if (std::get<0>(result)) m_client->QueryBoxList();
}

void UserPage::EditDevice() {
    const int row = CurrentRow();
    if (row < 0) {
        ShowResult(false, tr("请选中要编辑的设备"));
        return;
    }
    stBoxData record;
    record.strSN = CellText(row, Col::ColSN);
    record.strName = CellText(row, Col::ColName);

    // The table lacks the server address: fetch the current list (which refreshes the table too).
    SetButtonEnabled(m_ui->editDevBtn, false);
    ShowBusyWidget(tr("正在获取设备信息"), kBusyLifetimeMs);
    std::tuple<bool, QVector<stBoxData>, QString> list(false, {}, QString());
    // The reply also reaches QueryDeviceListComplete, so the table may change and the row number
    // above must not be used after this; the serial number in the record identifies the box from
    // here on.
    WaitResult waited = WaitForSignal(
        this, m_client, &ServerClient::QueryBoxListSignal, kWaitMs, [&] { m_client->QueryBoxList(); }, &list);
    if (waited == WaitResult::OwnerDestroyed) return;
    CloseBusyWidget();

    const QVector<stBoxData>& boxes = std::get<1>(list);
    const auto found =
        std::find_if(boxes.begin(), boxes.end(), [&](const stBoxData& box) { return box.strSN == record.strSN; });
    // A timeout leaves the list empty, so it ends here just like a box deleted meanwhile.
    if (found == boxes.end()) {
        SetButtonEnabled(m_ui->editDevBtn, true);
        return;
    }
    record.strComment = found->strComment;
    record.strServerIP = found->strServerIP;

    // The edit button stays disabled through the dialog and the save, so each way out with the
    // page alive has to enable it again.
    auto* dialog = new BoxEditDlg(record, this);
    const Answer answer = PageModal::Exec(this, dialog);
    if (answer == Answer::PageGone) return;
    if (answer != Answer::Accepted) {
        SetButtonEnabled(m_ui->editDevBtn, true);
        return;
    }
    stBoxData edited;
    dialog->GetDeviceInfo(edited);
    // Only these three fields are copied from the dialog, so the serial number in the request
    // stays the one that was selected.
    record.strName = edited.strName;
    record.strComment = edited.strComment;
    record.strServerIP = edited.strServerIP;

    ShowBusyWidget(tr("保存中，请稍后"), kBusyLifetimeMs);
    std::tuple<bool, QString> result(false, QString());
    waited = WaitForSignal(
        this, m_client, &ServerClient::ModifyDeviceSignal, kWaitMs, [&] { m_client->ModifyDevice(record); }, &result);
    if (waited == WaitResult::OwnerDestroyed) return;
    SetButtonEnabled(m_ui->editDevBtn, true);
    CloseBusyWidget();
    if (std::get<0>(result)) m_client->QueryBoxList();
}

// --- password, menu, exit --------------------------------------------------------------------------------

void UserPage::ChangePasswd() {
    const QString name = m_ui->portraitLabel->Text();
    auto* dialog = new PasswdModifyDlg(name, this);
    if (PageModal::Exec(this, dialog) != Answer::Accepted) return;
    stUsrInfoData record;
    record.strUsrName = name;
    record.nUsrType = 1;
    record.nAccessFlags = 0;
    QString newPasswd;
    dialog->GetPasswords(record.strUsrPasswd, newPasswd);

    ShowBusyWidget(tr("保存密码中，请稍后"), kBusyLifetimeMs);
    std::tuple<bool, QString> result(false, QString());
    const WaitResult waited = WaitForSignal(
        this, m_client, &ServerClient::ModifyUsrPasswdSignal, kWaitMs,
        [&] { m_client->ModifyUsrPasswd(record, newPasswd); }, &result);
    if (waited == WaitResult::OwnerDestroyed) return;
    // A failure was shown by ModifyUsrPasswdComplete.
    if (!std::get<0>(result)) return;
    if (PageModal::Message(this, tr("密码修改了，请重新登录"), tr("重新登录提示"), false) == Answer::PageGone) return;
    // Stops the refresh first, so no reply slot runs on a page that is being left.
    StopListening();
    emit ExitPage(this);
}

void UserPage::ModifyUsrPasswdComplete(bool bSuc, QString strErrMsg) {
    CloseBusyWidget();
    ShowResult(bSuc, strErrMsg);
}

void UserPage::ShowMenu() {
    const QRect label = m_ui->portraitLabel->geometry();
    // Lines the menu's right edge up with the label's: with right() at 300 and a menu 120 wide it
    // opens at x = 180, 4 pixels below the label.
    const QPoint at(label.right() - m_menu.sizeHint().width(), label.bottom() + 4);
    m_menu.popup(m_ui->mainFrame->mapToGlobal(at));
}

QString UserPage::MakeReport() const {
    const stSignInState& state = m_client->State();
    Diagnostics::ReportInput input;
    input.program = QStringLiteral("TarvoClient");
    input.vpnDir = state.loginData.strVpnDir;
    input.session << QStringLiteral("server: ") + state.loginData.strServer
                  << QStringLiteral("user: ") + state.loginData.strUsrName
                  << QStringLiteral("signed in: ") +
                         (m_client->IsLogin() ? QStringLiteral("yes") : QStringLiteral("no"))
                  << QStringLiteral("box: ") + m_link->Box().strSN;
    input.tunnelHistory = m_link->Watch()->History();
    input.tunnelOutput = m_link->Watch()->OutputTail();
    // The passwords and the token are passed as secrets, apart from the session lines; none of
    // them belongs in a line above.
    input.secrets << state.loginData.strUsrPasswd << state.strToken << m_link->Box().strPasswd;
    return Diagnostics::BuildReport(input);
}

void UserPage::ExportReport() {
    const QString suggested =
        QDir::home().filePath(QStringLiteral("TarvoClient-%1.txt")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = QFileDialog::getSaveFileName(this, tr("导出诊断信息"), suggested, tr("文本文件 (*.txt)"));
    if (path.isEmpty()) return;
    QString error;
    if (!Diagnostics::WriteReport(path, MakeReport(), &error))
        PageModal::Message(this, tr("诊断信息无法保存：%1").arg(error), tr("导出诊断信息"), false);
}

// The receiver gets the page itself, so the listening has to end before the signal, and nothing of
// the page is used after it.
void UserPage::Exit() {
    StopListening();
    emit ExitPage(this);
}

// --- boxes and the busy indicator ------------------------------------------------------------------------

bool UserPage::ShowResult(bool bSuc, const QString& text) {
    // The return value tells whether the page still exists, not whether the operation worked: a
    // failure that was shown returns true as well.
    if (bSuc) return true;
    return PageModal::Message(this, text, tr("错误提示"), false) != Answer::PageGone;
}

void UserPage::ShowBusyWidget(const QString& text, int lifetime) {
    if (!m_busy) m_busy = new BusyWidget(this, QString(), 20);
    m_busy->SetText(text);
    // The show delay is left alone: 500 ms on a new overlay, already run out on one that closed itself.
    if (lifetime != -1) m_busy->SetLifetime(lifetime);
    m_busy->show();
}

BusyWidget* UserPage::BusyIndicator() const {
    return m_busy;
}

void UserPage::CloseBusyWidget() {
    if (!m_busy) return;
    m_busy->close();
    // deleteLater leaves the object alive until the event loop runs again, so this may be called
    // from its own events; m_busy is reset at once so that the next ShowBusyWidget makes a new
    // one.
    m_busy->deleteLater();
    m_busy = nullptr;
}
