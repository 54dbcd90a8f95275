// Stands in for the tunnel program in tests: appends its pid, arguments and PATH to the file named by
// TARVO_FAKE_TUNNEL_LOG, then waits until it is killed. With TARVO_FAKE_TUNNEL_CHATTER=<bytes> it first
// prints that many bytes of log lines, as a verbose program does, and then makes the file named by
// TARVO_FAKE_TUNNEL_DONE.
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
    for (;;) pause();
}
