#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <memory>

#include "ReplyRouter.h"
#include "ServerProtocol.h"
#include "ServerRecords.h"
#include "TunnelWatch.h"
#include "VPNConnMsg.h"
#include "VPNDisconnMsg.h"
#include "Win32Process.h"

// The program's single connection to the management server: the sign-in state, one slot per operation
// and one result signal per operation, heartbeats, the lost sign-in, and the tunnel to a networked box.
class ServerClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kHeartBeatMs = 10000;

    ServerClient();
    ~ServerClient() override;

    bool IsLogin() const { return m_data.bLogin; }
    bool IsLogout() const { return m_data.strToken.isEmpty(); }

    const stSignInState& State() const { return m_data; }
    // Heartbeat period; the default is the protocol's. Tests shorten it.
    void SetHeartBeatInterval(int ms) { m_heartBeatMs = ms; }
    // Time-out of every request from now on, the networking sequences' too; tests shorten it.
    void SetRequestTimeout(int ms);
    // True while a request to this path (ServerProtocol::Path...) waits for its answer: a periodic refresh
    // sends no second one beside it.
    bool IsPending(const char* path) const;
    const Win32Process& TunnelProcess() const { return m_tunnel; }
    // What the tunnel is doing; the pages show it.
    TunnelWatch* Watch() { return &m_watch; }
    // A connect of this sign-in is running: another is refused until it completes.
    bool IsConnecting() const;

signals:
    void LoginSignal(bool bSuc, int usrType, int accessFlags, QString strErrMsg);
    void LogoutSignal(bool bSuc, QString strErrMsg);
    void DropLineSignal();
    void QueryUsrListSignal(bool bSuc, QVector<stUsrInfoData> usrs, QString strErrMsg);
    void QueryUsrInfoSignal(bool bSuc, stUsrInfoData usr, QString strErrMsg);
    void RegisterUsrSignal(bool bSuc, QString strErrMsg);
    void DropUsrSignal(bool bSuc, QString strErrMsg);
    void ModifyUsrPasswdSignal(bool bSuc, QString strErrMsg);
    void ModifyUsrCommentSignal(bool bSuc, QString strErrMsg);
    // The last argument names the user (or box) the answered request asked about.
    void QueryUsrDeviceAssocInfoSignal(bool bSuc, QVector<stBoxAssocData> data, QString strErrMsg, QString strUsrName);
    void SetUsrDeviceAssocInfoSignal(bool bSuc, QString strErrMsg);
    void AddDeviceSignal(bool bSuc, QString strErrMsg);
    void RemoveDeviceSignal(bool bSuc, QString strErrMsg);
    void ModifyDeviceSignal(bool bSuc, QString strErrMsg);
    void ConnectSignal(bool bSuc, stBoxData data, QString strErrMsg);
    void DisconnectSignal(bool bSuc, QString strSN, QString strErrMsg);
    void QueryBoxListSignal(bool bSuc, QVector<stBoxData> boxes, QString strErrMsg);
    void QueryBoxInfoSignal(bool bSuc, stBoxData data, QString strErrMsg);
    // The tunnel to this box did not come up in time, or failed or ended by itself; it is stopped and the
    // box is released at the server.
    void TunnelErrorSignal(stBoxData data, QString strErrMsg);
    void QueryDeviceUsrAssocInfoSignal(bool bSuc, QVector<stUsrAssocData> data, QString strErrMsg, QString strBoxSN);
    void SetDeviceUsrAssocInfoSignal(bool bSuc, QString strErrMsg);

public slots:
    void Login(stLoginData data);
    // The one waiting for the sign-in gave up: the reply, when it comes, signs nobody in.
    void CancelLogin();
    void Logout();
    void Reconnect();
    void QueryAllUsrs();
    void QuerySingleUsr(QString strUsrName);
    void RegisterUsr(stUsrInfoData data);
    void DropUsr(QString strUsrName);
    void ModifyUsrPasswd(stUsrInfoData data, QString strUsrPasswd);
    void ModifyUsrComment(stUsrInfoData data);
    void AddDevice(stBoxData data);
    void RemoveDevice(stBoxData data);
    void ModifyDevice(stBoxData data);
    void QueryUsrDeviceAssocInfo(QString strUsrName);
    void SetUsrDeviceAssocInfo(QString strUsrName, QVector<stBoxAssocData> data);
    void QueryDeviceAssocUsrInfo(QString strBoxSN);
    void SetDeviceAssocUsrInfo(QString strBoxSN, QVector<stUsrAssocData> data);
    void Connect(stBoxData data);
    void Disconnect(stBoxData data);
    void QueryBoxList();
    void QueryBoxInfo(stBoxData data);

protected slots:
    void FinishAction(QNetworkReply* reply);
    void SendHeartBeats();
    void ConnectComplete(bool bSuc, stSignInState data, QString strErrMsg);
    void DisconnectComplete(bool bSuc, stSignInState data, QString strErrMsg);

private:
    using PlainParse = bool (ServerProtocol::*)(QNetworkReply*, QString&, bool&) const;
    using PlainSignal = void (ServerClient::*)(bool, QString);

    // True when signed in; otherwise tells the pages the sign-in is lost and sends nothing.
    bool CheckLogin();
    // A result without data: parse, emit, then report a lost sign-in.
    void AddPlainResult(const char* path, PlainParse parse, PlainSignal signal);
    // The same for a result that carries records.
    template <typename Data>
    void AddDataResult(const char* path, bool (ServerProtocol::*parse)(QNetworkReply*, Data&, QString&, bool&) const,
                       void (ServerClient::*signal)(bool, Data, QString));
    // The same for a result whose signal also names what the request asked about (its query item `key`).
    template <typename Data>
    void AddKeyedResult(const char* path, const char* key,
                        bool (ServerProtocol::*parse)(QNetworkReply*, Data&, QString&, bool&) const,
                        void (ServerClient::*signal)(bool, Data, QString, QString));
    // The tail of every result: the sign-in is lost when the server no longer knows the token. Only a reply
    // sent with the current token can tell that: one for a sign-in already ended must not end the next.
    void DropIfLost(QNetworkReply* reply, bool bDropLine);
    bool SentWithCurrentToken(QNetworkReply* reply) const;
    // Takes what a networking sequence learnt about the box; true when the sequence ran for the current
    // sign-in, whose sign-in state it may then speak for.
    bool TakeBoxData(const stSignInState& data);

    void OnLoginReply(QNetworkReply* reply);
    // A sign-in reply to an attempt given up on or superseded: a token it carries is nobody's.
    void SignOutAbandoned(QNetworkReply* reply, const stLoginResult& result);
    void OnLogoutReply(QNetworkReply* reply);
    void OnHeartBeatReply(QNetworkReply* reply);
    void StartHeartBeats();
    void StopHeartBeats();
    // Empty when the tunnel program runs; otherwise why it did not start.
    QString StartTunnel(const QString& remote, int port);
    void StopTunnel();
    void TunnelFailed(const QString& reason);
    // The server networked the box but no tunnel runs: hand the box back and report the connect failed.
    void FailConnect(const QString& reason);
    void RemoveConfigFile();

    stSignInState m_data;
    VPNConnMsg m_connMsg;
    VPNDisconnMsg m_disconnMsg;
    // Made on first use: making a network manager loads the system's network plugins, some megabytes and
    // tens of milliseconds that start-up need not wait for.
    QNetworkAccessManager* Network();
    std::unique_ptr<QNetworkAccessManager> m_manager;
    ServerProtocol m_protocol;
    // The sign-in attempt whose reply counts; empty when none does.
    QPointer<QNetworkReply> m_loginReply;
    QTimer* m_heartBeat;
    QMetaObject::Connection m_heartBeatConnection;
    int m_heartBeatMs = kHeartBeatMs;
    // Why the sign-in's tunnel configuration was not written (refused or unwritable); empty when it was.
    QString m_confError;
    Win32Process m_tunnel;
    TunnelWatch m_watch{m_tunnel};
    // While a tunnel starts, a failure it reports belongs to the connect, not to a running tunnel.
    bool m_startingTunnel = false;
    QString m_startFailure;
    ReplyRouter m_router;
};
