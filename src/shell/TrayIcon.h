#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "shell/TrayState.h"

class QAction;
class QWidget;
class BoxLink;
class ServerClient;

// The tray icon, made only where the desktop has a tray: its picture and tooltip tell the sign-in and the
// tunnel (TrayState decides), its menu shows the window, disconnects the box and quits, and it says when the
// tunnel comes up, drops or reconnects, and when the sign-in is lost.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Null when there is no tray.
    static TrayIcon* CreateIfAvailable(QWidget* window, ServerClient* client, BoxLink* link);

    TrayIcon(QWidget* window, ServerClient* client, BoxLink* link);

    const TrayState& State() const { return m_state; }

signals:
    void QuitRequested();

private:
    void Refresh();
    void Show(const TrayState::Notice& notice);
    void ShowWindow();
    void Disconnect();

    QPointer<QWidget> m_window;
    QPointer<ServerClient> m_client;
    QPointer<BoxLink> m_link;
    TrayState m_state;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QAction* m_disconnect = nullptr;
    TrayState::Look m_shownLook = TrayState::Look::SignedOut;
    QTimer m_tick;
};
