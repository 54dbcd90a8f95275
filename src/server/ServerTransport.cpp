#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "server/JsonReader.h"
#include "server/ServerProtocol.h"

// The transport: the server address, TLS, sending a request and taking its reply's body within bounds.

ServerProtocol::~ServerProtocol() = default;

QString ServerProtocol::ServerBase(const QString& strServer, QString* error) {
    if (!strServer.contains(QLatin1String("://"))) return QStringLiteral("http://") + strServer;
    const QUrl url(strServer, QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool bOk = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                     !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
                     (url.path().isEmpty() || url.path() == QLatin1String("/"));
    if (!bOk) {
        if (error) *error = QCoreApplication::translate("ServerProtocol", "登录服务器地址无效：%1").arg(strServer);
        return QString();
    }
    return scheme + QStringLiteral("://") + url.authority(QUrl::FullyEncoded);
}

bool ServerProtocol::MakeSslConfiguration(const QString& caFile, QSslConfiguration& out, QString& error) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    if (!caFile.isEmpty()) {
        // A CA file far larger than any bundle is not read whole.
        constexpr qint64 kMaxCaFileSize = 4 * 1024 * 1024;
        QFile file(caFile);
        if (!file.exists()) {
            error = QCoreApplication::translate("ServerProtocol", "服务器CA证书文件不存在：%1").arg(caFile);
            return false;
        }
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCaFileSize) {
            error = QCoreApplication::translate("ServerProtocol", "服务器CA证书文件无法读取：%1").arg(caFile);
            return false;
        }
        QList<QSslCertificate> certificates = QSslCertificate::fromData(file.read(kMaxCaFileSize), QSsl::Pem);
        certificates.erase(std::remove_if(certificates.begin(), certificates.end(),
                                          [](const QSslCertificate& c) { return c.isNull(); }),
                           certificates.end());
        if (certificates.isEmpty()) {
            error = QCoreApplication::translate("ServerProtocol", "服务器CA证书文件中没有证书：%1").arg(caFile);
            return false;
        }
        // Naming CA certificates ends Qt's loading of the system's on demand, so they are named too (read
        // once: the system's store does not change while the client runs).
        static const QList<QSslCertificate> systemCertificates = QSslConfiguration::systemCaCertificates();
        config.setCaCertificates(systemCertificates + certificates);
    }
    out = config;
    return true;
}

namespace {

QString CertificateFault(const QSslError& fault) {
    switch (fault.error()) {
        case QSslError::HostNameMismatch:
            return QCoreApplication::translate("ServerProtocol", "证书上的名称与服务器地址不符");
        case QSslError::CertificateExpired:
            return QCoreApplication::translate("ServerProtocol", "证书已过期");
        case QSslError::CertificateNotYetValid:
            return QCoreApplication::translate("ServerProtocol", "证书尚未生效");
        case QSslError::CertificateRevoked:
            return QCoreApplication::translate("ServerProtocol", "证书已被吊销");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::CertificateRejected:
            return QCoreApplication::translate("ServerProtocol", "证书的签发者不受信任");
        default:
            return fault.errorString();
    }
}

constexpr char kTlsErrorsProperty[] = "tarvoTlsErrors";

}  // namespace

void ServerProtocol::KeepTlsErrors(QNetworkReply* reply) {
    // Nothing ignores the faults, so the handshake fails and the request is never sent.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& faults) {
        QStringList texts = reply->property(kTlsErrorsProperty).toStringList();
        for (const QSslError& fault : faults) {
            const QString text = CertificateFault(fault);
            if (!texts.contains(text)) texts << text;
        }
        reply->setProperty(kTlsErrorsProperty, texts);
    });
}

QString ServerProtocol::TlsFailureText(QNetworkReply* reply) {
    if (!reply) return QString();
    const QStringList faults = reply->property(kTlsErrorsProperty).toStringList();
    if (!faults.isEmpty())
        return QCoreApplication::translate("ServerProtocol", "服务器证书无效：%1")
            .arg(faults.join(QCoreApplication::translate("ServerProtocol", "；")));
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return QCoreApplication::translate("ServerProtocol", "无法与服务器建立加密连接：%1").arg(reply->errorString());
    return QString();
}

QNetworkRequest ServerProtocol::Request(const QString& strServer, const QByteArray& pathAndQuery) const {
    QNetworkRequest request(QUrl(ServerBase(strServer) + QString::fromLatin1(pathAndQuery)));
    // A redirect could take the request, token and all, to another server or to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Naming the encoding ourselves keeps Qt from asking for gzip and inflating it before the body is counted.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    // A server that takes the request and never answers must not leave it pending for good.
    if (m_timeoutMs > 0) request.setTransferTimeout(m_timeoutMs);
    if (m_ssl && !m_ssl->isNull()) request.setSslConfiguration(*m_ssl);
    return request;
}

QNetworkReply* ServerProtocol::Get(QNetworkAccessManager* manager, const QString& strServer,
                                   const QByteArray& pathAndQuery) const {
    QNetworkReply* reply = manager->get(Request(strServer, pathAndQuery));
    KeepTlsErrors(reply);
    LimitReplySize(reply);
    return reply;
}

QNetworkReply* ServerProtocol::Post(QNetworkAccessManager* manager, const QString& strServer,
                                    const QByteArray& pathAndQuery, const QByteArray& body) const {
    QNetworkRequest request = Request(strServer, pathAndQuery);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json;charset=UTF-8"));
    QNetworkReply* reply = manager->post(request, body);
    KeepTlsErrors(reply);
    LimitReplySize(reply);
    return reply;
}

namespace {

// The body of a reply sent through Get/Post, taken from the reply as it arrives. Reading it at once is what
// lets the network thread go on reading while the size is checked (see LimitReplySize).
class ReplyBody : public QObject {
public:
    static constexpr char kName[] = "tarvoReplyBody";
    explicit ReplyBody(QNetworkReply* reply) : QObject(reply) { setObjectName(QLatin1String(kName)); }
    static ReplyBody* Of(QNetworkReply* reply) {
        return reply->findChild<ReplyBody*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    }
    QByteArray bytes;
    bool bRefused = false;  // too large, or in an encoding we did not ask for
};

// We ask for the body as it is: any other encoding would have to be inflated past the size bound.
bool EncodedBody(const QNetworkReply* reply) {
    const QByteArray encoding = reply->rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

}  // namespace

void ServerProtocol::LimitReplySize(QNetworkReply* reply) {
    if (!reply) {
        return;
    }
    // Left to itself the network thread reads as fast as the sender writes and queues it all for this
    // thread, which sees the size only once that queue is worked off: hundreds of megabytes from a fast
    // sender before the bound below is checked. A read buffer holds it to a little ahead of what this
    // thread has taken, and taking every arrival at once keeps it reading.
    reply->setReadBufferSize(kReadAheadSize);
    auto* body = new ReplyBody(reply);
    auto abortIf = [reply, body](bool bRefuse) {
        if (bRefuse && reply->isRunning()) {
            body->bRefused = true;
            body->bytes.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, abortIf] {
        bool bOk = false;
        const qint64 nLength = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&bOk);
        abortIf((bOk && nLength > kMaxReplyBodySize) || EncodedBody(reply));
        // One allocation for a body of announced size, with room for an in-place parse behind it.
        if (bOk && nLength > 0 && nLength <= kMaxReplyBodySize && body->bytes.isEmpty())
            body->bytes.reserve(static_cast<int>(nLength) + JsonReader::kPadding);
    });
    // Every arrival of data is checked (readyRead); the progress signal alone is throttled.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, abortIf] {
        if (body->bRefused) return;
        const qint64 nAvailable = reply->bytesAvailable();
        if (body->bytes.size() + nAvailable > kMaxReplyBodySize) {
            abortIf(true);
            return;
        }
        const int nOld = body->bytes.size();
        body->bytes.resize(nOld + static_cast<int>(nAvailable));
        const qint64 nRead = reply->read(body->bytes.data() + nOld, nAvailable);
        body->bytes.resize(nOld + static_cast<int>(qMax<qint64>(nRead, 0)));
    });
}

QByteArray ServerProtocol::ReadReplyBody(QNetworkReply* reply) {
    if (!reply) {
        return QByteArray();
    }
    if (EncodedBody(reply)) return QByteArray();
    QByteArray body;
    if (ReplyBody* taken = ReplyBody::Of(reply)) {
        if (taken->bRefused) return QByteArray();
        body = std::exchange(taken->bytes, QByteArray());
    }
    const qint64 nAvailable = reply->bytesAvailable();
    if (nAvailable < 0 || body.size() + nAvailable > kMaxReplyBodySize) {
        return QByteArray();
    }
    const int nOld = body.size();
    const int nSize = nOld + static_cast<int>(nAvailable);
    if (body.capacity() < nSize + JsonReader::kPadding) {
        body.reserve(nSize + JsonReader::kPadding);
    }
    body.resize(nSize);
    const qint64 nRead = nAvailable > 0 ? reply->read(body.data() + nOld, nAvailable) : 0;
    body.resize(nOld + static_cast<int>(qMax<qint64>(nRead, 0)));
    return body;
}
