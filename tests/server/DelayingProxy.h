#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay in front of a real server that holds back the answers on connections whose request starts
// with `heldPrefix` until Release(): lets a test deliver replies in an order the network could produce.
class DelayingProxy : public QObject {
    Q_OBJECT
public:
    DelayingProxy(quint16 targetPort, QByteArray heldPrefix) : m_target(targetPort), m_prefix(std::move(heldPrefix)) {
        connect(&m_server, &QTcpServer::newConnection, this, &DelayingProxy::Accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~DelayingProxy() override { qDeleteAll(m_pipes); }
    quint16 Port() const { return m_server.serverPort(); }
    int HeldConnections() const { return m_held; }

    void Release() {
        m_released = true;
        for (Pipe* p : qAsConst(m_pipes))
            if (p->held && p->client) {
                p->client->write(p->pending);
                p->pending.clear();
                p->held = false;
            }
    }

private:
    struct Pipe {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        bool held = false;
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
                if (!m_released && data.startsWith(m_prefix) && !pipe->held) {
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
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    quint16 m_target;
    QByteArray m_prefix;
    bool m_released = false;
    int m_held = 0;
    QList<Pipe*> m_pipes;
};
