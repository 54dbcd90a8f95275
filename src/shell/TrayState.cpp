/*
 * Derives the tray's look, notices and tooltip from the sign-in flag and the tunnel status. Update
 * stores the latest facts, picks the look through LookOf and compares the new phase with the
 * stored one to decide whether to speak. ToolTip later reads those stored facts, so it describes
 * the state as of the last Update or SignInLost.
 */
#include "shell/TrayState.h"

#include "tunnel/TunnelText.h"

namespace {
const QString kProgram = QStringLiteral("TarvoClient");
}

// The phase outranks the sign-in: a connected tunnel gives Up even when signedIn is false. The
// flag decides just for Failed and Stopped.
TrayState::Look TrayState::LookOf(bool signedIn, Tunnel::Phase phase) {
    switch (phase) {
        case Tunnel::Phase::Starting:
        case Tunnel::Phase::Connecting:
        case Tunnel::Phase::Reconnecting:
            return Look::Connecting;
        case Tunnel::Phase::Connected:
            return Look::Up;
        case Tunnel::Phase::Failed:
            // A failure outlives its sign-in no longer than the sign-in itself.
            return signedIn ? Look::Error : Look::SignedOut;
        case Tunnel::Phase::Stopped:
            break;
    }
    return signedIn ? Look::SignedIn : Look::SignedOut;
}

QString TrayState::IconPath(Look look) {
    switch (look) {
        case Look::SignedOut:
            return QStringLiteral(":/pics/img/tray_signedout.png");
        case Look::SignedIn:
            return QStringLiteral(":/pics/img/tray_signedin.png");
        case Look::Connecting:
            return QStringLiteral(":/pics/img/tray_connecting.png");
        case Look::Up:
            return QStringLiteral(":/pics/img/tray_up.png");
        case Look::Error:
            return QStringLiteral(":/pics/img/tray_error.png");
    }
    return QString();
}

TrayState::Notice TrayState::Update(bool signedIn, const QString& box, const Tunnel::Status& status,
                                    int timeoutSeconds) {
    // Read before m_status is overwritten below, otherwise no change would ever be seen.
    const Tunnel::Phase was = m_status.phase;
    const Tunnel::Phase now = status.phase;
    m_signedIn = signedIn;
    // An empty name keeps the previous one, so a notice about a drop can still name its box.
    if (!box.isEmpty()) m_box = box;
    m_status = status;
    m_timeoutSeconds = timeoutSeconds;
    m_look = LookOf(signedIn, now);
    // Repeated calls in one phase stay silent, which lets the caller poll every second without
    // repeating a message.
    if (now == was) return {};
    const QString title = m_box.isEmpty() ? kProgram : m_box;
    switch (now) {
        case Tunnel::Phase::Connected:
            // Reconnecting to Connected reads as a reconnection; Connecting to Connected reads as
            // a new tunnel.
            return {title, was == Tunnel::Phase::Reconnecting ? tr("隧道已重新连接") : tr("隧道已建立"), false};
        case Tunnel::Phase::Reconnecting:
            return {title, tr("隧道连接中断，正在重连"), true};
        case Tunnel::Phase::Failed:
            return {title, Tunnel::FailureReason(status, timeoutSeconds), true};
        default:
            return {};
    }
}

TrayState::Notice TrayState::SignInLost() {
    m_signedIn = false;
    // The stored phase is left alone, so a tunnel that is still connected keeps the look Up.
    m_look = LookOf(false, m_status.phase);
    return {kProgram, tr("登录已失效，请重新登录"), true};
}

QString TrayState::ToolTip(int64_t nowMs) const {
    QString tip = kProgram;
    switch (m_look) {
        case Look::SignedOut:
            return tip + QLatin1Char('\n') + tr("未登录");
        case Look::SignedIn:
            return tip + QLatin1Char('\n') + tr("已登录");
        default:
            break;
    }
    // Reached for Connecting, Up and Error, which add the box, when known, and the tunnel's status
    // line.
    if (!m_box.isEmpty()) tip += QLatin1Char('\n') + m_box;
    return tip + QLatin1Char('\n') + Tunnel::StatusLine(m_status, nowMs, m_timeoutSeconds);
}
