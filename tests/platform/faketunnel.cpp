// Stands in for the tunnel program in tests: appends its pid, arguments and PATH to the file named by
// TARVO_FAKE_TUNNEL_LOG, then waits until it is killed. With TARVO_FAKE_TUNNEL_CHATTER=<bytes> it first
// prints that many bytes of log lines, as a verbose program does, and then makes the file named by
// TARVO_FAKE_TUNNEL_DONE. With TARVO_FAKE_TUNNEL_SAYS=<lines> it connects to the management socket file
// its arguments name (--management <path> unix --management-client), says those lines there and stays
// silent after them, as a tunnel with no traffic does.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (const char* log = std::getenv("TARVO_FAKE_TUNNEL_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "pid=%d\n", int(getpid()));
            for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
            const char* path = std::getenv("PATH");
            std::fprintf(f, "PATH=%s\nend\n", path ? path : "");
            std::fclose(f);
        }
    }
    if (const char* chatter = std::getenv("TARVO_FAKE_TUNNEL_CHATTER")) {
        char line[128];
        std::memset(line, 'x', sizeof(line));
        std::memcpy(line, "read UDP packet ", 16);
        line[sizeof(line) - 1] = '\n';
        for (long long left = std::atoll(chatter); left > 0; left -= static_cast<long long>(sizeof(line)))
            if (std::fwrite(line, sizeof(line), 1, stdout) != 1) break;
        std::fflush(stdout);
        if (const char* done = std::getenv("TARVO_FAKE_TUNNEL_DONE"))
            if (FILE* f = std::fopen(done, "w")) std::fclose(f);
    }
    if (const char* says = std::getenv("TARVO_FAKE_TUNNEL_SAYS")) {
        for (int i = 1; i + 2 < argc; ++i) {
            if (std::strcmp(argv[i], "--management") != 0 || std::strcmp(argv[i + 2], "unix") != 0) continue;
            sockaddr_un to{};
            to.sun_family = AF_UNIX;
            if (std::strlen(argv[i + 1]) >= sizeof(to.sun_path)) return 2;
            std::strcpy(to.sun_path, argv[i + 1]);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) return 3;
            if (write(fd, says, std::strlen(says)) < 0) return 4;
        }
    }
    for (;;) pause();
}
