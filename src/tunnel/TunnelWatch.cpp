#include "tunnel/TunnelWatch.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/ChildProcess.h"
#include "platform/native/TcpPeer.h"
#include "tunnel/TunnelText.h"

namespace {
// Fast while the interface is not up (start, or an exit the socket announced), slow once it talks.
constexpr int kFastTickMs = 200;
constexpr int kSlowTickMs = 1000;
// Of the program's own output only its end is read: the line that says why it stopped.
constexpr qint64 kOutputTail = 8192;

std::string OutputLine(const QString& path) {
    if (path.isEmpty()) return std::string();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    if (file.size() > kOutputTail) file.seek(file.size() - kOutputTail);
    return Tunnel::PickErrorLine(file.read(kOutputTail).toStdString());
}
}  // namespace

TunnelWatch::TunnelWatch(ChildProcess& process, QObject* parent) : QObject(parent), m_process(process) {
    m_clock.start();
    m_model.SetTimeout(qint64(m_timeoutSeconds) * 1000);
    m_tick.setTimerType(Qt::CoarseTimer);
    connect(&m_tick, &QTimer::timeout, this, &TunnelWatch::Tick);
}

TunnelWatch::~TunnelWatch() {
    CloseSocket();
    RemoveFiles();
}

void TunnelWatch::SetTimeoutSeconds(int seconds) {
    m_timeoutSeconds = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
    m_model.SetTimeout(qint64(m_timeoutSeconds) * 1000);
}

QStringList TunnelWatch::Prepare(const QString& runtimeDir) {
    CloseSocket();
    RemoveFiles();
    if (runtimeDir.isEmpty()) return {};
    const QString base = runtimeDir + QStringLiteral("/tunnel");
    m_outputFile = base + QStringLiteral(".out");
    m_process.SetOutputFile(m_outputFile);
    // Our own listener, held from now on, and the program connects to us as soon as its interface is up (no
    // password: nothing listens on its side). Whoever else connects is refused.
    QStringList args{QStringLiteral("--management")};
    if (m_tcp) {
        // No other process can take the port before the program.
        auto* listener = new QTcpServer(this);
        m_listener = listener;
        if (!listener->listen(QHostAddress::LocalHost, 0)) {
            RemoveFiles();
            return {};
        }
        connect(listener, &QTcpServer::newConnection, this, &TunnelWatch::OnIncoming);
        args << QStringLiteral("127.0.0.1") << QString::number(listener->serverPort());
    } else {
        // In our private folder, so only our own processes reach it; of those only the child is taken.
        m_socketPath = base + QStringLiteral(".sock");
        QFile::remove(m_socketPath);
        auto* listener = new QLocalServer(this);
        m_listener = listener;
        listener->setSocketOptions(QLocalServer::UserAccessOption);
        if (!listener->listen(m_socketPath)) {
            RemoveFiles();
            return {};
        }
        connect(listener, &QLocalServer::newConnection, this, &TunnelWatch::OnIncoming);
        args << m_socketPath << QStringLiteral("unix");
    }
    args << QStringLiteral("--management-client") << QStringLiteral("--management-hold");
    return args;
}

void TunnelWatch::Begin(bool started, const QString& whyNot) {
    m_parser = Tunnel::ManagementParser();
    m_nets.ClearPushed();
    m_history.clear();
    m_outputTail.clear();
    m_lastStep.clear();
    Apply(m_model.Start(Now()));
    if (!started) {
        const QString reason = whyNot.isEmpty() ? tr("隧道程序无法启动") : whyNot;
        Apply(m_model.Exited({false, -1, reason.toStdString()}));
        return;
    }
    m_tick.start(kFastTickMs);
}

void TunnelWatch::Stop() {
    m_tick.stop();
    KeepOutputFile();
    CloseSocket();
    RemoveFiles();
    if (!m_model.Stop()) return;
    NoteHistory();
    emit StatusChanged();
}

QString TunnelWatch::StatusText() const {
    return Tunnel::StatusLine(m_model.Current(), Now(), m_timeoutSeconds);
}

QString TunnelWatch::FailureText() const {
    return Tunnel::FailureReason(m_model.Current(), m_timeoutSeconds);
}

void TunnelWatch::Tick() {
    PollExit();
    if (!m_model.IsActive()) return;
    // Only its end is ever read, and a verbose program logs every packet into a folder that is usually in
    // memory. The program appends, so after the cut it goes on at the start of the file.
    if (!m_outputFile.isEmpty() && QFileInfo(m_outputFile).size() > kOutputCap) {
        KeepOutputFile();
        QFile::resize(m_outputFile, 0);
    }
    const bool changed = m_model.Tick(Now());
    // The connected line counts the time up: redraw it on every (1 s) tick, even when no bytes moved.
    Apply(changed || m_model.Current().phase == Tunnel::Phase::Connected);
}

QIODevice* TunnelWatch::NextIncoming(bool* ours) {
    const qint64 child = m_process.ProcessId();
    if (auto* tcp = qobject_cast<QTcpServer*>(m_listener)) {
        QTcpSocket* socket = tcp->nextPendingConnection();
        *ours = socket && child != 0 && socket->peerAddress().isLoopback() &&
                Native::LoopbackPeerIsProcess(socket->peerPort(), socket->localPort(), child);
        return socket;
    }
    if (auto* local = qobject_cast<QLocalServer*>(m_listener)) {
        QLocalSocket* socket = local->nextPendingConnection();
        *ours = socket && child != 0 && Native::LocalPeerIsProcess(socket->socketDescriptor(), child);
        return socket;
    }
    return nullptr;
}

void TunnelWatch::OnIncoming() {
    bool ours = false;
    while (QIODevice* socket = NextIncoming(&ours)) {
        if (m_socket || !ours) {
            Abort(socket);
            continue;
        }
        // The one connection we wait for: nobody else gets in after it.
        CloseListener();
        m_socket = socket;
        socket->setParent(this);
        if (auto* tcp = qobject_cast<QTcpSocket*>(socket)) {
            connect(tcp, &QTcpSocket::disconnected, this, &TunnelWatch::OnDisconnected);
            connect(tcp, &QTcpSocket::errorOccurred, this, &TunnelWatch::OnDisconnected);
        } else if (auto* local = qobject_cast<QLocalSocket*>(socket)) {
            connect(local, &QLocalSocket::disconnected, this, &TunnelWatch::OnDisconnected);
            connect(local, &QLocalSocket::errorOccurred, this, &TunnelWatch::OnDisconnected);
        }
        connect(socket, &QIODevice::readyRead, this, &TunnelWatch::OnReadyRead);
        OnConnected();
        if (m_socket && m_socket->bytesAvailable() > 0) OnReadyRead();
    }
}

void TunnelWatch::Abort(QIODevice* socket) {
    socket->disconnect();
    if (auto* tcp = qobject_cast<QTcpSocket*>(socket)) tcp->abort();
    if (auto* local = qobject_cast<QLocalSocket*>(socket)) local->abort();
    socket->deleteLater();
}

void TunnelWatch::CloseListener() {
    if (auto* tcp = qobject_cast<QTcpServer*>(m_listener)) tcp->close();
    if (auto* local = qobject_cast<QLocalServer*>(m_listener)) local->close();
}

void TunnelWatch::OnConnected() {
    m_socketUp = true;
    m_tick.start(kSlowTickMs);
    m_socket->write("state on\nbytecount 1\nlog on\nhold release\n");
}

void TunnelWatch::OnReadyRead() {
    if (!m_socket) return;
    const QByteArray bytes = m_socket->readAll();
    bool changed = false;
    bool pushed = false;
    for (const Tunnel::MgmtEvent& event : m_parser.Feed(bytes.constData(), std::size_t(bytes.size()))) {
        if (event.kind == Tunnel::MgmtEvent::Kind::Log && m_nets.ReadLog(event.text)) pushed = true;
        if (event.kind == Tunnel::MgmtEvent::Kind::Log || event.kind == Tunnel::MgmtEvent::Kind::Fatal)
            KeepOutput(QByteArray::fromStdString(event.text) + '\n');
        changed = m_model.Feed(event, Now()) || changed;
    }
    // Before the status: the push reply comes ahead of the connected state, which the pages show with it.
    if (pushed) emit NetsChanged();
    Apply(changed);
}

void TunnelWatch::OnDisconnected() {
    if (!m_socket) return;
    const bool wasUp = m_socketUp;
    OnReadyRead();
    CloseSocket();
    if (!wasUp) return;
    // Gone: the program is ending. Look closely for its exit.
    m_tick.start(kFastTickMs);
    PollExit();
}

void TunnelWatch::PollExit() {
    if (!m_model.IsActive()) return;
    ChildProcess::ExitStatus exit;
    if (!m_process.PollExit(&exit)) return;
    KeepOutputFile();
    Apply(m_model.Exited({exit.killed, exit.code, OutputLine(m_outputFile)}));
}

void TunnelWatch::Apply(bool changed) {
    if (!changed) return;
    const Tunnel::Phase phase = m_model.Current().phase;
    if (phase == Tunnel::Phase::Connected && m_lastPhase != phase && !m_outputFile.isEmpty()) {
        // Up: from here on the interface tells why, and the output file must not grow for days.
        KeepOutputFile();
        QFile::resize(m_outputFile, 0);
    }
    NoteHistory();
    if (phase == Tunnel::Phase::Failed) {
        m_tick.stop();
        CloseSocket();
        RemoveFiles();
    }
    emit StatusChanged();
    if (phase == Tunnel::Phase::Failed) emit Failed(FailureText());
}

void TunnelWatch::NoteHistory() {
    const Tunnel::Phase phase = m_model.Current().phase;
    if (phase != m_lastPhase || m_model.Current().step != m_lastStep) {
        const QString text = phase == Tunnel::Phase::Failed ? FailureText() : StatusText();
        if (m_history.size() >= kHistoryKept) m_history.removeFirst();
        m_history << QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral("  ") +
                         (text.isEmpty() ? tr("已停止") : text);
    }
    m_lastPhase = phase;
    m_lastStep = m_model.Current().step;
}

void TunnelWatch::KeepOutputFile() {
    if (m_outputFile.isEmpty()) return;
    QFile file(m_outputFile);
    if (!file.open(QIODevice::ReadOnly)) return;
    if (file.size() > kOutputKept) file.seek(file.size() - kOutputKept);
    KeepOutput(file.read(kOutputKept));
}

void TunnelWatch::KeepOutput(const QByteArray& bytes) {
    m_outputTail += bytes;
    if (m_outputTail.size() > kOutputKept) m_outputTail.remove(0, m_outputTail.size() - kOutputKept);
}

void TunnelWatch::CloseSocket() {
    m_socketUp = false;
    if (!m_socket) return;
    Abort(m_socket);
    m_socket = nullptr;
}

void TunnelWatch::RemoveFiles() {
    for (QString* path : {&m_socketPath, &m_outputFile}) {
        if (!path->isEmpty()) QFile::remove(*path);
        path->clear();
    }
    if (m_listener) {
        CloseListener();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
}
