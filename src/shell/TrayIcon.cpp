/*
 * Keeps the tray picture, tooltip and menu in step with the sign-in and the tunnel. Signals from
 * the client, the link and its watch, plus a one-second timer, all lead to Refresh, which reads
 * the current facts afresh and passes them to TrayState. What comes back is drawn here or shown as
 * a message. Menu clicks go the other way, to the window, the link or the QuitRequested signal.
 */
#include "shell/TrayIcon.h"

#include <QAction>
#include <QIcon>
#include <QWidget>

#include "platform/AppSettings.h"
#include "boxlink/BoxLink.h"
#include "server/ServerClient.h"
#include "tunnel/TunnelWatch.h"

namespace {
// The tooltip's time connected and bytes are read again this often.
constexpr int kTooltipMs = 1000;
}  // namespace

TrayIcon* TrayIcon::CreateIfAvailable(QWidget* window, ServerClient* client, BoxLink* link) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    return new TrayIcon(window, client, link);
}

TrayIcon::TrayIcon(QWidget* window, ServerClient* client, BoxLink* link)
    : QObject(window), m_window(window), m_client(client), m_link(link), m_icon(this) {
    QAction* show = m_menu.addAction(tr("显示窗口"));
    m_disconnect = m_menu.addAction(tr("断开联机"));
    QAction* quit = m_menu.addAction(tr("退出"));
    connect(show, &QAction::triggered, this, &TrayIcon::ShowWindow);
    connect(m_disconnect, &QAction::triggered, this, &TrayIcon::Disconnect);
    connect(quit, &QAction::triggered, this, &TrayIcon::QuitRequested);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) ShowWindow();
    });

    connect(link->Watch(), &TunnelWatch::StatusChanged, this, &TrayIcon::Refresh);
    connect(link, &BoxLink::ConnectSignal, this, &TrayIcon::Refresh);
    connect(link, &BoxLink::DisconnectSignal, this, &TrayIcon::Refresh);
    connect(link, &BoxLink::TunnelErrorSignal, this, &TrayIcon::Refresh);
    connect(client, &ServerClient::LoginSignal, this, &TrayIcon::Refresh);
    connect(client, &ServerClient::SignOutStartSignal, this, &TrayIcon::Refresh);
    connect(client, &ServerClient::SignedOutSignal, this, &TrayIcon::Refresh);
    // The notice must come from SignInLost, because Update speaks up on tunnel phase changes
    // alone. Refresh then redraws from the client's present sign-in state.
    connect(client, &ServerClient::DropLineSignal, this, [this] {
        Show(m_state.SignInLost());
        Refresh();
    });
    m_tick.setTimerType(Qt::CoarseTimer);
    connect(&m_tick, &QTimer::timeout, this, &TrayIcon::Refresh);
    m_tick.start(kTooltipMs);

    // Refresh sets a picture when the look differs from m_shownLook, which starts as SignedOut.
    // Without this line a signed-out start would show no picture.
    m_icon.setIcon(QIcon(TrayState::IconPath(m_shownLook)));
    Refresh();
    m_icon.show();
}

void TrayIcon::Refresh() {
    // Both are QPointers and turn null when their object is destroyed, while the timer may still
    // tick.
    if (!m_client || !m_link) return;
    const TunnelWatch* watch = m_link->Watch();
    const stBoxData& box = m_link->Box();
    // Name "Office" with strSN "A1" gives "Office (A1)"; without a name it is "A1" alone.
    const QString name =
        box.strName.isEmpty() ? box.strSN : box.strName + QStringLiteral(" (") + box.strSN + QLatin1Char(')');
    Show(m_state.Update(m_client->IsLogin(), name, watch->Current(), watch->TimeoutSeconds()));
    if (m_state.Current() != m_shownLook) {
        m_shownLook = m_state.Current();
        m_icon.setIcon(QIcon(TrayState::IconPath(m_shownLook)));
    }
    // Enabled while a tunnel is up or on its way; the other looks leave nothing to disconnect.
    m_disconnect->setEnabled(m_shownLook == TrayState::Look::Up || m_shownLook == TrayState::Look::Connecting);
    m_icon.setToolTip(m_state.ToolTip(watch->Now()));
}

void TrayIcon::Show(const TrayState::Notice& notice) {
    if (notice.IsEmpty() || !QSystemTrayIcon::supportsMessages()) return;
    m_icon.showMessage(notice.title, notice.text,
                       notice.warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

void TrayIcon::ShowWindow() {
    if (!m_window) return;
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void TrayIcon::Disconnect() {
    // The state may have changed since the menu was drawn, so the sign-in and the box are checked
    // again here.
    if (!m_client || !m_link || !m_client->IsLogin() || m_link->Box().strSN.isEmpty()) return;
    stBoxData record;
    record.strSN = m_link->Box().strSN;
    record.strPasswd = Platform::DefaultBoxPassword();  // as the user page releases it
    m_link->Disconnect(record);
}
