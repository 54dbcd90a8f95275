#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/native/NativeFd_posix.h"
#include "platform/native/NativeProcess.h"

extern char** environ;

namespace Native {

namespace {

std::string ReadSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string text;
    char buffer[1024];
    ssize_t n;
    while (text.size() < 8192 && ((n = ::read(fd, buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

// Which process a pid names, for as long as the machine runs: the boot and the process's start time (field
// 22 of /proc/<pid>/stat, clock ticks since boot). Both can be read for any process, also for a tunnel
// program that raised its capabilities or runs as root, whose /proc/<pid>/exe we may not read. Empty when
// the process is gone.
std::string IdentityOf(pid_t pid) {
    const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    // The program name in parentheses may hold blanks and parentheses: the fields start after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::string();
    size_t at = close + 1;
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        while (at < stat.size() && stat[at] == ' ') ++at;
        const size_t end = stat.find(' ', at);
        if (end == std::string::npos) return std::string();
        field = stat.substr(at, end - at);
        at = end;
    }
    std::string boot = ReadSmallFile("/proc/sys/kernel/random/boot_id");
    while (!boot.empty() && (boot.back() == '\n' || boot.back() == ' ')) boot.pop_back();
    if (field.empty() || boot.empty() || boot.find('\n') != std::string::npos) return std::string();
    return field + '\n' + boot;
}

void WritePidFile(const std::string& path, pid_t pid) {
    if (path.empty()) return;
    // Emptied only once it proved ours: O_TRUNC would empty another user's file before the check.
    const int fd = OpenOwnFile(path, O_WRONLY | O_CREAT, 0600, OwnFileMode::OwnerOnly);
    if (fd < 0) return;
    const std::string text = std::to_string(pid) + '\n' + IdentityOf(pid) + '\n';
    if (::ftruncate(fd, 0) == 0) WriteAll(fd, text.data(), text.size());
    ::close(fd);
}

[[noreturn]] void ChildFail(int reportFd) {
    const int err = errno;
    ssize_t ignored = ::write(reportFd, &err, sizeof(err));
    (void)ignored;
    ::_exit(127);
}

// What the child needs, all prepared before the vfork.
struct ChildSetup {
    char** argv;
    int input;
    int output;
    int report;
    long maxFd;
    pid_t parent;
    sigset_t mask;
};

// Runs in the vforked child, on our memory: system calls only, then exec or exit.
[[noreturn]] __attribute__((noinline)) void RunChild(const ChildSetup& setup) {
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action {};
        if (::sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL)
            continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &setup.mask, nullptr);
    ::setpgid(0, 0);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildFail(setup.report);
    if (::getppid() != setup.parent) ::_exit(127);  // the parent died before the request took hold
    ::dup2(setup.input, 0);
    ::dup2(setup.output, 1);
    ::dup2(setup.output, 2);
    // The report pipe moves to descriptor 3; no other descriptor of the client leaks into the child,
    // whatever its close-on-exec flag.
    int reportFd = setup.report;
    if (reportFd != 3 && ::dup2(reportFd, 3) == 3) reportFd = 3;
    ::fcntl(reportFd, F_SETFD, FD_CLOEXEC);
    if (::syscall(SYS_close_range, unsigned(reportFd + 1), ~0u, 0) != 0)
        for (int fd = reportFd + 1; fd < setup.maxFd; ++fd) ::close(fd);
    for (int fd = 3; fd < reportFd; ++fd) ::close(fd);
    ::execve(setup.argv[0], setup.argv, environ);
    ChildFail(reportFd);
}

}  // namespace

void EndStaleChild(const std::string& pidFile) {
    if (pidFile.empty()) return;
    struct stat st {};
    const int fd = OpenOwnFile(pidFile, O_RDONLY | O_NONBLOCK, 0, OwnFileMode::AsFound, &st);
    if (fd < 0) return;  // not ours to trust, nor to remove
    const bool ours = st.st_size < 8192;
    std::string text;
    if (ours) {
        char buffer[8192];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof(buffer))) > 0 && text.size() < sizeof(buffer))
            text.append(buffer, size_t(n));
    }
    ::close(fd);
    if (!ours) return;  // not ours to trust, nor to remove
    ::unlink(pidFile.c_str());

    const size_t first = text.find('\n');
    if (first == std::string::npos || first == 0 || text.back() != '\n') return;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + first || value <= 1 || value > 0x7fffffff) return;
    const pid_t pid = pid_t(value);
    // Only the process we started, never an unrelated one that reused the pid: same boot, same start time.
    const std::string identity = text.substr(first + 1, text.size() - first - 2);
    if (identity.empty() || IdentityOf(pid) != identity) return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    return Launch(program, arguments, std::string());
}

bool ChildProcess::StartCommandLine(const std::string& program, const std::string& commandLine) {
    return Launch(program, SplitCommandLine(commandLine), commandLine);
}

bool ChildProcess::Launch(const std::string& program, const std::vector<std::string>& arguments, const std::string&) {
    if (m_pid != 0) return false;

    // Everything the child needs is prepared here: between vfork and exec only system calls.
    std::vector<std::string> store;
    store.reserve(arguments.size() + 1);
    store.push_back(program);
    for (const std::string& a : arguments) store.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) return false;
    if (!m_outputFile.empty()) ::unlink(m_outputFile.c_str());
    const int output =
        m_outputFile.empty() ? -1 : OpenOwnFile(m_outputFile, O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0600);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(devNull);
        if (output >= 0) ::close(output);
        return false;
    }
    ChildSetup setup;
    setup.argv = argv.data();
    setup.input = devNull;
    setup.output = output >= 0 ? output : devNull;
    setup.report = report[1];
    setup.maxFd = ::sysconf(_SC_OPEN_MAX);
    if (setup.maxFd < 0 || setup.maxFd > 65536) setup.maxFd = 65536;
    setup.parent = ::getpid();

    // vfork: the client's memory is not copied (with a large heap the copy and its teardown at exec took
    // several milliseconds of every connect). Until it execs the child shares our memory, so no signal
    // handler may run in it: every signal stays blocked until the handled ones are back at their defaults.
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &setup.mask);
    const pid_t pid = ::vfork();
    if (pid == 0) RunChild(setup);
    ::pthread_sigmask(SIG_SETMASK, &setup.mask, nullptr);

    ::close(devNull);
    if (output >= 0) ::close(output);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return false;
    }
    int childErr = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childErr, sizeof(childErr));
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {  // exec failed: the child reported why and exits
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }

    m_pid = pid;
    m_exited = false;
    WritePidFile(m_pidFile, pid);
    return true;
}

void ChildProcess::Stop() {
    if (m_pid == 0) return;
    const pid_t pid = pid_t(m_pid);
    if (!m_exited) {  // a reaped pid may belong to someone else by now
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!m_pidFile.empty()) ::unlink(m_pidFile.c_str());
    m_pid = 0;
    m_exited = false;
}

bool ChildProcess::PollExit(int* code, bool* killed) {
    if (m_pid == 0) return false;
    if (!m_exited) {
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(pid_t(m_pid), &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got != pid_t(m_pid)) return false;
        // What the program left in its group goes with it; the group id is not free while members remain.
        ::kill(-pid_t(m_pid), SIGKILL);
        m_exited = true;
        m_killed = WIFSIGNALED(status);
        m_exitCode = m_killed ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    if (code) *code = m_exitCode;
    if (killed) *killed = m_killed;
    return true;
}

}  // namespace Native
