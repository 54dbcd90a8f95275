#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay in front of the real management server that can hold every request back, so that the
// server looks hung to the client: the connection stays up, the reply never comes. Release() sends on
// what was held.
class StallRelay : public QObject {
public:
    explicit StallRelay(quint16 targetPort) : m_target(targetPort) {
        connect(&m_server, &QTcpServer::newConnection, this, &StallRelay::Accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~StallRelay() override {
        // The sockets' last signals still look at their pipes.
        for (Pipe* pipe : qAsConst(m_pipes)) delete pipe->client;
        qDeleteAll(m_pipes);
    }

    quint16 Port() const { return m_server.serverPort(); }
    void Stall() { m_stalled = true; }
    // Most requests starting with prefix held at once on connections the client still keeps.
    void Watch(const QByteArray& prefix) { m_watched = prefix; }
    int MostHeldAtOnce() const { return m_mostHeld; }
    bool HoldsRequests() const {
        for (const Pipe* pipe : m_pipes)
            if (!pipe->held.isEmpty()) return true;
        return false;
    }
    void Release() {
        m_stalled = false;
        for (Pipe* pipe : qAsConst(m_pipes)) {
            if (!pipe->held.isEmpty() && pipe->client) {
                Forward(pipe, pipe->held);
                pipe->held.clear();
            }
        }
    }

private:
    struct Pipe {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray held;
    };

    // The server may have dropped an idle connection while the relay kept the client's side up: the
    // request then goes on a new one.
    void Forward(Pipe* pipe, const QByteArray& data) {
        if (!pipe->upstream || pipe->upstream->state() == QAbstractSocket::UnconnectedState) Attach(pipe);
        pipe->upstream->write(data);
    }

    void Attach(Pipe* pipe) {
        if (pipe->upstream) pipe->upstream->deleteLater();
        pipe->upstream = new QTcpSocket(pipe->client);
        pipe->upstream->connectToHost(QHostAddress::LocalHost, m_target);
        QTcpSocket* upstream = pipe->upstream;
        connect(upstream, &QTcpSocket::readyRead, this, [pipe, upstream] {
            if (pipe->client) pipe->client->write(upstream->readAll());
        });
        // A hung server does not close connections: while stalled, the client's side stays up.
        connect(upstream, &QTcpSocket::disconnected, this, [this, pipe, upstream] {
            if (!m_stalled && pipe->held.isEmpty() && pipe->client && pipe->upstream == upstream)
                pipe->client->disconnectFromHost();
        });
    }

    void Accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* pipe = new Pipe;
            pipe->client = client;
            m_pipes << pipe;
            Attach(pipe);
            connect(client, &QTcpSocket::readyRead, this, [this, pipe] {
                const QByteArray data = pipe->client->readAll();
                if (m_stalled || !pipe->held.isEmpty()) {
                    pipe->held += data;
                    CountHeld();
                } else
                    Forward(pipe, data);
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    void CountHeld() {
        if (m_watched.isEmpty()) return;
        int held = 0;
        for (const Pipe* pipe : qAsConst(m_pipes))
            held += pipe->client && pipe->client->state() == QAbstractSocket::ConnectedState &&
                    pipe->held.startsWith(m_watched);
        m_mostHeld = qMax(m_mostHeld, held);
    }

    QTcpServer m_server;
    quint16 m_target;
    bool m_stalled = false;
    QByteArray m_watched;
    int m_mostHeld = 0;
    QList<Pipe*> m_pipes;
};
