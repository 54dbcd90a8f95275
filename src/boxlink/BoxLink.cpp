#include "boxlink/BoxLink.h"

#include "platform/AppSettings.h"
#include "platform/NativeText.h"
#include "platform/RuntimeDir.h"
#include "platform/native/NativeFile.h"
#include "server/ServerClient.h"
#include "tunnel/Tunnel.h"

BoxLink::BoxLink(ServerClient* client, QObject* parent) : QObject(parent), m_client(client) {
    RegisterServerMetaTypes();
    connect(m_client, &ServerClient::SignInStartSignal, this, &BoxLink::SignInStarted);
    connect(m_client, &ServerClient::SignedInSignal, this, &BoxLink::SignedIn);
    connect(m_client, &ServerClient::SignOutStartSignal, this, &BoxLink::SignOutStarted);
    connect(m_client, &ServerClient::SignedOutSignal, this, &BoxLink::StopTunnel);
    connect(&m_release, &ServerSequence::Complete, this, &BoxLink::DisconnectComplete);
    connect(&m_connect, &ServerSequence::Complete, this, &BoxLink::ConnectComplete);
    connect(&m_connect, &BoxConnectSequence::Networked, this, &BoxLink::Networked);
    connect(&m_watch, &TunnelWatch::Failed, this, &BoxLink::TunnelFailed);
}

BoxLink::~BoxLink() {
    StopTunnel();
    RemoveConfigFile();
}

// ---------------------------------------------------------------- the sign-in's life

void BoxLink::SignInStarted() {
    StopTunnel();
    m_networked = false;
    m_releases.clear();
    // The new sign-in brings its own file; the last one's was removed at its sign-out.
    m_confFile.clear();
}

void BoxLink::SignedIn(const QString& strConfName, const QString& strConfText) {
    m_confFile = Tunnel::WriteConfigFile(Tunnel::ConfigFolder(), strConfName, strConfText, &m_confError);
    m_watch.SetConfiguration(m_confError.isEmpty() ? strConfText.toStdString() : std::string());
}

void BoxLink::SignOutStarted() {
    StopTunnel();
    m_releases.clear();
    RemoveConfigFile();
}

void BoxLink::RemoveConfigFile() {
    // It holds the client's private key: kept no longer than the sign-in.
    if (!m_confFile.isEmpty()) Native::RemoveOwnerOnlyFile(Platform::ToNative(m_confFile));
    m_confFile.clear();
}

// ---------------------------------------------------------------- connect and disconnect

bool BoxLink::IsConnecting() const {
    // A connect left running by an ended sign-in is not waited for: its completion is ignored.
    return m_connect.IsRunning() && m_connect.Snapshot().strToken == m_client->State().strToken;
}

void BoxLink::Connect(stBoxData data) {
    m_connectReleasesBox = m_connectFailedInTunnel = false;
    m_networked = false;
    if (!m_client->CheckLogin()) return;
    // One sequence runs at a time; a second would take over the first one's replies.
    if (IsConnecting()) {
        stBoxData refused;
        refused.strSN = data.strSN;
        emit ConnectSignal(false, refused, tr("正在联机设备，请稍后再试"));
        return;
    }
    // The box's release under way would switch it off again and stop its new tunnel.
    if (IsReleasing(data.strSN)) {
        stBoxData refused;
        refused.strSN = data.strSN;
        emit ConnectSignal(false, refused, tr("正在断开设备，请稍后再试"));
        return;
    }
    // Another box's tunnel would be replaced while that box stays networked at the server, out of reach of
    // everyone else; the same box may connect again.
    if (m_tunnel.IsRunning() && !m_tunnelBox.strSN.isEmpty() && m_tunnelBox.strSN != data.strSN) {
        stBoxData refused;
        refused.strSN = data.strSN;
        emit ConnectSignal(false, refused, tr("请先断开已联机的设备"));
        return;
    }
    m_box.strSN = data.strSN;
    m_box.strPasswd = data.strPasswd.isEmpty() ? Platform::DefaultBoxPassword() : data.strPasswd;
    m_connect.SetRequestTimeout(m_client->RequestTimeout());
    m_connect.Start(m_client->State(), m_box);
}

void BoxLink::Disconnect(stBoxData data) {
    if (!m_client->CheckLogin()) return;
    if (data.strPasswd.isEmpty()) data.strPasswd = Platform::DefaultBoxPassword();
    Release(data);
}

bool BoxLink::IsReleasing(const QString& sn) const {
    // A release left running by an ended sign-in is not waited for, as with a connect.
    if (!m_release.IsRunning() || m_release.Snapshot().strToken != m_client->State().strToken) return false;
    if (sn.isNull()) return true;
    if (m_releasingSN == sn) return true;
    for (const stBoxData& waiting : m_releases)
        if (waiting.strSN == sn) return true;
    return false;
}

void BoxLink::Release(const stBoxData& box) {
    // One sequence runs at a time: a second would take over the first one's replies and leave its box
    // networked. The others wait their turn; a box already waiting or being released is not asked twice.
    if (IsReleasing(box.strSN)) return;
    if (IsReleasing()) {
        m_releases << box;
        return;
    }
    m_releasingSN = box.strSN;
    m_release.SetRequestTimeout(m_client->RequestTimeout());
    m_release.Start(m_client->State(), box);
}

bool BoxLink::TakeBox(const stSignInState& data, const stBoxData& box) {
    // The rest of the snapshot is the sign-in as it was when the sequence started: it speaks for the
    // client's sign-in only while that is still the same one.
    m_box = box;
    return data.strToken == m_client->State().strToken;
}

void BoxLink::Networked(const stSignInState& data, const stBoxData& box) {
    if (!TakeBox(data, box) || !m_client->IsLogin()) return;
    // The tunnel starts now, while the box's status is read: the program's start is most of a connect.
    StopTunnel();
    m_networked = true;
    // A configuration that was refused or not written is a tunnel that cannot start. A server address or
    // configuration name that could add options to the tunnel's command line starts no tunnel.
    m_tunnelFailure = !m_confError.isEmpty() ? m_confError
                      : Tunnel::MayStart(m_confFile, m_box.strServerIP)
                          ? StartTunnel(m_box.strServerIP, m_box.nServerPort)
                          : tr("设备组网失败，服务器给出的VPN参数无效");
    if (m_tunnelFailure.isEmpty())
        m_tunnelBox = m_box;
    else
        StopTunnel();
}

void BoxLink::ConnectComplete(bool bSuc, const stSignInState& data, const stBoxData& box, const QString& strErrMsg) {
    if (!TakeBox(data, box)) return;
    const bool networked = m_networked;
    m_networked = false;
    if (!data.bLogin || !m_client->IsLogin()) {
        StopTunnel();
        m_client->LoseSignIn(true);
        return;
    }
    // Networked but not connected (the status read failed, or the tunnel): hand the box back.
    if (networked && (!bSuc || !m_tunnelFailure.isEmpty())) {
        FailConnect(bSuc ? m_tunnelFailure : strErrMsg, bSuc);
        return;
    }
    emit ConnectSignal(bSuc, m_box, strErrMsg);
}

void BoxLink::FailConnect(const QString& reason, bool inTunnel) {
    m_connectReleasesBox = true;
    m_connectFailedInTunnel = inTunnel;
    StopTunnel();
    Release(m_box);
    emit ConnectSignal(false, m_box, reason);
}

void BoxLink::DisconnectComplete(bool bSuc, const stSignInState& data, const stBoxData& box, const QString& strErrMsg) {
    if (!TakeBox(data, box)) return;
    if (!data.bLogin) m_client->LoseSignIn(false);
    // Another box's release leaves the running tunnel alone.
    if (m_tunnelBox.strSN.isEmpty() || m_tunnelBox.strSN == box.strSN) StopTunnel();
    emit DisconnectSignal(bSuc, box.strSN, strErrMsg);
    m_releasingSN.clear();
    if (!m_releases.isEmpty() && m_client->IsLogin()) Release(m_releases.takeFirst());
}

// ---------------------------------------------------------------- the tunnel

QString BoxLink::StartTunnel(const QString& remote, int port) {
    m_watch.SetTimeoutSeconds(Platform::TunnelTimeoutSeconds());
    const QStringList watch = m_watch.Prepare(Platform::PrivateRuntimeDir());
    const QString& vpnDir = m_client->State().loginData.strVpnDir;
    const bool started = Tunnel::StartTunnel(m_tunnel, vpnDir, m_confFile, remote, port, watch);
    // Unwatched, a running program is not followed, but one that did not start still fails with its text.
    if (watch.isEmpty() && started) return QString();
    m_startingTunnel = true;
    m_startFailure.clear();
    m_watch.Begin(started, started ? QString() : Tunnel::MissingProgramText(vpnDir));
    m_startingTunnel = false;
    return m_startFailure;
}

void BoxLink::StopTunnel() {
    m_watch.Stop();
    m_tunnel.Stop();
    m_tunnelBox = stBoxData();
}

void BoxLink::TunnelFailed(const QString& reason) {
    if (m_startingTunnel) {
        m_startFailure = reason;
        return;
    }
    // Still the connect's: it fails with this reason once the status read is done.
    if (m_networked) {
        m_tunnelFailure = reason;
        m_tunnel.Stop();
        return;
    }
    const stBoxData box = m_tunnelBox.strSN.isEmpty() ? m_box : m_tunnelBox;
    m_tunnel.Stop();
    m_tunnelBox = stBoxData();
    // The box stays networked at the server otherwise, and its button would keep offering to disconnect.
    if (m_client->IsLogin() && !box.strSN.isEmpty()) Release(box);
    emit TunnelErrorSignal(box, reason);
}
