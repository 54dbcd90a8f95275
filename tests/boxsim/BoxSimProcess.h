#pragma once

// Runs the box simulator executable as a child process for a test: starts it, waits for the line that
// gives its bound ports, and kills it (SIGKILL) when the object goes away.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <csignal>

#include "TestSupport.h"

#ifdef _WIN32
// Under wine the simulator is a Linux program run through peerstub, which sends it signals by their Linux numbers.
#define SIGKILL 9
#define SIGCONT 18
#define SIGSTOP 19
#endif

class BoxSimProcess {
public:
    BoxSimProcess() = default;
    ~BoxSimProcess() { Kill(); }
    BoxSimProcess(const BoxSimProcess&) = delete;
    BoxSimProcess& operator=(const BoxSimProcess&) = delete;

    static QString Executable() {
#ifdef TARVO_BOXSIM_EXE
        return QStringLiteral(TARVO_BOXSIM_EXE);
#else
        return TestSupport::BinaryDir() + "/peers/boxsim/tarvo-boxsim";
#endif
    }

    // Starts the simulator on address with both ports picked by the system unless args give them.
    // True once it reported its ports (within timeoutMs).
    bool Start(const QString& address, const QStringList& args = {}, const QProcessEnvironment& env = {},
               int timeoutMs = 15000) {
        Kill();
        m_address = address;
        QStringList all{"--address", address};
        if (!args.contains("--config-port"))
            all << "--config-port"
                << "0";
        if (!args.contains("--vpn-port"))
            all << "--vpn-port"
                << "0";
        all << args;
        if (!env.isEmpty()) m_process.setProcessEnvironment(env);
        TestSupport::SetLinuxProgram(m_process, Executable(), all);
        m_process.start();
        if (!m_process.waitForStarted(timeoutMs)) return false;
        static const QRegularExpression ready(
            "^tarvo-boxsim listening address=\\S+ config-port=(\\d+) vpn-port=(\\d+)$");
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                const QRegularExpressionMatch m = ready.match(line);
                if (m.hasMatch()) {
                    m_configPort = m.captured(1).toUShort();
                    m_vpnPort = m.captured(2).toUShort();
                    return true;
                }
            }
            if (m_process.state() != QProcess::Running) return false;
            m_process.waitForReadyRead(200);
        }
        return false;
    }

    quint16 ConfigPort() const {
        return m_configPort;
    }
    quint16 VpnPort() const {
        return m_vpnPort;
    }
    const QString& Address() const {
        return m_address;
    }
    qint64 Pid() const {
        return m_process.processId();
    }
    QProcess& Process() {
        return m_process;
    }

    void Signal(int sig) {
        TestSupport::SignalLinuxProgram(m_process, sig);
    }
    // SIGSTOP, and wait until every thread of it has really stopped (delivery is not immediate), so that
    // nothing sent afterwards can still be answered.
    bool Freeze(int timeoutMs = 10000) {
        Signal(SIGSTOP);
#ifdef _WIN32
        // The stub says when the Linux side has seen every thread stopped.
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("peerstub: stopped\n") && waited.elapsed() < timeoutMs) {
            m_process.waitForReadyRead(200);
            said += m_process.readAllStandardOutput();
        }
        return said.contains("peerstub: stopped\n");
#else
        QElapsedTimer timer;
        timer.start();
        const QString tasks = QString("/proc/%1/task").arg(m_process.processId());
        while (timer.elapsed() < timeoutMs) {
            bool allStopped = true;
            for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile stat(tasks + "/" + task + "/stat");
                if (!stat.open(QIODevice::ReadOnly)) continue;
                const QByteArray text = stat.readAll();
                const int end = text.lastIndexOf(')');  // the state follows the command name in parentheses
                if (end < 0 || text.mid(end + 2, 1) != "T") allStopped = false;
            }
            if (allStopped) return true;
            QThread::msleep(10);
        }
        return false;
#endif
    }
    void Kill() {
        if (m_process.state() == QProcess::NotRunning) return;
        Signal(SIGCONT);
        TestSupport::KillLinuxProgram(m_process);
    }
    // SIGTERM and wait; true when it exited by itself with code 0 within timeoutMs.
    bool Terminate(int timeoutMs = 10000) {
        Signal(SIGTERM);
        return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    TestSupport::PeerProcess m_process;
    QString m_address;
    quint16 m_configPort = 0;
    quint16 m_vpnPort = 0;
};
