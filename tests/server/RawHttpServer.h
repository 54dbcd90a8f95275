#pragma once

// A tiny HTTP responder on loopback for what a real server cannot show: the exact bytes a request puts on the
// wire, and replies a real server never sends (too large, announced too large, never ending, redirected).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class RawHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Reply,           // answer with m_replyBody and close
        AnnounceHuge,    // headers announcing m_nStreamBytes, a few bytes, then stay silent
        StreamUnframed,  // no length: stream m_nStreamBytes of filler, then close
        Feed,            // m_feedHead, then filler written only as fast as the client takes it, until
                         // m_nStreamBytes are out (then close) or forever when m_nStreamBytes < 0
        FeedChunked,     // as Feed, in chunked transfer encoding (m_feedHead must announce it)
        Redirect,        // status m_nStatus with "Location: m_location", no body
        Silent,          // read the request and never answer, keeping the connection up
    };

    struct Request {
        QByteArray head;  // request line and headers, up to and including the blank line
        QByteArray body;
        QByteArray RequestLine() const { return head.left(head.indexOf("\r\n")); }
        QByteArray Header(const QByteArray& name) const {
            for (const QByteArray& line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
                    return line.mid(colon + 1).trimmed();
                }
            }
            return QByteArray();
        }
    };

    explicit RawHttpServer(QObject* parent = nullptr) : QObject(parent) {
        connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::Accept);
    }
    // The connections go first: their last signals still look at the members.
    ~RawHttpServer() override { qDeleteAll(m_server.findChildren<QTcpSocket*>()); }

    bool Listen(const QHostAddress& host = QHostAddress::LocalHost) { return m_server.listen(host, 0); }
    QString Address() const {
        return QStringLiteral("%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
    }

    Mode m_mode = Mode::Reply;
    QByteArray m_replyBody = R"({"succeed":true,"info":"","error":0})";
    QByteArray m_replyHeaders;  // more header lines for Reply, each ending in "\r\n"
    qint64 m_nStreamBytes = 0;
    QByteArray m_feedHead;
    int m_nStatus = 302;
    QByteArray m_location;
    QList<Request> m_requests;
    qint64 m_nFed = 0;           // filler bytes handed to the socket so far (Feed modes)
    bool m_bFeedClosed = false;  // the client closed the fed connection
    int m_nMaxUnanswered = 0;    // most requests held at once in Silent mode, by request line up to the '?'

    // The requests whose line starts with prefix.
    int Count(const QByteArray& prefix) const {
        int n = 0;
        for (const Request& request : m_requests) n += request.RequestLine().startsWith(prefix);
        return n;
    }

signals:
    void RequestReceived();

private:
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        }
    }

    void Read(QTcpSocket* socket) {
        QByteArray& buffer = m_pending[socket];
        buffer += socket->readAll();
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        Request request;
        request.head = buffer.left(headEnd + 4);
        const int length = request.Header("Content-Length").toInt();
        if (buffer.size() < headEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headEnd + 4, length);
        m_pending.remove(socket);
        m_requests.append(request);
        emit RequestReceived();
        Answer(socket);
    }

    void Answer(QTcpSocket* socket) {
        switch (m_mode) {
            case Mode::Reply:
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n" +
                              m_replyHeaders + "Content-Length: " + QByteArray::number(m_replyBody.size()) +
                              "\r\n\r\n" + m_replyBody);
                socket->disconnectFromHost();
                break;
            case Mode::AnnounceHuge:
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(m_nStreamBytes) + "\r\n\r\n{\"succeed\":");
                break;
            case Mode::Feed:
            case Mode::FeedChunked:
                socket->write(m_feedHead);
                // Never more than a little in the socket's buffer: what this process holds stays small.
                connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { Feed(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this] { m_bFeedClosed = true; });
                connect(socket, &QAbstractSocket::errorOccurred, this, [this] { m_bFeedClosed = true; });
                // Under wine a writer whose buffer is full may never hear of the peer's reset; a write
                // attempt now and then does.
                {
                    auto* probe = new QTimer(socket);
                    connect(probe, &QTimer::timeout, socket, [socket] { socket->flush(); });
                    probe->start(250);
                }
                Feed(socket);
                break;
            case Mode::Silent: {
                const QByteArray line = m_requests.last().RequestLine();
                const QByteArray key = line.left(line.indexOf('?'));
                m_unanswered.insert(socket, key);
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] { m_unanswered.remove(socket); });
                m_nMaxUnanswered = qMax(m_nMaxUnanswered, int(m_unanswered.values().count(key)));
                break;
            }
            case Mode::Redirect:
                socket->write("HTTP/1.1 " + QByteArray::number(m_nStatus) + " Moved\r\nLocation: " + m_location +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                break;
            case Mode::StreamUnframed: {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
                const QByteArray chunk(64 * 1024, ' ');
                for (qint64 sent = 0; sent < m_nStreamBytes; sent += chunk.size()) {
                    socket->write(chunk);
                }
                socket->disconnectFromHost();
                break;
            }
        }
    }

    void Feed(QTcpSocket* socket) {
        static const QByteArray filler(64 * 1024, ' ');
        static const QByteArray chunk = QByteArray::number(filler.size(), 16) + "\r\n" + filler + "\r\n";
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024) {
            if (m_nStreamBytes >= 0 && m_nFed >= m_nStreamBytes) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(m_mode == Mode::FeedChunked ? chunk : filler);
            m_nFed += filler.size();
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QHash<QTcpSocket*, QByteArray> m_unanswered;
};
