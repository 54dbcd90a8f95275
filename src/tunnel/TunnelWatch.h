#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "tunnel/ManagementParser.h"
#include "tunnel/RemoteNets.h"
#include "tunnel/TunnelModel.h"

class QIODevice;
class ChildProcess;

// Watches the tunnel program the client started, through the program's management interface: the program
// connects to a listener of ours as soon as it can and waits for us (--management-hold), we ask for states,
// byte counts and log lines, and feed them to the model. Only we can reach the listener: a socket in our
// private runtime folder, or (Windows) a loopback port we listen on; and only a connection whose other end
// is our child is taken. The child's exit is polled, so that it is noticed whether or not the socket said
// goodbye.
class TunnelWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutSeconds = 30;
    // The program's output file is emptied on the next tick once it is past this size.
    static constexpr qint64 kOutputCap = 1024 * 1024;

    explicit TunnelWatch(ChildProcess& process, QObject* parent = nullptr);
    ~TunnelWatch() override;

    // Seconds a tunnel has to come up after its start or after a lost connection (setting "tunnelTimeout").
    void SetTimeoutSeconds(int seconds);
    int TimeoutSeconds() const { return m_timeoutSeconds; }

    // The loopback listener in place of the socket file (always so on Windows). Takes effect at Prepare().
    void SetTcpManagement(bool on) { m_tcp = on; }

    // Makes the control files in `runtimeDir` and gives the arguments that open the interface; the process
    // is told where its output goes. Empty when the folder is unusable: the tunnel then runs unwatched.
    QStringList Prepare(const QString& runtimeDir);
    // The program runs (or did not start, for the reason `whyNot` when one is known): watching begins.
    void Begin(bool started, const QString& whyNot = QString());
    // The user ended the tunnel; the caller stops the process. Not a failure.
    void Stop();

    // The routes of the tunnel configuration, read at sign-in; what the server pushes adds to them.
    void SetConfiguration(const std::string& text) { m_nets.ReadConfig(text); }
    Tunnel::TunnelNets Nets() const { return m_nets.Nets(); }

    const Tunnel::Status& Current() const { return m_model.Current(); }
    // The clock of the status's times.
    qint64 Now() const { return m_clock.elapsed(); }
    QString StatusText() const;
    // The last tunnel's state changes, each with its time (at most kHistoryKept), and the end of what the
    // program said (its output and its log lines, at most kOutputKept bytes): kept after it ends, for the
    // diagnostic report, until the next tunnel begins.
    static constexpr int kHistoryKept = 100;
    static constexpr int kOutputKept = 8192;
    QStringList History() const { return m_history; }
    QByteArray OutputTail() const { return m_outputTail; }
    QString FailureText() const;

signals:
    void StatusChanged();
    // The server's push reply was read: Nets() holds its routes.
    void NetsChanged();
    // The tunnel did not come up in time, or failed or ended without being stopped.
    void Failed(QString reason);

private:
    void Tick();
    // The next waiting connection, or null; `ours` says whether its other end is our child.
    QIODevice* NextIncoming(bool* ours);
    void OnIncoming();
    static void Abort(QIODevice* socket);
    void CloseListener();
    void OnConnected();
    void OnReadyRead();
    void OnDisconnected();
    void PollExit();
    void Apply(bool changed);
    void CloseSocket();
    void RemoveFiles();
    // Adds a line to the history when the phase or the program's step changed.
    void NoteHistory();
    // Keeps the end of the output file before it is emptied or removed.
    void KeepOutputFile();
    void KeepOutput(const QByteArray& bytes);

    ChildProcess& m_process;
    Tunnel::Model m_model;
    Tunnel::ManagementParser m_parser;
    Tunnel::NetsReader m_nets;
    QElapsedTimer m_clock;
    QTimer m_tick;
    int m_timeoutSeconds = kDefaultTimeoutSeconds;
    bool m_socketUp = false;
    Tunnel::Phase m_lastPhase = Tunnel::Phase::Stopped;
    std::string m_lastStep;
    QStringList m_history;
    QByteArray m_outputTail;
#ifdef Q_OS_WIN
    bool m_tcp = true;
#else
    bool m_tcp = false;
#endif
    QString m_socketPath;
    QString m_outputFile;
    // A QTcpServer or a QLocalServer.
    QObject* m_listener = nullptr;
    QIODevice* m_socket = nullptr;
};
