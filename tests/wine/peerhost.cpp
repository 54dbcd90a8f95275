// Runs Linux programs (the peers, openssl) for the Windows build's tests under wine, which can start a Linux
// program but gets no handle to wait on, kill or read. The test starts peerstub.exe instead; the stub connects
// here and sends the command, and this host runs it as a child, relays its stdout and stderr as frames, passes
// on the stub's SIGTERM and SIGKILL requests, and ends with its exit status. A closed connection (the stub
// killed) kills the child.
//
// Usage: peerhost                 listens on 127.0.0.1, prints "peerhost listening on 127.0.0.1:PORT"
//
// Request: NUL-terminated strings, ended by an empty one: the working folder, then "A<argument>" for each
// argument (the first is the program, looked up in PATH) and "E<NAME=VALUE>" for each variable that replaces the host's
// TARVO_* ones. Frames back: one byte (1 stdout, 2 stderr, 3 exit), a 4-byte big-endian length, the bytes; the exit
// frame holds the wait status as 4 bytes. Requests from the stub: one byte, a signal number to send; after
// SIGSTOP a frame 4 (empty) once every thread of the program has stopped.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool SendAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool SendFrame(int fd, unsigned char kind, const void* data, uint32_t size) {
    unsigned char head[5] = {kind, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    return SendAll(fd, head, sizeof head) && SendAll(fd, data, size);
}

// The request's strings; false when the connection ends first.
bool ReadRequest(int fd, std::vector<std::string>& out) {
    std::string current;
    char c;
    for (;;) {
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c != '\0') {
            current += c;
            continue;
        }
        if (current.empty()) return true;
        out.push_back(current);
        current.clear();
    }
}

[[noreturn]] void RunChild(const std::vector<std::string>& request, int out, int err) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TARVO_", 6) != 0) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (size_t i = 1; i < request.size(); ++i) {
        if (request[i][0] == 'A') argv.push_back(const_cast<char*>(request[i].c_str() + 1));
        if (request[i][0] == 'E') env.push_back(request[i].substr(1));
    }
    for (auto& e : env) envp.push_back(&e[0]);
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    if (argv.size() < 2 || ::chdir(request[0].c_str()) != 0) {
        std::perror("peerhost: chdir");
        ::_exit(127);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    std::fprintf(stderr, "peerhost: cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

// True once every thread of pid is stopped (signals are not delivered at once).
bool AllStopped(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return true;  // gone
    bool stopped = true;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        FILE* stat = std::fopen((tasks + "/" + entry->d_name + "/stat").c_str(), "r");
        if (!stat) continue;
        char text[512] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, stat);
        std::fclose(stat);
        const char* end = std::strrchr(text, ')');  // the state follows the command name in parentheses
        if (n > 0 && end && end[1] == ' ' && end[2] != 'T' && end[2] != 't') stopped = false;
    }
    ::closedir(dir);
    return stopped;
}

// Passes on one request from the stub; false when the connection ended.
bool TakeRequest(int conn, pid_t child) {
    unsigned char signal;
    const ssize_t n = ::recv(conn, &signal, 1, 0);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    ::kill(child, signal);
    if (signal == SIGSTOP) {
        while (!AllStopped(child)) ::usleep(5000);
        return SendFrame(conn, 4, "", 0);
    }
    return true;
}

void Serve(int conn) {
    std::vector<std::string> request;
    if (!ReadRequest(conn, request) || request.empty()) return;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) RunChild(request, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (child < 0) return;

    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {conn, POLLIN, 0}};
    int open = 2;
    bool stubGone = false;
    while (open > 0 && !stubGone) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents) continue;
            char buf[16384];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                if (!SendFrame(conn, uint8_t(i + 1), buf, uint32_t(n))) stubGone = true;
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
        if (fds[2].revents && !TakeRequest(conn, child)) stubGone = true;
    }
    // Its output is closed (it ended, or left a child of its own holding it): wait, still taking requests.
    int status = 0;
    for (;;) {
        if (stubGone) ::kill(child, SIGKILL);
        const pid_t done = ::waitpid(child, &status, stubGone ? 0 : WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        pollfd control = {conn, POLLIN, 0};
        if (::poll(&control, 1, 100) > 0 && !TakeRequest(conn, child)) stubGone = true;
    }
    const unsigned char code[4] = {uint8_t(uint32_t(status) >> 24), uint8_t(status >> 16), uint8_t(status >> 8),
                                   uint8_t(status)};
    if (!stubGone) SendFrame(conn, 3, code, 4);
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0) ::close(fds[i].fd);
}

}  // namespace

int main() {
    ::signal(SIGPIPE, SIG_IGN);
    // Every connection is served by a child of its own, reaped by the kernel.
    ::signal(SIGCHLD, SIG_IGN);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("peerhost");
        return 1;
    }
    std::printf("peerhost listening on 127.0.0.1:%u\n", unsigned(ntohs(addr.sin_port)));
    std::fflush(stdout);
    for (;;) {
        const int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            std::perror("peerhost: accept");
            return 1;
        }
        const pid_t server = ::fork();
        if (server == 0) {
            ::close(listener);
            ::signal(SIGCHLD, SIG_DFL);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            Serve(conn);
            ::_exit(0);
        }
        ::close(conn);
    }
}
