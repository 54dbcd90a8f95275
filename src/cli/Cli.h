#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

#include "cli/CliOptions.h"
#include "server/ServerRecords.h"

class BoxLink;
class ServerClient;
class QTextStream;
namespace Platform {
class InstanceLock;
}

// Runs one `tarvo` command on the client's own libraries: the same settings, server client, connect sequence
// and tunnel watch as the window. Ends the application with a CliExit code.
class Cli : public QObject {
    Q_OBJECT
public:
    explicit Cli(CliOptions options, QObject* parent = nullptr);
    ~Cli() override;

    // Starts the command from the event loop.
    void Start();
    // Ctrl+C, SIGTERM: a running connect disconnects and signs out; anything else ends as soon as it can.
    void Stop();

private:
    void SignIn();
    void OnSignedIn(bool ok, const QString& text);
    void RunCommand();
    void OnBoxList(bool ok, const QVector<stBoxData>& boxes, const QString& text);
    void OnConnected(bool ok, const stBoxData& box, const QString& text);
    void OnTunnelChanged();
    void Release();
    // Signs out (bounded) and ends with `code`.
    void Finish(int code);
    void Fail(int code, const QString& text);
    void FailAfterRelease(int code, const QString& text);

    void Print(const QString& text);
    void PrintJson(const QByteArray& json);
    int RunReport();
    int RunVersion();

    CliOptions m_options;
    std::unique_ptr<Platform::InstanceLock> m_lock;
    std::unique_ptr<ServerClient> m_client;
    // Made after the client and gone before it.
    std::unique_ptr<BoxLink> m_link;
    stBoxData m_box;
    bool m_connected = false;
    bool m_stopRequested = false;
    bool m_releasing = false;
    bool m_finishing = false;
    int m_exitCode = ExitDone;
    int m_lastPhase = -1;
    std::string m_lastStep;
    QTimer m_for;
    QTimer m_bound;
};
