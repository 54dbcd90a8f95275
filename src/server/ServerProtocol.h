#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QVector>
#include <optional>

#include "server/ServerRecords.h"
#include "wire/ServerPaths.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// The management server protocol: builds and sends every request, and parses every reply into a success
// flag, a result text for the user, a lost-sign-in flag (the server no longer accepts the token) and the
// records of the reply. Its one state is the TLS configuration its requests to an https server carry; each
// owner keeps one next to its own QNetworkAccessManager.
//
// Each parser exists twice: on a finished QNetworkReply (what the clients call) and on a body (plus the
// request URL where the reply depends on it), which is what the reply overload ends in. Parsers never throw;
// any malformed, oversized or empty body ends in failure with the operation's default text.
//
// The parts live apart: sending and TLS in ServerTransport.cpp, the requests in ServerRequests.cpp, the
// replies in ServerReplies.cpp and the result texts of every reply code in ReplyTexts.cpp.
class ServerProtocol : public ServerPaths {
public:
    // Largest reply body accepted, in bytes. Requests sent through Get/Post abort a reply that grows past
    // it, and every parser refuses a larger body. A list of 10,000 boxes is about 1.5 MB.
    static constexpr qint64 kMaxReplyBodySize = 16 * 1024 * 1024;
    // How far the network thread may read ahead of this thread's taking a reply's body.
    static constexpr qint64 kReadAheadSize = 1024 * 1024;
    // A request that moves no byte for this long is aborted and ends as a failed reply.
    static constexpr int kRequestTimeoutMs = 30000;

    // The request paths are ServerPaths' (ServerProtocol::PathLogin, ...), shared with the test server; the
    // reply routers look replies up by the same strings.

    ServerProtocol() = default;
    virtual ~ServerProtocol();

    // MD5 of the UTF-8 bytes (up to a first zero byte) as 32 upper-case hexadecimal digits.
    static QString Md5Upper(const QString& strPasswd);

    // --- transport: ServerBase(server) + pathAndQuery (already encoded) ---

    // The start of every request URL for a server setting: "https://host[:port]" or "http://host[:port]"
    // when the setting names that scheme (in any case, with at most a final "/" behind), else "http://" +
    // the setting as it is. Empty, with the user's text in *error, for another scheme, or a user, path,
    // query or fragment beside host and port.
    static QString ServerBase(const QString& strServer, QString* error = nullptr);
    // The TLS settings of a sign-in to an https server: the system's CA certificates, plus those in caFile
    // (PEM) when it is named; the server's certificate and host name are always checked; TLS 1.2 or later.
    // False, with the user's text in error, when caFile is missing, unreadable or holds no certificate.
    static bool MakeSslConfiguration(const QString& caFile, QSslConfiguration& out, QString& error);
    // Requests to an https server carry this configuration (Qt's default when none is set).
    void SetSslConfiguration(const std::optional<QSslConfiguration>& config) { m_ssl = config; }
    // Time-out of the requests sent from now on (kRequestTimeoutMs unless set); tests shorten it.
    void SetRequestTimeout(int ms) { m_timeoutMs = ms; }
    // The user's text for a reply that failed in the TLS handshake (with the certificate's faults when it
    // was refused); empty for any other reply. The reply parsers give it in place of their own text.
    static QString TlsFailureText(QNetworkReply* reply);

    QNetworkReply* Get(QNetworkAccessManager* manager, const QString& strServer, const QByteArray& pathAndQuery) const;
    QNetworkReply* Post(QNetworkAccessManager* manager, const QString& strServer, const QByteArray& pathAndQuery,
                        const QByteArray& body) const;

    // --- requests; each sends one request and returns at once (the reply arrives through the manager) ---
    QNetworkReply* Login(QNetworkAccessManager* manager, const stLoginData& data) const;
    QNetworkReply* Logout(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken) const;
    QNetworkReply* QueryAllUsrs(QNetworkAccessManager* manager, const QString& strServer,
                                const QString& strToken) const;
    QNetworkReply* QuerySingleUsr(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                                  const QString& strUsrName) const;
    QNetworkReply* RegisterUsr(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                               const stUsrInfoData& data) const;
    QNetworkReply* DropUsr(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                           const QString& strUsrName) const;
    QNetworkReply* ModifyUsrPasswd(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                                   const stUsrInfoData& data, const QString& strUsrPasswd) const;
    QNetworkReply* ModifyUsrComment(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                                    const stUsrInfoData& data) const;
    QNetworkReply* QueryUsrDeviceAssocInfo(QNetworkAccessManager* manager, const QString& strServer,
                                           const QString& strToken, const QString& strUsrName) const;
    QNetworkReply* SetUsrDeviceAssocInfo(QNetworkAccessManager* manager, const QString& strServer,
                                         const QString& strToken, const QString& strUsrName,
                                         const QVector<stBoxAssocData>& data) const;
    QNetworkReply* QueryDeviceAssocUsrInfo(QNetworkAccessManager* manager, const QString& strServer,
                                           const QString& strToken, const QString& strBoxSN) const;
    QNetworkReply* SetDeviceAssocUsrInfo(QNetworkAccessManager* manager, const QString& strServer,
                                         const QString& strToken, const QString& strBoxSN,
                                         const QVector<stUsrAssocData>& data) const;
    QNetworkReply* AddDevice(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                             const stBoxData& data) const;
    QNetworkReply* RemoveDevice(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                                const stBoxData& data) const;
    QNetworkReply* ModifyDevice(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                                const stBoxData& data) const;
    QNetworkReply* QueryBoxList(QNetworkAccessManager* manager, const QString& strServer,
                                const QString& strToken) const;
    QNetworkReply* QueryBoxInfo(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                                const stBoxData& data) const;
    QNetworkReply* SetBoxVpn(QNetworkAccessManager* manager, const QString& strServer, const QString& strToken,
                             const QString& strSN, const QString& strPasswd, bool bOn) const;
    QNetworkReply* SendHeartBeats(QNetworkAccessManager* manager, const QString& strServer,
                                  const QString& strToken) const;

    // --- replies: return the success flag; strErrMsg gets the result text, bDropLine the lost-sign-in flag ---
    bool ParseLogin(QNetworkReply* reply, stLoginResult& result, QString& strErrMsg, bool& bDropLine) const;
    bool ParseLogin(const QByteArray& body, stLoginResult& result, QString& strErrMsg, bool& bDropLine) const;
    bool ParseLogout(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseLogout(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;
    bool ParseHeartBeats(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseHeartBeats(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;

    bool ParseQueryAllUsrs(QNetworkReply* reply, QVector<stUsrInfoData>& usrs, QString& strErrMsg,
                           bool& bDropLine) const;
    bool ParseQueryAllUsrs(const QByteArray& body, QVector<stUsrInfoData>& usrs, QString& strErrMsg,
                           bool& bDropLine) const;
    bool ParseQuerySingleUsr(QNetworkReply* reply, stUsrInfoData& usr, QString& strErrMsg, bool& bDropLine) const;
    bool ParseQuerySingleUsr(const QByteArray& body, stUsrInfoData& usr, QString& strErrMsg, bool& bDropLine) const;
    bool ParseRegisterUsr(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseRegisterUsr(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;
    bool ParseDropUsr(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseDropUsr(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;
    bool ParseModifyUsrPasswd(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseModifyUsrPasswd(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;
    bool ParseModifyUsrComment(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseModifyUsrComment(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;

    bool ParseQueryUsrDeviceAssocInfo(QNetworkReply* reply, QVector<stBoxAssocData>& data, QString& strErrMsg,
                                      bool& bDropLine) const;
    bool ParseQueryUsrDeviceAssocInfo(const QByteArray& body, QVector<stBoxAssocData>& data, QString& strErrMsg,
                                      bool& bDropLine) const;
    bool ParseSetUsrDeviceAssocInfo(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseSetUsrDeviceAssocInfo(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;
    bool ParseQueryDeviceAssocUsrInfo(QNetworkReply* reply, QVector<stUsrAssocData>& data, QString& strErrMsg,
                                      bool& bDropLine) const;
    bool ParseQueryDeviceAssocUsrInfo(const QByteArray& body, QVector<stUsrAssocData>& data, QString& strErrMsg,
                                      bool& bDropLine) const;
    bool ParseSetDeviceAssocUsrInfo(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseSetDeviceAssocUsrInfo(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;

    bool ParseAddDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseAddDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;
    bool ParseRemoveDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseRemoveDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;
    bool ParseModifyDevice(QNetworkReply* reply, QString& strErrMsg, bool& bDropLine) const;
    bool ParseModifyDevice(const QByteArray& body, QString& strErrMsg, bool& bDropLine) const;
    bool ParseQueryBoxList(QNetworkReply* reply, QVector<stBoxData>& boxes, QString& strErrMsg, bool& bDropLine) const;
    bool ParseQueryBoxList(const QByteArray& body, QVector<stBoxData>& boxes, QString& strErrMsg,
                           bool& bDropLine) const;
    // The box status and the networking switch take the serial number (and the switch direction) from the
    // query items of the request URL.
    bool ParseQueryBoxInfo(QNetworkReply* reply, stBoxData& box, QString& strErrMsg, bool& bDropLine) const;
    bool ParseQueryBoxInfo(const QByteArray& body, const QUrl& url, stBoxData& box, QString& strErrMsg,
                           bool& bDropLine) const;
    bool ParseSetBoxVpn(QNetworkReply* reply, stBoxData& box, QString& strErrMsg, bool& bDropLine) const;
    bool ParseSetBoxVpn(const QByteArray& body, const QUrl& url, stBoxData& box, QString& strErrMsg,
                        bool& bDropLine) const;

    // The whole body of a finished reply, with room behind it for an in-place parse; empty when the body is
    // larger than kMaxReplyBodySize or comes in a content encoding (every request asks for none).
    static QByteArray ReadReplyBody(QNetworkReply* reply);

    // Makes reply abort itself once its announced or received body exceeds kMaxReplyBodySize, or it announces
    // a content encoding (it then finishes with OperationCanceledError), and takes the body as it arrives, so that
    // neither the reply nor the network thread holds more than the bound. ReadReplyBody hands that body over (once).
    // Get and Post do this for every request they send.
    static void LimitReplySize(QNetworkReply* reply);

private:
    QNetworkRequest Request(const QString& strServer, const QByteArray& pathAndQuery) const;
    // Records the certificate faults of reply for TlsFailureText.
    static void KeepTlsErrors(QNetworkReply* reply);

    std::optional<QSslConfiguration> m_ssl;  // empty until set: a QSslConfiguration loads the TLS library
    int m_timeoutMs = kRequestTimeoutMs;
};
