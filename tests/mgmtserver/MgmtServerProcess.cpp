/*
 * Starts the server as a child process, learns its port from the line it prints, and turns HTTP
 * exchanges with it into HttpReply values. Start has to succeed before any request, because m_port
 * is 0 until then. Get and Post encode the query and go through Send, which blocks until the reply
 * is in or a limit passes; Raw and GetRawUrl bypass the HTTP client and write to a socket of their
 * own. The sign-in, user and box helpers are built on Get and Post, and those for administrator
 * actions need a token from Login. An m_tlsCert that is not empty switches Start, Address and Send
 * to TLS.
 */
#include "MgmtServerProcess.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

const QByteArray MgmtServerProcess::kAdminPassword = "AdminPass2024";

MgmtServerProcess::MgmtServerProcess() {
    // Keeps a proxy configured on the machine from taking the requests meant for loopback.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

MgmtServerProcess::~MgmtServerProcess() {
    // Runs while all members still exist. m_dir is declared first and so destroyed last, which
    // removes the temporary folder after the server has been stopped.
    Stop();
}

QString MgmtServerProcess::Program() {
    // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral(TARVO_MGMT_SERVER_EXE);
}

QByteArray MgmtServerProcess::Md5Upper(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper();
}

// Returns false when the program does not start within 10 seconds, exits before it reports its
// port, or stays silent for 30. In the last case the process is still running, and Stop or the
// destructor ends it.
bool MgmtServerProcess::Start(const QStringList& extraArgs, const QByteArray& adminPassword, const QString& dbPath) {
    // m_dir lives as long as this object, so a second Start without a path opens the same database
    // again, as restart tests need.
    m_dbPath = dbPath.isEmpty() ? m_dir.filePath("mgmt.db") : dbPath;
    // Output of an earlier run still contains its listening line, which would match at once and
    // yield the old port.
    m_output.clear();
    m_port = 0;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Values set in the developer's shell must not reach the server; with an empty adminPassword
    // it sees no such variable at all.
    env.remove("TARVO_ADMIN_PASSWORD");
    env.remove("TARVO_BOX_KEY");
    if (!adminPassword.isEmpty()) env.insert("TARVO_ADMIN_PASSWORD", QString::fromUtf8(adminPassword));
    m_process.setProcessEnvironment(env);
    // The server's log goes to the test's stderr, where ctest shows it for a failed test, unless the test
    // wants to read it.
    if (m_errorLogFile.isEmpty()) {
        // The channel mode is set in both branches because m_process keeps it from one Start to
        // the next.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    } else {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(m_errorLogFile, QIODevice::Append);
    }
    QStringList tls;
    if (!m_tlsCert.isEmpty()) tls = QStringList{"--tls-cert", m_tlsCert, "--tls-key", m_tlsKey};
    // Port 0 lets the system choose, which is why the port has to be read back from the output
    // below.
    TestSupport::SetLinuxProgram(
        m_process, Program(),
        QStringList{"--listen", "127.0.0.1:0", "--db", m_dbPath, "--hash-cost", "min"} + tls + extraArgs);
    m_process.start();
    if (!m_process.waitForStarted(10000)) return false;

    // MultilineOption makes ^ and $ work per line, so other output may come before this line.
    static const QRegularExpression listening("^listening on 127\\.0\\.0\\.1:(\\d+)$",
                                              QRegularExpression::MultilineOption);
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 30000) {
        // Short waits keep the loop responsive to an exit, and the wait itself lets QProcess
        // notice output and exit without a running event loop.
        m_process.waitForReadyRead(200);
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        const auto match = listening.match(m_output);
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            return true;
        }
        // Checked after the output has been read and matched, so the last words of a server that
        // exits are in Log().
        if (m_process.state() == QProcess::NotRunning) return false;
    }
    return false;
}

// Address and Send follow the new values at once, the server at its next Start, so call this while
// it is stopped.
void MgmtServerProcess::SetTls(const QString& certFile, const QString& keyFile, const QString& caFile) {
    m_tlsCert = certFile;
    m_tlsKey = keyFile;
    m_tlsCa = caFile;
}

QString MgmtServerProcess::Address() const {
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(m_port);
    return m_tlsCert.isEmpty() ? hostPort : QStringLiteral("https://") + hostPort;
}

int MgmtServerProcess::Stop() {
    if (m_process.state() == QProcess::NotRunning) {
        // Repeats the result of the last run, so calling Stop twice is harmless; a process that
        // was never started gives 0.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    m_network.clearConnectionCache();  // idle connections would only delay the stop
    m_process.terminate();
    if (!m_process.waitForFinished(20000)) {
        m_process.kill();
        // Waits for the killed process to be gone; the result is -1 even if that succeeds, because
        // the stop was not orderly.
        m_process.waitForFinished(5000);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void MgmtServerProcess::Kill() {
    TestSupport::KillLinuxProgram(m_process, 20000);
}

bool MgmtServerProcess::IsRunning() const {
    return m_process.state() == QProcess::Running;
}

// Values are encoded byte by byte, so invalid UTF-8 survives: 0xFF becomes %FF. Order and
// duplicates are kept. Path "/x" with a = "1 2" and b = "&" gives "/x?a=1%202&b=%26".
static QByteArray PathAndQuery(const QString& path, const Items& items) {
    QByteArray out = path.toUtf8();
    for (int i = 0; i < items.size(); ++i) {
        out += (i == 0 ? "?" : "&") + QUrl::toPercentEncoding(QString::fromLatin1(items[i].first)) + "=" +
               items[i].second.toPercentEncoding();
    }
    return out;
}

HttpReply MgmtServerProcess::Get(const QString& path, const Items& items) {
    return Send("GET", PathAndQuery(path, items), QByteArray(), {});
}

HttpReply MgmtServerProcess::Post(const QString& path, const Items& items, const QByteArray& body,
                                  const QList<QPair<QByteArray, QByteArray>>& headers) {
    return Send("POST", PathAndQuery(path, items), body, headers);
}

HttpReply MgmtServerProcess::GetRawUrl(const QByteArray& pathAndQuery) {
    // Connection: close makes the server end the connection after its reply; without it Raw would
    // wait out its full 20 seconds.
    return Raw("GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// Uses plain TCP, so the server has to be running without TLS. An unreachable server or an answer
// that is not HTTP/1.x leaves status at 0.
HttpReply MgmtServerProcess::Raw(const QByteArray& request) {
    HttpReply result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(10000)) return result;
    socket.write(request);
    QByteArray answer;
    QElapsedTimer elapsed;
    elapsed.start();
    while (socket.state() == QAbstractSocket::ConnectedState && elapsed.elapsed() < 20000) {
        socket.waitForReadyRead(200);
        answer += socket.readAll();
    }
    // Picks up bytes that arrived together with the close, after which the loop no longer runs.
    answer += socket.readAll();
    const int headEnd = answer.indexOf("\r\n\r\n");
    // "HTTP/1.1 404 Not Found" splits into "HTTP/1.1", "404" and so on, so the second part is the
    // status.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/1.")) return result;
    result.status = statusLine[1].toInt();
    // The body is everything after the blank line, as sent: a chunked transfer encoding is not
    // undone here.
    result.body = answer.mid(headEnd + 4);
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    result.isObject = doc.isObject();
    result.json = doc.object();
    return result;
}

HttpReply MgmtServerProcess::Send(const QByteArray& verb, const QByteArray& pathAndQuery, const QByteArray& body,
                                  const QList<QPair<QByteArray, QByteArray>>& headers) {
    const QByteArray scheme = m_tlsCert.isEmpty() ? "http" : "https";
    // StrictMode keeps QUrl from repairing the text, so the query stays as PathAndQuery encoded
    // it.
    const QUrl url =
        QUrl::fromEncoded(scheme + "://127.0.0.1:" + QByteArray::number(m_port) + pathAndQuery, QUrl::StrictMode);
    QNetworkRequest request(url);
    if (!m_tlsCert.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Replaces the system's list instead of adding to it, so the certificates in m_tlsCa are
        // the sole trust anchors.
        ssl.setCaCertificates(QSslCertificate::fromPath(m_tlsCa));
        request.setSslConfiguration(ssl);
    }
    // Set before the caller's headers, so a test can replace the content type with its own.
    if (verb == "POST") request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json;charset=UTF-8");
    for (const auto& header : headers) request.setRawHeader(header.first, header.second);
    QNetworkReply* reply = verb == "POST" ? m_network.post(request, body) : m_network.get(request);

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(20000);
    // The signal would be lost on a reply that had already finished, and the loop would then run
    // until the timeout.
    if (!reply->isFinished()) loop.exec();

    HttpReply result;
    if (reply->isFinished()) {
        // An HTTP error such as 404 also counts as finished and keeps its status and body; a
        // failed connection has no status attribute, which converts to 0.
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        // A body that is not a JSON object leaves json empty, so Code() gives -1 and Succeeded()
        // false.
        const QJsonDocument doc = QJsonDocument::fromJson(result.body);
        result.isObject = doc.isObject();
        result.json = doc.object();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return result;
}

QByteArray MgmtServerProcess::Login(const QByteArray& user, const QByteArray& password) {
    const HttpReply reply = Get(ServerPaths::PathLogin,
                                {{"user", user}, {"domain", ""}, {"password", Md5Upper(password)}, {"ver", "2.0.1"}});
    return reply.Succeeded() ? reply.json.value("token").toString().toUtf8() : QByteArray();
}

bool MgmtServerProcess::AccountFree(const QByteArray& user, const QByteArray& password) {
    const QByteArray token = Login(user, password);
    // The logout is sent only after a successful sign-in, and its own success is part of the
    // answer.
    return !token.isEmpty() && Get(ServerPaths::PathLogout, {{"token", token}}).Succeeded();
}

bool MgmtServerProcess::AddUser(const QByteArray& adminToken, const QByteArray& user, const QByteArray& password,
                                int permission) {
    const HttpReply reply = Get(ServerPaths::PathUsrAdd, {{"token", adminToken},
                                                          {"user", user},
                                                          {"password", Md5Upper(password)},
                                                          {"remark", ""},
                                                          {"permission", QByteArray::number(permission)}});
    // A reply without an error field has Code() -1 and so counts as a failure, even if it says
    // succeed.
    return reply.Succeeded() && reply.Code() == 0;
}

bool MgmtServerProcess::AddBox(const QByteArray& token, const QByteArray& sn, const QByteArray& alias) {
    const HttpReply reply =
        Get(ServerPaths::PathAddDevice,
            {{"token", token}, {"sn", sn}, {"alias", alias}, {"password", Md5Upper("")}, {"remark", ""}});
    return reply.Succeeded() && reply.Code() == 0;
}

// For A1 and B2 the body is {"devices":[{"sn":"A1","contact":true},{"sn":"B2","contact":true}]};
// an empty list sends an empty array. The serials are inserted as they are and must not contain
// quotes or backslashes.
bool MgmtServerProcess::Associate(const QByteArray& adminToken, const QByteArray& user, const QList<QByteArray>& sns) {
    QByteArray body = "{\"devices\":[";
    for (int i = 0; i < sns.size(); ++i)
        body += (i ? "," : "") + QByteArray("{\"sn\":\"") + sns[i] + "\",\"contact\":true}";
    body += "]}";
    const HttpReply reply = Post(ServerPaths::PathUsrDeviceContactSet, {{"token", adminToken}, {"user", user}}, body);
    return reply.Succeeded() && reply.Code() == 0;
}

HttpReply MgmtServerProcess::Report(const QByteArray& sn, const Items& more) {
    return Get(ServerPaths::PathBoxReport, Items{{"sn", sn}} + more);
}
