#pragma once

// Runs the real management server as a child process on loopback and talks HTTP to it.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "wire/ServerPaths.h"

// Query items as raw bytes, so tests can send any byte sequence; percent-encoded on the way out.
using Items = QList<QPair<QByteArray, QByteArray>>;

struct HttpReply {
    int status = 0;  // 0: no HTTP reply at all
    QByteArray body;
    QJsonObject json;
    bool isObject = false;

    int Code() const { return json.value("error").toInt(-1); }
    bool Succeeded() const { return json.value("succeed").toBool(false); }
    // The envelope every reply must carry.
    bool HasEnvelope() const {
        return isObject && json.value("succeed").isBool() && json.value("error").isDouble() && json.contains("info");
    }
};

class MgmtServerProcess {
public:
    static const QByteArray kAdminPassword;

    MgmtServerProcess();
    ~MgmtServerProcess();
    MgmtServerProcess(const MgmtServerProcess&) = delete;
    MgmtServerProcess& operator=(const MgmtServerProcess&) = delete;

    static QString Program();
    static QByteArray Md5Upper(const QByteArray& text);

    // Starts on 127.0.0.1 with a free port, the minimum hash cost, the database in a temporary folder
    // (unless given) and the administrator password in the environment (unless empty).
    bool Start(const QStringList& extraArgs = {}, const QByteArray& adminPassword = kAdminPassword,
               const QString& dbPath = QString());
    // SIGTERM, then waits; the exit code, or -1 when it crashed or did not stop.
    int Stop();
    // SIGKILL, as when the machine or the process dies: no orderly close of anything.
    void Kill();
    bool IsRunning() const;
    QString Log() const { return m_output; }
    // Sends the server's log (its stderr) to this file instead of the test's stderr; set before Start.
    void SetErrorLogFile(const QString& path) { m_errorLogFile = path; }
    // Serves HTTPS with this certificate and key from the next Start on; the test's own requests trust the
    // certificates in caFile. Empty paths go back to plain HTTP.
    void SetTls(const QString& certFile, const QString& keyFile, const QString& caFile);
    // The server as the client's setting names it: "https://127.0.0.1:PORT", or "127.0.0.1:PORT" on HTTP.
    QString Address() const;

    quint16 Port() const { return m_port; }
    QString DbPath() const { return m_dbPath; }
    QString TempPath(const QString& name) const { return m_dir.filePath(name); }

    HttpReply Get(const QString& path, const Items& items = {});
    HttpReply Post(const QString& path, const Items& items, const QByteArray& body,
                   const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Sends bytes as they are over a fresh connection and reads the reply until the server closes it.
    HttpReply Raw(const QByteArray& request);
    // A GET of the path and query as given, not re-encoded.
    HttpReply GetRawUrl(const QByteArray& pathAndQuery);

    // Signs in; the token, or empty when refused.
    QByteArray Login(const QByteArray& user, const QByteArray& password);
    QByteArray AdminToken() { return Login("admin", kAdminPassword); }
    // True when the account holds no sign-in here (the server keeps one per account): it could sign in, and
    // that sign-in is ended again.
    bool AccountFree(const QByteArray& user, const QByteArray& password);
    // Adds an ordinary user through the administrator; true on success.
    bool AddUser(const QByteArray& adminToken, const QByteArray& user, const QByteArray& password, int permission = 0);
    bool AddBox(const QByteArray& token, const QByteArray& sn, const QByteArray& alias = "box");
    bool Associate(const QByteArray& adminToken, const QByteArray& user, const QList<QByteArray>& sns);
    HttpReply Report(const QByteArray& sn, const Items& more = {});

private:
    HttpReply Send(const QByteArray& verb, const QByteArray& pathAndQuery, const QByteArray& body,
                   const QList<QPair<QByteArray, QByteArray>>& headers);

    QTemporaryDir m_dir;
    TestSupport::PeerProcess m_process;
    QString m_dbPath;
    QString m_output;
    QString m_errorLogFile;
    QString m_tlsCert;
    QString m_tlsKey;
    QString m_tlsCa;
    quint16 m_port = 0;
    QNetworkAccessManager m_network;
};
