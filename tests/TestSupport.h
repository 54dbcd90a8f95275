#pragma once

// Helpers shared by the test programs.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/prctl.h>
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

// A peer started by a test: the kernel kills it when the test process dies, so a crashed or timed-out
// test leaves no server holding its address and port for the tests after it.
class PeerProcess : public QProcess {
protected:
#ifndef _WIN32
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
#endif
};

}  // namespace TestSupport
