#pragma once

#include <QCoreApplication>
#include <QString>

#include "tunnel/TunnelModel.h"

// What the tray icon shows and when it speaks up, from the sign-in and the tunnel's status. No widgets: the
// tray icon (TrayIcon) only draws what this decides, and tests drive it without a tray.
class TrayState {
    Q_DECLARE_TR_FUNCTIONS(TrayState)
public:
    enum class Look { SignedOut, SignedIn, Connecting, Up, Error };

    struct Notice {
        QString title;
        QString text;
        bool warning = false;
        bool IsEmpty() const { return text.isEmpty(); }
    };

    static Look LookOf(bool signedIn, Tunnel::Phase phase);
    // The resource path of the picture drawn for a look.
    static QString IconPath(Look look);

    // Takes the current facts; returns what the change from the last facts should tell the user (empty when
    // nothing). `box` names the box whose tunnel it is.
    Notice Update(bool signedIn, const QString& box, const Tunnel::Status& status, int timeoutSeconds);
    // The server no longer knows the sign-in.
    Notice SignInLost();

    Look Current() const { return m_look; }
    // The program, the box, the time connected and the bytes; nowMs on the status's clock.
    QString ToolTip(int64_t nowMs) const;

private:
    Look m_look = Look::SignedOut;
    bool m_signedIn = false;
    QString m_box;
    Tunnel::Status m_status;
    int m_timeoutSeconds = 30;
};
