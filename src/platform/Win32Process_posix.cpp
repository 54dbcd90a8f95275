#include "Win32Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace {

// A child left behind by a client that died in a way the kernel did not catch is ended at the next start:
// its pid and program are kept here while it runs.
QString PidFilePath() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/TarvoClient-tunnel.pid");
}

QString ExeOf(pid_t pid) { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(); }

void EndStaleChild() {
    QFile file(PidFilePath());
    if (!file.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    file.remove();
    if (lines.size() < 2) return;
    bool ok = false;
    const pid_t pid = pid_t(lines.at(0).toLongLong(&ok));
    if (!ok || pid <= 1) return;
    // Only the program we started, never an unrelated process that reused the pid.
    const QString exe = QString::fromUtf8(lines.at(1));
    if (exe.isEmpty() || ExeOf(pid) != exe) return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

void WritePidFile(pid_t pid) {
    QFile file(PidFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::number(qlonglong(pid)) + '\n' + ExeOf(pid).toUtf8() + '\n');
}

[[noreturn]] void ChildFail(int reportFd) {
    const int err = errno;
    ssize_t ignored = ::write(reportFd, &err, sizeof(err));
    (void)ignored;
    ::_exit(127);
}

}  // namespace

Win32Process::Win32Process() { EndStaleChild(); }

bool Win32Process::Start(const QString& program, const QString& arguments) {
    QMutexLocker lock(&m_mutex);
    if (m_running) return false;

    // Everything the child needs is prepared here: between fork and exec only async-signal-safe calls.
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(program));
    const QStringList args = SplitCommandLine(CommandLine(arguments));
    std::vector<QByteArray> argStore;
    argStore.reserve(args.size() + 1);
    argStore.push_back(path);
    for (const QString& a : args) argStore.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) return false;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(devNull);
        return false;
    }
    long maxFd = ::sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536) maxFd = 65536;
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(devNull);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildFail(report[1]);
        if (::getppid() != parent) ::_exit(127);  // the parent died before the request took hold
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        // The report pipe moves to descriptor 3; no other descriptor of the client leaks into the child,
        // whatever its close-on-exec flag.
        int reportFd = report[1];
        if (reportFd != 3 && ::dup2(reportFd, 3) == 3) reportFd = 3;
        ::fcntl(reportFd, F_SETFD, FD_CLOEXEC);
        if (::syscall(SYS_close_range, unsigned(reportFd + 1), ~0u, 0) != 0)
            for (int fd = reportFd + 1; fd < maxFd; ++fd) ::close(fd);
        for (int fd = 3; fd < reportFd; ++fd) ::close(fd);
        ::execve(argv[0], argv.data(), environ);
        ChildFail(reportFd);
    }

    ::close(devNull);
    ::close(report[1]);
    int childErr = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childErr, sizeof(childErr));
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {  // exec failed: the child reported why and exits
        ::waitpid(pid, nullptr, 0);
        return false;
    }

    m_pid = pid;
    m_running = true;
    m_program = program;
    m_arguments = arguments;
    WritePidFile(pid);
    return true;
}

void Win32Process::Stop() {
    QMutexLocker lock(&m_mutex);
    if (!m_running) return;
    if (m_pid > 0) {
        ::kill(-pid_t(m_pid), SIGKILL);
        ::kill(pid_t(m_pid), SIGKILL);
        while (::waitpid(pid_t(m_pid), nullptr, 0) < 0 && errno == EINTR) {
        }
        QFile::remove(PidFilePath());
    }
    m_pid = 0;
    m_program.clear();
    m_arguments.clear();
    m_running = false;
}

qint64 Win32Process::ProcessId() const {
    QMutexLocker lock(&m_mutex);
    return m_pid;
}
