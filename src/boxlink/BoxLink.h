#pragma once

#include <QObject>
#include <QString>

#include "boxlink/BoxConnectSequence.h"
#include "boxlink/BoxReleaseSequence.h"
#include "platform/ChildProcess.h"
#include "server/ServerRecords.h"
#include "tunnel/TunnelWatch.h"

class ServerClient;

// Connecting the PC to a box: the box is switched into the VPN at the management server, the tunnel program
// is started and watched, and the box is released again. It owns the tunnel program, its watch and the
// tunnel configuration file the server hands out at sign-in (written owner-only, removed at sign-out).
//
// Use: make it beside a ServerClient that outlives it (Qt Core and Network only, no widgets):
//     ServerClient client;
//     BoxLink link(&client);
//     client.Login(data);                 // the link hears of sign-in and sign-out from the client
//     link.Connect(box);                  // box.strSN; strPasswd empty for the default box password
//     ... ConnectSignal(ok, box, text), then Watch() follows the tunnel; TunnelErrorSignal when it fails
//     link.Disconnect(box);               // DisconnectSignal(ok, sn, text); that box's tunnel is stopped
//                                         // either way; releases asked at once run one after the other
// Every request goes out with the client's sign-in (server, token, TLS settings and request time-out); a
// connect or disconnect without a sign-in only tells the client's pages that the sign-in is lost.
class BoxLink : public QObject {
    Q_OBJECT
public:
    explicit BoxLink(ServerClient* client, QObject* parent = nullptr);
    ~BoxLink() override;

    const ChildProcess& TunnelProcess() const { return m_tunnel; }
    // What the tunnel is doing; the pages show it.
    TunnelWatch* Watch() { return &m_watch; }
    // A connect of this sign-in is running: another is refused until it completes.
    bool IsConnecting() const;
    // A release of this sign-in runs or waits for the box `sn` (for any box when `sn` is null).
    bool IsReleasing(const QString& sn = QString()) const;
    // The box of the last connect or disconnect, as the server last described it.
    const stBoxData& Box() const { return m_box; }
    // The sign-in's tunnel configuration file; empty before a sign-in and after a sign-out.
    const QString& ConfigFile() const { return m_confFile; }
    // The last connect failed after the server networked the box: the box is handed back, and a
    // DisconnectSignal follows.
    bool ConnectReleasesBox() const { return m_connectReleasesBox; }
    // ... and it failed because no tunnel ran.
    bool ConnectFailedInTunnel() const { return m_connectFailedInTunnel; }

signals:
    void ConnectSignal(bool bSuc, stBoxData data, QString strErrMsg);
    void DisconnectSignal(bool bSuc, QString strSN, QString strErrMsg);
    // The tunnel to this box did not come up in time, or failed or ended by itself; it is stopped and the
    // box is released at the server.
    void TunnelErrorSignal(stBoxData data, QString strErrMsg);

public slots:
    void Connect(stBoxData data);
    void Disconnect(stBoxData data);

private:
    void SignInStarted();
    void SignedIn(const QString& strConfName, const QString& strConfText);
    void SignOutStarted();
    void Networked(const stSignInState& data, const stBoxData& box);
    void ConnectComplete(bool bSuc, const stSignInState& data, const stBoxData& box, const QString& strErrMsg);
    void DisconnectComplete(bool bSuc, const stSignInState& data, const stBoxData& box, const QString& strErrMsg);
    // Takes what a sequence learnt about the box; true when the sequence ran for the client's current
    // sign-in, whose sign-in state it may then speak for.
    bool TakeBox(const stSignInState& data, const stBoxData& box);
    // Empty when the tunnel program runs; otherwise why it did not start.
    QString StartTunnel(const QString& remote, int port);
    void StopTunnel();
    void TunnelFailed(const QString& reason);
    // The server networked the box but no tunnel runs: hand the box back and report the connect failed.
    void FailConnect(const QString& reason, bool inTunnel);
    // Hands the box back at the server, after the releases already asked for.
    void Release(const stBoxData& box);
    void RemoveConfigFile();

    ServerClient* m_client;
    stBoxData m_box;
    BoxConnectSequence m_connect;
    BoxReleaseSequence m_release;
    QString m_confFile;
    // Why the sign-in's tunnel configuration was not written (refused or unwritable); empty when it was.
    QString m_confError;
    ChildProcess m_tunnel;
    TunnelWatch m_watch{m_tunnel};
    // While a tunnel starts, a failure it reports belongs to the connect, not to a running tunnel.
    bool m_startingTunnel = false;
    bool m_connectReleasesBox = false;
    bool m_connectFailedInTunnel = false;
    QString m_startFailure;
    // The running connect's box is networked at the server and its tunnel was started (or failed, for
    // m_tunnelFailure); the connect completes when the box's status is read.
    bool m_networked = false;
    QString m_tunnelFailure;
    // The box whose tunnel runs; no serial number when none does.
    stBoxData m_tunnelBox;
    // The box being released, and the boxes waiting for their release.
    QString m_releasingSN;
    QList<stBoxData> m_releases;
};
