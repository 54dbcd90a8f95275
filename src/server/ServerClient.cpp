#include "ServerClient.h"

#include <QDebug>
#include <QNetworkReply>
#include <QUrlQuery>
#include <algorithm>

#include "AppSettings.h"
#include "NativeFile.h"
#include "NativeText.h"
#include "RuntimeDir.h"
#include "Tunnel.h"

namespace {
QString Path(const char* path) {
    return QString::fromLatin1(path);
}

QString QueryItem(const QNetworkReply* reply, const char* key) {
    return QUrlQuery(reply->url()).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}
}  // namespace

template <typename Data>
void ServerClient::AddDataResult(const char* path,
                                 bool (ServerProtocol::*parse)(QNetworkReply*, Data&, QString&, bool&) const,
                                 void (ServerClient::*signal)(bool, Data, QString)) {
    m_router.Add(Path(path), [this, parse, signal](QNetworkReply* r) {
        Data data{};
        QString text;
        bool bDropLine = false;
        const bool ok = (m_protocol.*parse)(r, data, text, bDropLine);
        emit(this->*signal)(ok, data, text);
        DropIfLost(r, bDropLine);
    });
}

template <typename Data>
void ServerClient::AddKeyedResult(const char* path, const char* key,
                                  bool (ServerProtocol::*parse)(QNetworkReply*, Data&, QString&, bool&) const,
                                  void (ServerClient::*signal)(bool, Data, QString, QString)) {
    m_router.Add(Path(path), [this, key, parse, signal](QNetworkReply* r) {
        Data data{};
        QString text;
        bool bDropLine = false;
        const bool ok = (m_protocol.*parse)(r, data, text, bDropLine);
        emit(this->*signal)(ok, data, text, QueryItem(r, key));
        DropIfLost(r, bDropLine);
    });
}

QNetworkAccessManager* ServerClient::Network() {
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        connect(m_manager.get(), &QNetworkAccessManager::finished, this, &ServerClient::FinishAction);
    }
    return m_manager.get();
}

ServerClient::ServerClient() : m_heartBeat(new QTimer(this)) {
    RegisterServerMetaTypes();
    m_data.loginData.nUsrType = 1;
    m_data.loginData.strVersion = QString::fromLatin1(kClientProtocolVersion);

    m_router.Add(Path(ServerProtocol::PathLogin), [this](QNetworkReply* r) { OnLoginReply(r); });
    m_router.Add(Path(ServerProtocol::PathLogout), [this](QNetworkReply* r) { OnLogoutReply(r); });
    m_router.Add(Path(ServerProtocol::PathBeats), [this](QNetworkReply* r) { OnHeartBeatReply(r); });

    AddDataResult(ServerProtocol::PathUsrList, &ServerProtocol::ParseQueryAllUsrs, &ServerClient::QueryUsrListSignal);
    AddDataResult(ServerProtocol::PathUsrInfo, &ServerProtocol::ParseQuerySingleUsr, &ServerClient::QueryUsrInfoSignal);
    AddKeyedResult(ServerProtocol::PathUsrDeviceContactList, "user", &ServerProtocol::ParseQueryUsrDeviceAssocInfo,
                   &ServerClient::QueryUsrDeviceAssocInfoSignal);
    AddKeyedResult(ServerProtocol::PathDeviceUsrContactList, "sn", &ServerProtocol::ParseQueryDeviceAssocUsrInfo,
                   &ServerClient::QueryDeviceUsrAssocInfoSignal);
    AddDataResult(ServerProtocol::PathDeviceList, &ServerProtocol::ParseQueryBoxList,
                  &ServerClient::QueryBoxListSignal);
    AddDataResult(ServerProtocol::PathDeviceStatus, &ServerProtocol::ParseQueryBoxInfo,
                  &ServerClient::QueryBoxInfoSignal);
    AddPlainResult(ServerProtocol::PathUsrAdd, &ServerProtocol::ParseRegisterUsr, &ServerClient::RegisterUsrSignal);
    AddPlainResult(ServerProtocol::PathUsrRemove, &ServerProtocol::ParseDropUsr, &ServerClient::DropUsrSignal);
    AddPlainResult(ServerProtocol::PathUsrChangePassword, &ServerProtocol::ParseModifyUsrPasswd,
                   &ServerClient::ModifyUsrPasswdSignal);
    AddPlainResult(ServerProtocol::PathUsrInfoSet, &ServerProtocol::ParseModifyUsrComment,
                   &ServerClient::ModifyUsrCommentSignal);
    AddPlainResult(ServerProtocol::PathUsrDeviceContactSet, &ServerProtocol::ParseSetUsrDeviceAssocInfo,
                   &ServerClient::SetUsrDeviceAssocInfoSignal);
    AddPlainResult(ServerProtocol::PathDeviceUsrContactSet, &ServerProtocol::ParseSetDeviceAssocUsrInfo,
                   &ServerClient::SetDeviceUsrAssocInfoSignal);
    AddPlainResult(ServerProtocol::PathAddDevice, &ServerProtocol::ParseAddDevice, &ServerClient::AddDeviceSignal);
    AddPlainResult(ServerProtocol::PathRemoveDevice, &ServerProtocol::ParseRemoveDevice,
                   &ServerClient::RemoveDeviceSignal);
    AddPlainResult(ServerProtocol::PathSetDevice, &ServerProtocol::ParseModifyDevice,
                   &ServerClient::ModifyDeviceSignal);

    connect(&m_disconnMsg, &VPNStepMsg::Complete, this, &ServerClient::DisconnectComplete);
    connect(&m_connMsg, &VPNStepMsg::Complete, this, &ServerClient::ConnectComplete);
    connect(&m_watch, &TunnelWatch::Failed, this, &ServerClient::TunnelFailed);
}

ServerClient::~ServerClient() {
    StopTunnel();
    RemoveConfigFile();
    qDebug() << "ServerClient::~ServerClient()";
}

void ServerClient::AddPlainResult(const char* path, PlainParse parse, PlainSignal signal) {
    m_router.Add(Path(path), [this, parse, signal](QNetworkReply* r) {
        QString text;
        bool bDropLine = false;
        const bool ok = (m_protocol.*parse)(r, text, bDropLine);
        emit(this->*signal)(ok, text);
        DropIfLost(r, bDropLine);
    });
}

void ServerClient::DropIfLost(QNetworkReply* reply, bool bDropLine) {
    if (!bDropLine || !SentWithCurrentToken(reply)) return;
    m_data.bLogin = false;
    emit DropLineSignal();
}

bool ServerClient::SentWithCurrentToken(QNetworkReply* reply) const {
    // Every request but the sign-in carries its token in the URL.
    return QueryItem(reply, "token") == m_data.strToken;
}

void ServerClient::SetRequestTimeout(int ms) {
    m_protocol.SetRequestTimeout(ms);
    m_connMsg.SetRequestTimeout(ms);
    m_disconnMsg.SetRequestTimeout(ms);
}

bool ServerClient::IsPending(const char* path) const {
    if (!m_manager) return false;
    const QString wanted = Path(path);
    // Replies are the manager's children until they are deleted after their answer.
    const auto replies = m_manager->findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(replies.cbegin(), replies.cend(), [&wanted](const QNetworkReply* r) {
        return r->isRunning() && r->url().path(QUrl::FullyDecoded) == wanted;
    });
}

bool ServerClient::CheckLogin() {
    if (m_data.bLogin) return true;
    emit DropLineSignal();
    return false;
}

void ServerClient::FinishAction(QNetworkReply* reply) {
    m_router.Dispatch(reply);
}

// ---------------------------------------------------------------- sign-in, sign-out, heartbeats

void ServerClient::Login(stLoginData data) {
    if (m_data.bLogin) {
        emit LoginSignal(false, 0, 0, tr("VPN服务器已经登录，重新登录前必须退出登录"));
        return;
    }
    StopTunnel();
    m_loginReply.clear();
    m_data.loginData = data;
    // The server setting and the CA file are taken once per sign-in, and every request of it goes there.
    QString error;
    const QString base = ServerProtocol::ServerBase(data.strServer, &error);
    m_data.sslConfiguration.reset();
    if (base.isEmpty() ||
        (base.startsWith(QLatin1String("https:")) &&
         !ServerProtocol::MakeSslConfiguration(data.strCaFile, m_data.sslConfiguration.emplace(), error))) {
        emit LoginSignal(false, 0, 0, error);
        return;
    }
    m_protocol.SetSslConfiguration(m_data.sslConfiguration);
    m_loginReply = m_protocol.Login(Network(), data);
}

void ServerClient::CancelLogin() {
    m_loginReply.clear();
}

void ServerClient::OnLoginReply(QNetworkReply* reply) {
    stLoginResult result;
    QString text;
    bool bDropLine = false;
    const bool ok = m_protocol.ParseLogin(reply, result, text, bDropLine);
    if (reply != m_loginReply) {
        if (ok) SignOutAbandoned(reply, result);
        return;
    }
    m_loginReply.clear();
    if (!ok) {
        m_data.bLogin = false;
        emit LoginSignal(false, 0, 0, text);
        return;
    }
    m_data.strToken = result.strToken;
    m_data.bLogin = true;
    m_data.loginData.strConfFile =
        Tunnel::WriteConfigFile(Tunnel::ConfigFolder(), result.strConfName, result.strConfText, &m_confError);
    m_watch.SetConfiguration(m_confError.isEmpty() ? result.strConfText.toStdString() : std::string());
    m_data.loginData.nUsrType = result.nUsrType;
    StartHeartBeats();
    emit LoginSignal(true, result.nUsrType, result.nAccessFlags, tr("VPN服务器登录成功"));
}

void ServerClient::SignOutAbandoned(QNetworkReply* reply, const stLoginResult& result) {
    if (result.strToken.isEmpty() || result.strToken == m_data.strToken) return;
    // Left alone it would hold the account at the server, which keeps one sign-in per account.
    const QUrl url = reply->url();
    m_protocol.Logout(Network(), url.scheme() + QStringLiteral("://") + url.authority(QUrl::FullyEncoded),
                      result.strToken);
}

void ServerClient::Logout() {
    StopTunnel();
    RemoveConfigFile();
    m_loginReply.clear();
    if (!m_data.strToken.isEmpty()) {
        StopHeartBeats();
        m_protocol.Logout(Network(), m_data.loginData.strServer, m_data.strToken);
        return;
    }
    m_data.bLogin = false;
    emit LogoutSignal(true, tr("VPN服务器注销成功"));
}

void ServerClient::OnLogoutReply(QNetworkReply* reply) {
    // After a reconnect the old sign-out may be answered after the new sign-in: it must not end the new one.
    if (!SentWithCurrentToken(reply)) return;

    QString text;
    bool bDropLine = false;
    const bool ok = m_protocol.ParseLogout(reply, text, bDropLine);
    if (ok) {
        m_data.bLogin = false;
        m_data.strToken.clear();
        text = tr("退出登录成功");
        StopTunnel();
    }
    emit LogoutSignal(ok, text);
}

void ServerClient::Reconnect() {
    Logout();
    Login(m_data.loginData);
}

void ServerClient::StartHeartBeats() {
    StopHeartBeats();
    m_heartBeatConnection = connect(m_heartBeat, &QTimer::timeout, this, &ServerClient::SendHeartBeats);
    m_heartBeat->start(m_heartBeatMs);
}

void ServerClient::StopHeartBeats() {
    disconnect(m_heartBeatConnection);
    if (m_heartBeat->isActive()) m_heartBeat->stop();
}

void ServerClient::SendHeartBeats() {
    if (!m_data.bLogin) emit DropLineSignal();
    // One at a time: a silent server must not collect a beat per tick.
    if (IsPending(ServerProtocol::PathBeats)) return;
    QNetworkReply* reply = m_protocol.SendHeartBeats(Network(), m_data.loginData.strServer, m_data.strToken);
    // No answer within the interval is a failed beat, as a transport failure is.
    QTimer::singleShot(m_heartBeatMs, reply, [reply] {
        if (reply->isRunning()) reply->abort();
    });
}

void ServerClient::OnHeartBeatReply(QNetworkReply* reply) {
    if (!SentWithCurrentToken(reply)) return;
    QString text;
    bool bDropLine = false;
    const bool ok = m_protocol.ParseHeartBeats(reply, text, bDropLine);
    if (!ok || bDropLine) {
        m_data.bLogin = false;
        emit DropLineSignal();
    }
}

// ---------------------------------------------------------------- requests

void ServerClient::QueryAllUsrs() {
    if (CheckLogin()) m_protocol.QueryAllUsrs(Network(), m_data.loginData.strServer, m_data.strToken);
}

void ServerClient::QuerySingleUsr(QString strUsrName) {
    if (CheckLogin()) m_protocol.QuerySingleUsr(Network(), m_data.loginData.strServer, m_data.strToken, strUsrName);
}

void ServerClient::RegisterUsr(stUsrInfoData data) {
    if (CheckLogin()) m_protocol.RegisterUsr(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::DropUsr(QString strUsrName) {
    if (CheckLogin()) m_protocol.DropUsr(Network(), m_data.loginData.strServer, m_data.strToken, strUsrName);
}

void ServerClient::ModifyUsrPasswd(stUsrInfoData data, QString strUsrPasswd) {
    if (CheckLogin())
        m_protocol.ModifyUsrPasswd(Network(), m_data.loginData.strServer, m_data.strToken, data, strUsrPasswd);
}

void ServerClient::ModifyUsrComment(stUsrInfoData data) {
    if (CheckLogin()) m_protocol.ModifyUsrComment(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::AddDevice(stBoxData data) {
    if (CheckLogin()) m_protocol.AddDevice(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::RemoveDevice(stBoxData data) {
    if (CheckLogin()) m_protocol.RemoveDevice(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::ModifyDevice(stBoxData data) {
    if (CheckLogin()) m_protocol.ModifyDevice(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::QueryUsrDeviceAssocInfo(QString strUsrName) {
    if (CheckLogin())
        m_protocol.QueryUsrDeviceAssocInfo(Network(), m_data.loginData.strServer, m_data.strToken, strUsrName);
}

void ServerClient::SetUsrDeviceAssocInfo(QString strUsrName, QVector<stBoxAssocData> data) {
    if (CheckLogin())
        m_protocol.SetUsrDeviceAssocInfo(Network(), m_data.loginData.strServer, m_data.strToken, strUsrName, data);
}

void ServerClient::QueryDeviceAssocUsrInfo(QString strBoxSN) {
    if (CheckLogin())
        m_protocol.QueryDeviceAssocUsrInfo(Network(), m_data.loginData.strServer, m_data.strToken, strBoxSN);
}

void ServerClient::SetDeviceAssocUsrInfo(QString strBoxSN, QVector<stUsrAssocData> data) {
    if (CheckLogin())
        m_protocol.SetDeviceAssocUsrInfo(Network(), m_data.loginData.strServer, m_data.strToken, strBoxSN, data);
}

void ServerClient::QueryBoxList() {
    if (CheckLogin()) m_protocol.QueryBoxList(Network(), m_data.loginData.strServer, m_data.strToken);
}

void ServerClient::QueryBoxInfo(stBoxData data) {
    if (CheckLogin()) m_protocol.QueryBoxInfo(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

// ---------------------------------------------------------------- connecting a box

bool ServerClient::IsConnecting() const {
    // A connect left running by an ended sign-in is not waited for: its completion is ignored.
    return m_connMsg.IsRunning() && m_connMsg.Snapshot().strToken == m_data.strToken;
}

void ServerClient::Connect(stBoxData data) {
    if (!CheckLogin()) return;
    // One sequence runs at a time; a second would take over the first one's replies.
    if (IsConnecting()) {
        stBoxData refused;
        refused.strSN = data.strSN;
        emit ConnectSignal(false, refused, tr("正在联机设备，请稍后再试"));
        return;
    }
    // Another box's tunnel would be replaced while that box stays networked at the server, out of reach of
    // everyone else; the same box may connect again.
    if (m_tunnel.IsRunning() && !m_data.boxData.strSN.isEmpty() && m_data.boxData.strSN != data.strSN) {
        stBoxData refused;
        refused.strSN = data.strSN;
        emit ConnectSignal(false, refused, tr("请先断开已联机的设备"));
        return;
    }
    m_data.boxData.strSN = data.strSN;
    m_data.boxData.strPasswd = data.strPasswd.isEmpty() ? Platform::DefaultBoxPassword() : data.strPasswd;
    m_connMsg.Start(m_data, m_data.boxData.strSN, m_data.boxData.strPasswd);
}

void ServerClient::Disconnect(stBoxData data) {
    if (!CheckLogin()) return;
    m_data.boxData = data;
    if (m_data.boxData.strPasswd.isEmpty()) m_data.boxData.strPasswd = Platform::DefaultBoxPassword();
    m_disconnMsg.Start(m_data);
}

bool ServerClient::TakeBoxData(const stSignInState& data) {
    // The rest of the snapshot is the sign-in as it was when the sequence started: copied back after a
    // sign-out or a reconnect it would bring back a revoked token.
    m_data.boxData = data.boxData;
    return data.strToken == m_data.strToken;
}

void ServerClient::ConnectComplete(bool bSuc, stSignInState data, QString strErrMsg) {
    if (!TakeBoxData(data)) return;
    if (!data.bLogin || !m_data.bLogin) {
        m_data.bLogin = false;
        emit DropLineSignal();
        return;
    }
    if (!bSuc) {
        emit ConnectSignal(false, m_data.boxData, strErrMsg);
        return;
    }
    StopTunnel();
    // A configuration that was refused or not written is a tunnel that cannot start. A server address or
    // configuration name that could add options to the tunnel's command line starts no tunnel.
    const QString failure = !m_confError.isEmpty() ? m_confError
                            : Tunnel::MayStart(m_data.loginData.strConfFile, m_data.boxData.strServerIP)
                                ? StartTunnel(m_data.boxData.strServerIP, m_data.boxData.nServerPort)
                                : tr("设备组网失败，服务器给出的VPN参数无效");
    if (!failure.isEmpty()) {
        FailConnect(failure);
        return;
    }
    emit ConnectSignal(true, m_data.boxData, strErrMsg);
}

void ServerClient::FailConnect(const QString& reason) {
    StopTunnel();
    m_disconnMsg.Start(m_data);
    emit ConnectSignal(false, m_data.boxData, reason);
}

void ServerClient::DisconnectComplete(bool bSuc, stSignInState data, QString strErrMsg) {
    if (!TakeBoxData(data)) return;
    if (!data.bLogin) m_data.bLogin = false;
    StopTunnel();
    emit DisconnectSignal(bSuc, m_data.boxData.strSN, strErrMsg);
}

QString ServerClient::StartTunnel(const QString& remote, int port) {
    m_watch.SetTimeoutSeconds(Platform::TunnelTimeoutSeconds());
    const QStringList watch = m_watch.Prepare(Platform::PrivateRuntimeDir());
    const bool started =
        Tunnel::StartTunnel(m_tunnel, m_data.loginData.strVpnDir, m_data.loginData.strConfFile, remote, port, watch);
    // Unwatched, a running program is not followed, but one that did not start still fails with its text.
    if (watch.isEmpty() && started) return QString();
    m_startingTunnel = true;
    m_startFailure.clear();
    m_watch.Begin(started, started ? QString() : Tunnel::MissingProgramText(m_data.loginData.strVpnDir));
    m_startingTunnel = false;
    return m_startFailure;
}

void ServerClient::StopTunnel() {
    m_watch.Stop();
    m_tunnel.Stop();
}

void ServerClient::RemoveConfigFile() {
    // It holds the client's private key: kept no longer than the sign-in.
    if (!m_data.loginData.strConfFile.isEmpty())
        Native::RemoveOwnerOnlyFile(Platform::ToNative(m_data.loginData.strConfFile));
    m_data.loginData.strConfFile.clear();
}

void ServerClient::TunnelFailed(const QString& reason) {
    if (m_startingTunnel) {
        m_startFailure = reason;
        return;
    }
    m_tunnel.Stop();
    const stBoxData box = m_data.boxData;
    // The box stays networked at the server otherwise, and its button would keep offering to disconnect.
    if (m_data.bLogin && !box.strSN.isEmpty()) m_disconnMsg.Start(m_data);
    emit TunnelErrorSignal(box, reason);
}
