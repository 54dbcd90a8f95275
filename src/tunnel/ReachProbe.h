#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

// Is a device behind the box answering on a TCP port? One connect, given up after a time-out; the socket
// works in the background, so the page never waits on it.
struct ReachResult {
    enum class Outcome { Reachable, Refused, TimedOut, Failed };
    Outcome outcome = Outcome::Failed;
    QString host;
    quint16 port = 0;
    qint64 ms = 0;  // Reachable: how long the connect took
    QString error;  // Failed: the system's words
    QDateTime when;

    // "可达 (12 ms)", "端口拒绝连接", "超时" or the system's error.
    QString Text() const;
};

class ReachProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 3000;

    explicit ReachProbe(QObject* parent = nullptr);
    ~ReachProbe() override;

    // A check already running is dropped without a result.
    void Start(const QString& host, quint16 port);
    bool Running() const { return m_socket != nullptr; }

signals:
    void Finished(const ReachResult& result);

private:
    void Finish(ReachResult::Outcome outcome, const QString& error = QString());
    void Drop();

    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_host;
    quint16 m_port = 0;
};

// The last checks per box for this session, newest first.
class ReachHistory {
public:
    static constexpr int kKept = 10;
    void Add(const QString& box, const ReachResult& result);
    QList<ReachResult> Of(const QString& box) const { return m_byBox.value(box); }

private:
    QHash<QString, QList<ReachResult>> m_byBox;
};

Q_DECLARE_METATYPE(ReachResult)
