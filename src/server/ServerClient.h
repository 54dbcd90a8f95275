#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <memory>

#include "server/ReplyRouter.h"
#include "server/ServerProtocol.h"
#include "server/ServerRecords.h"

// The program's single connection to the management server: the sign-in state, one slot per operation
// and one result signal per operation, heartbeats and the lost sign-in. Connecting a box (the tunnel) is
// the BoxLink's, above this client; the Sign...Signal signals below tell it where a sign-in begins and ends.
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
    // Time-out of every request from now on, the box link's sequences' too; tests shorten it.
    void SetRequestTimeout(int ms);
    int RequestTimeout() const { return m_requestTimeoutMs; }
    // True while a request to this path (ServerProtocol::Path...) waits for its answer: a periodic refresh
    // sends no second one beside it.
    bool IsPending(const char* path) const;
    // True when signed in; otherwise tells the pages the sign-in is lost and sends nothing.
    bool CheckLogin();
    // A request sent beside this client (a box link's sequence) found the token unknown to the server: the
    // sign-in is lost. With bTell the pages hear it now, otherwise at the next heartbeat.
    void LoseSignIn(bool bTell);
    // The last sign-in failed because the server answered no (not because it could not be reached, its
    // certificate was refused or its reply was not one).
    bool LoginRefused() const { return m_loginRefused; }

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
    void QueryBoxListSignal(bool bSuc, QVector<stBoxData> boxes, QString strErrMsg);
    void QueryBoxInfoSignal(bool bSuc, stBoxData data, QString strErrMsg);
    void QueryDeviceUsrAssocInfoSignal(bool bSuc, QVector<stUsrAssocData> data, QString strErrMsg, QString strBoxSN);
    void SetDeviceUsrAssocInfoSignal(bool bSuc, QString strErrMsg);
    // Where a sign-in begins and ends, for what lives as long as it (the box link's tunnel and its
    // configuration file). A sign-in is being sent (any earlier one is over).
    void SignInStartSignal();
    // The server took the sign-in and handed out the tunnel configuration; comes before LoginSignal.
    void SignedInSignal(QString strConfName, QString strConfText);
    // A sign-out is being sent, or the sign-in ends without one.
    void SignOutStartSignal();
    // The server confirmed the sign-out.
    void SignedOutSignal();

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
    void QueryBoxList();
    void QueryBoxInfo(stBoxData data);

protected slots:
    void FinishAction(QNetworkReply* reply);
    void SendHeartBeats();

private:
    using PlainParse = bool (ServerProtocol::*)(QNetworkReply*, QString&, bool&) const;
    using PlainSignal = void (ServerClient::*)(bool, QString);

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

    void OnLoginReply(QNetworkReply* reply);
    // A sign-in reply to an attempt given up on or superseded: a token it carries is nobody's.
    void SignOutAbandoned(QNetworkReply* reply, const stLoginResult& result);
    void OnLogoutReply(QNetworkReply* reply);
    void OnHeartBeatReply(QNetworkReply* reply);
    void StartHeartBeats();
    void StopHeartBeats();

    stSignInState m_data;
    // Made on first use: making a network manager loads the system's network plugins, some megabytes and
    // tens of milliseconds that start-up need not wait for.
    QNetworkAccessManager* Network();
    std::unique_ptr<QNetworkAccessManager> m_manager;
    ServerProtocol m_protocol;
    // The sign-in attempt whose reply counts; empty when none does.
    QPointer<QNetworkReply> m_loginReply;
    bool m_loginRefused = false;
    QTimer* m_heartBeat;
    QMetaObject::Connection m_heartBeatConnection;
    int m_heartBeatMs = kHeartBeatMs;
    int m_requestTimeoutMs = ServerProtocol::kRequestTimeoutMs;
    ReplyRouter m_router;
};
