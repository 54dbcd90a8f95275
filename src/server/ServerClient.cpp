/*
 * Sends the requests of one sign-in and turns their replies into signals. A request slot checks
 * the sign-in, then m_protocol sends through the shared network manager; its finished signal leads
 * to FinishAction, and the router picks the handler the constructor registered for the path.
 * Handlers parse, emit the result and then report a lost sign-in. All of them share m_data, whose
 * token tells replies of the current sign-in from late ones; sign-in replies carry no token and
 * are told apart by m_loginReply. A lost sign-in clears bLogin but keeps the token, which Logout
 * still needs.
 */
#include "server/ServerClient.h"

#include <QDebug>
#include <QNetworkReply>
#include <QUrlQuery>
#include <algorithm>

namespace {
QString Path(const char* path) {
    return QString::fromLatin1(path);
}

// Reads from the URL of the reply, not from its body, so the value is what the request asked with.
// A missing key gives an empty string.
QString QueryItem(const QNetworkReply* reply, const char* key) {
    return QUrlQuery(reply->url()).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}
}  // namespace

// Data is deduced from both member pointers, so a parser and a signal with different record types
// do not compile together.
template <typename Data>
void ServerClient::AddDataResult(const char* path,
                                 bool (ServerProtocol::*parse)(QNetworkReply*, Data&, QString&, bool&) const,
                                 void (ServerClient::*signal)(bool, Data, QString)) {
    m_router.Add(Path(path), [this, parse, signal](QNetworkReply* r) {
        Data data{};
        QString text;
        bool bDropLine = false;
        const bool ok = (m_protocol.*parse)(r, data, text, bDropLine);
        // The result goes out before the loss is reported, so directly connected slots see the
        // failed operation first and DropLineSignal second. DropIfLost then compares with the
        // token as those slots left it.
        emit(this->*signal)(ok, data, text);
        DropIfLost(r, bDropLine);
    });
}

// The handler keeps key as a bare pointer, so it must outlive the client; the constructor passes
// string literals. path is converted at once and has no such need.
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

// The finished connection is made together with the manager, exactly once. Requests sent through
// another manager would never reach FinishAction.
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

    // These three change the sign-in state and have handlers of their own; the registrations below
    // only report results. A path holds one handler: adding it again replaces the earlier one.
    m_router.Add(Path(ServerProtocol::PathLogin), [this](QNetworkReply* r) { OnLoginReply(r); });
    m_router.Add(Path(ServerProtocol::PathLogout), [this](QNetworkReply* r) { OnLogoutReply(r); });
    m_router.Add(Path(ServerProtocol::PathBeats), [this](QNetworkReply* r) { OnHeartBeatReply(r); });

    AddDataResult(ServerProtocol::PathUsrList, &ServerProtocol::ParseQueryAllUsrs, &ServerClient::QueryUsrListSignal);
    AddDataResult(ServerProtocol::PathUsrInfo, &ServerProtocol::ParseQuerySingleUsr, &ServerClient::QueryUsrInfoSignal);
    // "user" here and "sn" below must match the query items the requests are sent with, or the
    // signals would name an empty user or box.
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
}

ServerClient::~ServerClient() {
    qDebug() << "ServerClient::~ServerClient()";
}

// An ordinary refusal gives ok false and leaves the sign-in alone; only bDropLine can end it.
void ServerClient::AddPlainResult(const char* path, PlainParse parse, PlainSignal signal) {
    m_router.Add(Path(path), [this, parse, signal](QNetworkReply* r) {
        QString text;
        bool bDropLine = false;
        const bool ok = (m_protocol.*parse)(r, text, bDropLine);
        emit(this->*signal)(ok, text);
        DropIfLost(r, bDropLine);
    });
}

// Suppose a request went out with token A and the user has since signed in again with token B. Its
// late answer says the token is unknown, but A is not B, so the new sign-in stays.
void ServerClient::DropIfLost(QNetworkReply* reply, bool bDropLine) {
    if (!bDropLine || !SentWithCurrentToken(reply)) return;
    // Cleared before the signal, so slots that ask IsLogin() already see false.
    m_data.bLogin = false;
    emit DropLineSignal();
}

// After a confirmed sign-out the stored token is empty, so late replies that carry the old one no
// longer match.
bool ServerClient::SentWithCurrentToken(QNetworkReply* reply) const {
    // Every request but the sign-in carries its token in the URL.
    return QueryItem(reply, "token") == m_data.strToken;
}

// Both copies have to change together: m_protocol applies the value to its requests,
// m_requestTimeoutMs is what RequestTimeout() reports.
void ServerClient::SetRequestTimeout(int ms) {
    m_protocol.SetRequestTimeout(ms);
    m_requestTimeoutMs = ms;
}

bool ServerClient::IsPending(const char* path) const {
    // Without a manager nothing was ever sent; asking through Network() would create one just to
    // find it empty.
    if (!m_manager) return false;
    const QString wanted = Path(path);
    // Replies are the manager's children until they are deleted after their answer.
    const auto replies = m_manager->findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly);
    // An answered reply stays a child until its deferred deletion, so being a child is not enough.
    // The isRunning() test lets a handler send the next request to its own path at once.
    return std::any_of(replies.cbegin(), replies.cend(), [&wanted](const QNetworkReply* r) {
        return r->isRunning() && r->url().path(QUrl::FullyDecoded) == wanted;
    });
}

// The gate of the request slots below: when signed out, the caller gets DropLineSignal and no
// result signal for the operation.
bool ServerClient::CheckLogin() {
    if (m_data.bLogin) return true;
    emit DropLineSignal();
    return false;
}

// Neither the timer nor the token is touched. With bTell false the running timer carries the news:
// SendHeartBeats finds bLogin false at its next tick and emits DropLineSignal.
void ServerClient::LoseSignIn(bool bTell) {
    m_data.bLogin = false;
    if (bTell) emit DropLineSignal();
}

// No fallback is passed, so a reply whose path has no handler is released without any signal. A
// new operation needs its registration in the constructor.
void ServerClient::FinishAction(QNetworkReply* reply) {
    m_router.Dispatch(reply);
}

// ---------------------------------------------------------------- sign-in, sign-out, heartbeats

void ServerClient::Login(stLoginData data) {
    // Checked before anything is stored: later requests take their server from m_data.loginData,
    // and overwriting it would send the current token to another server.
    if (m_data.bLogin) {
        emit LoginSignal(false, 0, 0, tr("VPN服务器已经登录，重新登录前必须退出登录"));
        return;
    }
    emit SignInStartSignal();
    // An attempt still under way is superseded here, even if the new settings turn out to be
    // unusable below.
    m_loginReply.clear();
    m_data.loginData = data;
    // The server setting and the CA file are taken once per sign-in, and every request of it goes there.
    QString error;
    const QString base = ServerProtocol::ServerBase(data.strServer, &error);
    // Emptied first, so that a sign-in without https does not inherit the configuration of an
    // earlier one.
    m_data.sslConfiguration.reset();
    // An empty base means ServerBase failed and the rest is skipped. For https the configuration
    // is created in place and filled; otherwise it stays empty and counts as no error. On failure
    // it is not handed to m_protocol.
    if (base.isEmpty() ||
        (base.startsWith(QLatin1String("https:")) &&
         !ServerProtocol::MakeSslConfiguration(data.strCaFile, m_data.sslConfiguration.emplace(), error))) {
        emit LoginSignal(false, 0, 0, error);
        return;
    }
    // Must precede the request, which is to go out with this configuration.
    m_protocol.SetSslConfiguration(m_data.sslConfiguration);
    // The reply is answered later from the event loop, so the pointer is in place when
    // OnLoginReply compares it.
    m_loginReply = m_protocol.Login(Network(), data);
}

// The request is not aborted. Its reply still arrives, no longer matches in OnLoginReply, and a
// token it brings is signed out again.
void ServerClient::CancelLogin() {
    m_loginReply.clear();
}

void ServerClient::OnLoginReply(QNetworkReply* reply) {
    stLoginResult result;
    QString text;
    bool bDropLine = false;
    // Parsed before the check whether the attempt still counts, because an abandoned success has
    // to yield its token for SignOutAbandoned.
    const bool ok = m_protocol.ParseLogin(reply, result, text, bDropLine);
    // With two attempts in flight, m_loginReply holds the second; the first answer does not match,
    // emits no signal and leaves the state as it is.
    if (reply != m_loginReply) {
        if (ok) SignOutAbandoned(reply, result);
        return;
    }
    m_loginReply.clear();
    // The server's own answer came through: a refusal; anything else never reached it or was no answer.
    m_loginRefused = !ok && reply->error() == QNetworkReply::NoError && !text.isEmpty();
    if (!ok) {
        m_data.bLogin = false;
        emit LoginSignal(false, 0, 0, text);
        return;
    }
    // Token and flag are set before SignedInSignal, so its slots can already send requests. The
    // user type in State() follows only after that signal; LoginSignal comes last, when everything
    // is in place and the heartbeats run.
    m_data.strToken = result.strToken;
    m_data.bLogin = true;
    emit SignedInSignal(result.strConfName, result.strConfText);
    m_data.loginData.nUsrType = result.nUsrType;
    StartHeartBeats();
    emit LoginSignal(true, result.nUsrType, result.nAccessFlags, tr("VPN服务器登录成功"));
}

void ServerClient::SignOutAbandoned(QNetworkReply* reply, const stLoginResult& result) {
    // Without a token there is nothing to release, and signing out one equal to the current token
    // would end the live sign-in.
    if (result.strToken.isEmpty() || result.strToken == m_data.strToken) return;
    // Left alone it would hold the account at the server, which keeps one sign-in per account.
    const QUrl url = reply->url();
    // The address is rebuilt from the reply's scheme and authority, since m_data.loginData may
    // name another server by now. The answer carries the abandoned token, so OnLogoutReply ignores
    // it.
    m_protocol.Logout(Network(), url.scheme() + QStringLiteral("://") + url.authority(QUrl::FullyEncoded),
                      result.strToken);
}

void ServerClient::Logout() {
    emit SignOutStartSignal();
    m_loginReply.clear();
    // Decided by the token, not by bLogin: a sign-in that was lost still has its token and is
    // signed out at the server too. Token and flag stay until OnLogoutReply hears the answer, so
    // LogoutSignal comes later; without a token it is emitted at once.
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
    // The state is cleared before either signal, and SignedOutSignal comes before LogoutSignal.
    // When the sign-out fails the token is kept, so Logout can be tried again with it.
    if (ok) {
        m_data.bLogin = false;
        m_data.strToken.clear();
        text = tr("退出登录成功");
        emit SignedOutSignal();
    }
    emit LogoutSignal(ok, text);
}

// Login gets past its first check only when bLogin is already false, as after a dropped line,
// because Logout with a token leaves the flag to the server's answer. The stored data is passed by
// value, so Login can assign to m_data.loginData without reading from what it overwrites.
void ServerClient::Reconnect() {
    Logout();
    Login(m_data.loginData);
}

void ServerClient::StartHeartBeats() {
    // Ends the previous connection first; a second one would send two beats per tick. The interval
    // is read here, so a later SetHeartBeatInterval reaches the timer only at the next start. The
    // first beat goes out one interval after the sign-in.
    StopHeartBeats();
    m_heartBeatConnection = connect(m_heartBeat, &QTimer::timeout, this, &ServerClient::SendHeartBeats);
    m_heartBeat->start(m_heartBeatMs);
}

// May be called before any start: the connection is then empty and disconnecting it does nothing.
void ServerClient::StopHeartBeats() {
    disconnect(m_heartBeatConnection);
    if (m_heartBeat->isActive()) m_heartBeat->stop();
}

void ServerClient::SendHeartBeats() {
    // Repeats at each tick while the sign-in is lost and the timer runs; this is also how a
    // LoseSignIn without bTell gets reported.
    if (!m_data.bLogin) emit DropLineSignal();
    // One at a time: a silent server must not collect a beat per tick.
    if (IsPending(ServerProtocol::PathBeats)) return;
    QNetworkReply* reply = m_protocol.SendHeartBeats(Network(), m_data.loginData.strServer, m_data.strToken);
    // No answer within the interval is a failed beat, as a transport failure is.
    QTimer::singleShot(m_heartBeatMs, reply, [reply] {
        // The reply is the timer's context object, so its deletion cancels the call and the
        // captured pointer cannot dangle. With the default 10000 ms, a beat unanswered after ten
        // seconds is aborted; abort() still emits finished, which brings it to OnHeartBeatReply.
        if (reply->isRunning()) reply->abort();
    });
}

void ServerClient::OnHeartBeatReply(QNetworkReply* reply) {
    if (!SentWithCurrentToken(reply)) return;
    QString text;
    bool bDropLine = false;
    const bool ok = m_protocol.ParseHeartBeats(reply, text, bDropLine);
    // Stricter than DropIfLost: a beat that merely failed ends the sign-in too, while other
    // operations need bDropLine for that. A good beat emits nothing.
    if (!ok || bDropLine) {
        m_data.bLogin = false;
        emit DropLineSignal();
    }
}

// ---------------------------------------------------------------- requests

void ServerClient::QueryAllUsrs() {
    // Server and token are read at the moment of the call, here and in the slots below, so a
    // request belongs to the sign-in current at that time.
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
    // Neither the record nor the new password is checked here; both go to m_protocol as given.
    if (CheckLogin())
        m_protocol.ModifyUsrPasswd(Network(), m_data.loginData.strServer, m_data.strToken, data, strUsrPasswd);
}

void ServerClient::ModifyUsrComment(stUsrInfoData data) {
    if (CheckLogin()) m_protocol.ModifyUsrComment(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::AddDevice(stBoxData data) {
    // A successful change does not make this client fetch the list again; whoever shows it has to
    // call QueryBoxList.
    if (CheckLogin()) m_protocol.AddDevice(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::RemoveDevice(stBoxData data) {
    if (CheckLogin()) m_protocol.RemoveDevice(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::ModifyDevice(stBoxData data) {
    if (CheckLogin()) m_protocol.ModifyDevice(Network(), m_data.loginData.strServer, m_data.strToken, data);
}

void ServerClient::QueryUsrDeviceAssocInfo(QString strUsrName) {
    // Requests for several users may overlap: the answer's signal names its user, taken from the
    // "user" item of the URL.
    if (CheckLogin())
        m_protocol.QueryUsrDeviceAssocInfo(Network(), m_data.loginData.strServer, m_data.strToken, strUsrName);
}

void ServerClient::SetUsrDeviceAssocInfo(QString strUsrName, QVector<stBoxAssocData> data) {
    // The result signal carries no user name, so two of these in flight cannot be told apart by
    // their answers.
    if (CheckLogin())
        m_protocol.SetUsrDeviceAssocInfo(Network(), m_data.loginData.strServer, m_data.strToken, strUsrName, data);
}

void ServerClient::QueryDeviceAssocUsrInfo(QString strBoxSN) {
    // As with the users' devices, the signal returns the serial asked about, here from the "sn"
    // item.
    if (CheckLogin())
        m_protocol.QueryDeviceAssocUsrInfo(Network(), m_data.loginData.strServer, m_data.strToken, strBoxSN);
}

void ServerClient::SetDeviceAssocUsrInfo(QString strBoxSN, QVector<stUsrAssocData> data) {
    if (CheckLogin())
        m_protocol.SetDeviceAssocUsrInfo(Network(), m_data.loginData.strServer, m_data.strToken, strBoxSN, data);
}

void ServerClient::QueryBoxList() {
    // Sends even if an earlier list request is still unanswered; a periodic caller asks IsPending
    // first.
    if (CheckLogin()) m_protocol.QueryBoxList(Network(), m_data.loginData.strServer, m_data.strToken);
}

void ServerClient::QueryBoxInfo(stBoxData data) {
    // The signal repeats no query item, so the returned record is all a receiver has to match the
    // answer with its request.
    if (CheckLogin()) m_protocol.QueryBoxInfo(Network(), m_data.loginData.strServer, m_data.strToken, data);
}
