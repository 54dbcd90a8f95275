#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A TCP relay in front of a real server that holds back the answers on connections whose request starts
// with `heldPrefix` (or whose request line `held` picks) until Release(): lets a test deliver replies in an
// order the network could produce.
class DelayingProxy : public QObject {
public:
    using Pick = std::function<bool(const QByteArray& requestLine)>;

    DelayingProxy(quint16 targetPort, QByteArray heldPrefix)
        : DelayingProxy(targetPort, [heldPrefix](const QByteArray& line) { return line.startsWith(heldPrefix); }) {}
    DelayingProxy(quint16 targetPort, Pick held) : m_target(targetPort), m_pick(std::move(held)) {
        connect(&m_server, &QTcpServer::newConnection, this, &DelayingProxy::Accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~DelayingProxy() override {
        // The sockets' last signals still look at their pipes.
        for (Pipe* pipe : qAsConst(m_pipes)) delete pipe->client;
        qDeleteAll(m_pipes);
    }
    quint16 Port() const { return m_server.serverPort(); }
    int HeldConnections() const { return m_held; }
    // Connections whose answer has come from the server and waits here.
    int HeldAnswers() const {
        int n = 0;
        for (const Pipe* p : m_pipes) n += p->held && !p->pending.isEmpty();
        return n;
    }

    void Release() {
        m_released = true;
        for (Pipe* p : qAsConst(m_pipes))
            if (p->held && p->client) {
                p->client->write(p->pending);
                p->pending.clear();
                p->held = false;
                if (p->upstreamClosed) p->client->disconnectFromHost();
            }
    }

private:
    struct Pipe {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        bool held = false;
        bool upstreamClosed = false;
        QByteArray pending;
    };

    void Accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* pipe = new Pipe;
            pipe->client = client;
            pipe->upstream = new QTcpSocket(client);
            m_pipes << pipe;
            pipe->upstream->connectToHost(QHostAddress::LocalHost, m_target);
            connect(client, &QTcpSocket::readyRead, this, [this, pipe] {
                const QByteArray data = pipe->client->readAll();
                if (!m_released && m_pick(data.left(data.indexOf('\n'))) && !pipe->held) {
                    pipe->held = true;
                    ++m_held;
                }
                pipe->upstream->write(data);
            });
            connect(pipe->upstream, &QTcpSocket::readyRead, this, [pipe] {
                const QByteArray data = pipe->upstream->readAll();
                if (pipe->held)
                    pipe->pending += data;
                else if (pipe->client)
                    pipe->client->write(data);
            });
            // The server closes idle connections (after its keep-alive time): the client must see that too,
            // or it sends its next request into a connection nobody reads.
            connect(pipe->upstream, &QTcpSocket::disconnected, this, [pipe] {
                pipe->upstreamClosed = true;
                if (!pipe->held && pipe->client) pipe->client->disconnectFromHost();
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    quint16 m_target;
    Pick m_pick;
    bool m_released = false;
    int m_held = 0;
    QList<Pipe*> m_pipes;
};
