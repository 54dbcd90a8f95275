#pragma once

// Helpers shared by the test programs.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace TestSupport {

// Folder of the build tree (set by add_tarvo_test), so a test can find the programs it starts.
inline QString BinaryDir() { return qEnvironmentVariable("TARVO_BINARY_DIR", QDir::currentPath()); }
inline QString SourceDir() { return qEnvironmentVariable("TARVO_SOURCE_DIR", QDir::currentPath()); }

// True while the process runs and is not a zombie waiting to be reaped.
inline bool IsAlive(qint64 pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) return false;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
#endif
}

#ifndef _WIN32
// A file of /proc/PID ("cmdline", "environ", "stat"); empty when it cannot be read.
inline QByteArray ReadProc(qint64 pid, const char* what) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes whose parent is `parent`.
inline QList<qint64> ChildrenOf(qint64 parent) {
    QList<qint64> pids;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        if (!numeric) continue;
        const QByteArray stat = ReadProc(pid, "stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent) pids << pid;
    }
    return pids;
}
#endif

// A peer started by a test: the kernel kills it when the test process dies, so a crashed or timed-out
// test leaves no server holding its address and port for the tests after it.
class PeerProcess : public QProcess {
protected:
#ifndef _WIN32
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
#endif
};

// Sets process up to run a Linux program (a peer, openssl). In the Windows build, under wine, it runs through
// the stub peerstub.exe (TARVO_PEER_STUB), which has the Linux side's peerhost run it: wine starts a Linux
// program but gives no handle to wait on or kill. The stub hands on Windows paths among the arguments as the
// Linux paths wine maps them to.
inline void SetLinuxProgram(QProcess& process, const QString& program, const QStringList& args) {
#ifdef _WIN32
    QString stub = qEnvironmentVariable("TARVO_PEER_STUB");
    if (stub.startsWith(QLatin1Char('/'))) stub.prepend(QStringLiteral("Z:"));
    process.setProgram(stub);
    process.setArguments(QStringList{program} + args);
#else
    process.setProgram(program);
    process.setArguments(args);
#endif
}

// Sends a Linux signal (by its Linux number) to a program set up by SetLinuxProgram; under wine the stub takes
// it on its stdin.
inline void SignalLinuxProgram(QProcess& process, int linuxSignal) {
    if (process.state() != QProcess::Running) return;
#ifdef _WIN32
    const char number = char(linuxSignal);
    process.write(&number, 1);
    process.waitForBytesWritten(10000);
#else
    ::kill(pid_t(process.processId()), linuxSignal);
#endif
}

// Kills a program set up by SetLinuxProgram and waits for it. Under wine, killing the stub would leave the
// program to end a moment later, still holding its ports: it is sent SIGKILL, and the stub ends once the
// program has.
inline void KillLinuxProgram(QProcess& process, int timeoutMs = 10000) {
    if (process.state() == QProcess::NotRunning) return;
#ifdef _WIN32
    SignalLinuxProgram(process, 9);
    if (process.waitForFinished(timeoutMs)) return;
#endif
    process.kill();
    process.waitForFinished(timeoutMs);
}

// True when the peers a test starts may listen on a port below 1024 (the box's 127): they run as root. Under
// wine they run on the Linux side, through peerhost, as whoever started it (windows-test.sh: TARVO_PEERS_ROOT).
inline bool PeersMayUseLowPorts() {
#ifdef _WIN32
    return qEnvironmentVariableIntValue("TARVO_PEERS_ROOT") == 1;
#else
    return ::geteuid() == 0;
#endif
}

}  // namespace TestSupport
