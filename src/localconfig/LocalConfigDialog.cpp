// The dialog's frame: the form and its wiring, the status line, the busy cover, keys and closing.

#include "localconfig/LocalConfigDialog.h"

#include <QKeyEvent>
#include <QPainter>
#include <memory>

#include "localconfig/AdapterChoice.h"
#include "boxrpc/BoxJobQueue.h"
#include "boxrpc/DisconnJob.h"
#include "confpages/FourGPage.h"
#include "confpages/HotspotPage.h"
#include "confpages/NetworkPage.h"
#include "localconfig/PasswdInputDialog.h"
#include "discovery/ScanThread.h"
#include "confpages/ServerAddressPage.h"
#include "confpages/SystemInfoPage.h"
#include "confpages/WifiClientPage.h"
#include "confpages/WifiPage.h"
#include "ui_LocalConfigDialog.h"

namespace {
// The dot is painted large and scaled down smoothly, from 50 to 12 pixels a side, which gives the
// small circle softer edges than painting it at its final size.
const int kPixmapDrawSize = 50;
const int kPixmapSize = 12;
}  // namespace

LocalConfigDialog::LocalConfigDialog(QString strIP, QWidget* parent)
    : FramelessDialog(parent), m_ui(new Ui::LocalConfigDialog), m_dispatcher(new BoxJobQueue), m_busy(this, 20000) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    // Results may carry what the box answered.
    m_ui->msgLabel->setTextFormat(Qt::PlainText);
    setFocus();

    InitLocalAdapters();
    QList<AdapterFacts> facts;
    for (const QNetworkInterface& iface : m_adapters) facts << FactsOf(iface);
    // The facts are gathered in the order of m_adapters, so the index returned for them also fits
    // the combo box.
    m_ui->adapterCombo->setCurrentIndex(PreferredScanAdapter(facts));

    // These pointers are shortcuts to widgets that the form created; the dialog must not delete
    // them itself.
    m_sysPage = m_ui->sysTab;
    m_netPage = m_ui->netConfTab;
    m_wifiPage = m_netPage->Wifi();
    m_wifiConfPage = m_wifiPage->Client();
    m_hotspotPage = m_wifiPage->Hotspot();
    m_4GPage = m_netPage->FourG();
    m_vpnPage = m_ui->vpnWidget;
    for (int i = 0; i < m_ui->deviceConfTabWidget->count(); ++i) {
        // Tabs that are not a ConfigPage give a null cast and are passed over; they get no host
        // and do not enter m_pages.
        if (auto* page = qobject_cast<ConfigPage*>(m_ui->deviceConfTabWidget->widget(i))) {
            page->SetHost(this);
            m_pages << page;
        }
    }

    QPixmap green(kPixmapDrawSize, kPixmapDrawSize);
    QPixmap gray(kPixmapDrawSize, kPixmapDrawSize);
    DrawConnectStatePixmap(green, Qt::green);
    DrawConnectStatePixmap(gray, Qt::gray);
    m_connectedPixmap = green.scaled(kPixmapSize, kPixmapSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_disconnectedPixmap = gray.scaled(kPixmapSize, kPixmapSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    SetConnectPixmap(false);

    // The types are registered before the dispatcher starts, because Qt can pass an argument
    // through a queued connection only if its type is known by then.
    RegisterDeviceMetaTypes();
    qRegisterMetaType<QVector<stDeviceInfo>>("QVector<stDeviceInfo>");

    m_dispatcher->Start();

    connect(m_ui->closeBtn, &QPushButton::clicked, this, &LocalConfigDialog::ExitRpc);
    connect(m_ui->refreshButton, &QPushButton::clicked, this, &LocalConfigDialog::ScanDevice);
    connect(m_ui->connectButton, &QPushButton::clicked, this, &LocalConfigDialog::ConnectDevice);
    // The page of the new tab is read first, then the timers follow the tab.
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &LocalConfigDialog::InitDeviceConf);
    // Slots on one signal run in the order they were connected, so moving these lines changes what
    // happens on a tab change.
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &LocalConfigDialog::SetSpaceInfoTimer);
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &LocalConfigDialog::SetHotspotInfoTimer);
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &LocalConfigDialog::SetWifiInfoTimer);
    connect(m_ui->deviceConfTabWidget, &QTabWidget::currentChanged, this, &LocalConfigDialog::Set4GInfoTimer);
    connect(m_netPage, &NetworkPage::AdapterChanged, this, &LocalConfigDialog::GetAdapterInfo);
    // The adapter's type picks the connection area's page, and with it the refresh that fits.
    connect(m_netPage, &NetworkPage::ConnectPageShown, this, &LocalConfigDialog::Set4GInfoTimer);
    connect(m_netPage, &NetworkPage::ConnectPageShown, this, &LocalConfigDialog::SetHotspotInfoTimer);
    connect(m_netPage, &NetworkPage::ConnectPageShown, this, &LocalConfigDialog::SetWifiInfoTimer);
    connect(m_wifiPage, &WifiPage::ModeShown, this, &LocalConfigDialog::SetHotspotInfoTimer);
    connect(m_wifiPage, &WifiPage::ModeShown, this, &LocalConfigDialog::SetWifiInfoTimer);
    connect(m_netPage, &NetworkPage::SaveRequested, this, &LocalConfigDialog::SaveConf);
    connect(m_wifiConfPage, &WifiClientPage::SearchRequested, this, &LocalConfigDialog::GetWifiList);
    connect(m_netPage, &NetworkPage::AdapterListRequested, this, &LocalConfigDialog::GetAdapterList);
    connect(m_4GPage, &FourGPage::SwitchClicked, this, &LocalConfigDialog::Stop4GUpdate);

    // An address given by the caller switches to fixed mode: it becomes the single entry and
    // scanning is disabled. Nothing is connected yet; that still takes a click on the connect
    // button.
    if (!strIP.isEmpty()) {
        m_ui->deviceIPCombo->clear();
        m_ui->deviceIPCombo->addItem(strIP);
        m_ui->deviceIPCombo->setCurrentIndex(0);
        m_ui->refreshButton->setEnabled(false);
        m_bFixedMode = true;
    }
}

LocalConfigDialog::~LocalConfigDialog() {
    // A prompt still up belongs to a nested loop below us; it must not answer a message that is gone.
    if (m_prompt) m_prompt->reject();
    delete m_scanThread;
    // Stopping ends a message's wait for the user as a cancellation, so this never hangs.
    delete m_dispatcher;
    m_busy.Close();
    delete m_ui;
}

QString LocalConfigDialog::StatusText() const {
    return m_ui->msgLabel->text();
}

void LocalConfigDialog::SetStatus(const QString& text) {
    // Every new status text ends the protection of a save result. Code that shows one therefore
    // has to set the flag after this call, not before it.
    m_bSaveResultShown = false;
    m_ui->msgLabel->setText(text);
}

void LocalConfigDialog::SetRefreshStatus(bool bSuc) {
    // The re-read after a save must not hide the save's own result.
    if (bSuc && m_bSaveResultShown) return;
    SetStatus(bSuc ? tr("刷新成功") : tr("刷新失败"));
}

void LocalConfigDialog::ShowBusyWidget(int delay, const QString& text) {
    m_busy.Show(text, delay);
}

void LocalConfigDialog::CloseBusyWidget() {
    m_busy.Close();
}

void LocalConfigDialog::SetConnectPixmap(bool bConnected) {
    // This records what the icon shows, which can differ from m_client.IsOnline() until the next
    // update.
    m_bShowsConnected = bConnected;
    m_ui->connectPic->setPixmap(bConnected ? m_connectedPixmap : m_disconnectedPixmap);
}

void LocalConfigDialog::DrawConnectStatePixmap(QPixmap& pixmap, QColor color) {
    // A new QPixmap has undefined content, so it must be cleared first; the corners around the
    // circle stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fully transparent pen leaves the circle without an outline. The shorter side sets the
    // diameter, so a pixmap that is not square still gets a circle, at its top left.
    painter.setPen(QColor(0, 0, 0, 0));
    painter.setBrush(QBrush(color, Qt::SolidPattern));
    const int side = qMin(pixmap.width(), pixmap.height());
    painter.drawEllipse(0, 0, side, side);
}

// Ownership passes to the dispatcher here. Callers create the message with new, and must neither
// delete it nor post it twice.
void LocalConfigDialog::Post(BoxJob* msg) {
    m_dispatcher->Post(std::unique_ptr<BoxJob>(msg));
}

void LocalConfigDialog::ExitRpc() {
    // An open password prompt is dismissed first, so that its nested loop can end once control
    // returns to it.
    if (m_prompt) m_prompt->reject();
    if (m_client.IsOnline()) {
        Post(new DisconnJob(&m_client));
        for (int i = 0; i < kExitPolls && m_client.IsOnline(); ++i) {
        }
    }
    // The scan is allowed to finish before the dialog closes; this blocks until the thread has
    // ended.
    if (m_scanThread) m_scanThread->wait();
    close();
}

void LocalConfigDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // QDialog would reject itself on Escape and press the default button on Return or
            // Enter. Swallowing these keys keeps Escape from closing the dialog without the steps
            // in ExitRpc, and a stray Enter from triggering a button.
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
