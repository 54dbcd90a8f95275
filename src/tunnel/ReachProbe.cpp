/*
 * Times one TCP connect and reports how it ended, then keeps recent results by box. Start arms a
 * timer and a socket; whichever answers first calls Finish, which builds the result, drops the
 * socket and emits Finished. A non-null m_socket is the sign that a check is running.
 */
#include "tunnel/ReachProbe.h"

#include <QNetworkProxy>
#include <QTcpSocket>

QString ReachResult::Text() const {
    switch (outcome) {
        case Outcome::Reachable:
            return ReachProbe::tr("可达 (%1 ms)").arg(ms);
        case Outcome::Refused:
            return ReachProbe::tr("端口拒绝连接");
        case Outcome::TimedOut:
            return ReachProbe::tr("超时");
        case Outcome::Failed:
            break;
    }
    return error;
}

ReachProbe::ReachProbe(QObject* parent) : QObject(parent) {
    qRegisterMetaType<ReachResult>();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { Finish(ReachResult::Outcome::TimedOut); });
}

ReachProbe::~ReachProbe() {
    Drop();
}

void ReachProbe::Start(const QString& host, quint16 port) {
    Drop();
    m_host = host;
    m_port = port;
    m_socket = new QTcpSocket(this);
    // No proxy: the check is about the route through the tunnel.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::connected, this, [this] { Finish(ReachResult::Outcome::Reachable); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::ConnectionRefusedError)
            Finish(ReachResult::Outcome::Refused);
        else if (error == QAbstractSocket::SocketTimeoutError)
            Finish(ReachResult::Outcome::TimedOut);
        else
            Finish(ReachResult::Outcome::Failed, m_socket->errorString());
    });
    m_clock.start();
    m_timer.start(kTimeoutMs);
    m_socket->connectToHost(host, port);
}

void ReachProbe::Finish(ReachResult::Outcome outcome, const QString& error) {
    // No socket means the check has already ended, so one check reports once at most.
    if (!m_socket) return;
    ReachResult result;
    result.outcome = outcome;
    result.host = m_host;
    result.port = m_port;
    result.ms = m_clock.elapsed();
    result.error = error;
    result.when = QDateTime::currentDateTime();
    // Dropped before the signal, so a handler sees Running() as false and may call Start again at
    // once.
    Drop();
    emit Finished(result);
}

void ReachProbe::Drop() {
    m_timer.stop();
    if (!m_socket) return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    // Disconnected before the abort, so nothing the old socket emits can be taken for the next
    // check's answer. Deletion is deferred because this can run inside one of the socket's own
    // signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ReachHistory::Add(const QString& box, const ReachResult& result) {
    // The first result for a box creates its list here; with ten kept, an eleventh pushes out the
    // oldest at the end.
    QList<ReachResult>& list = m_byBox[box];
    list.prepend(result);
    while (list.size() > kKept) list.removeLast();
}
