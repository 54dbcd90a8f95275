// Stands in for the tunnel program in tests: appends its pid, arguments and PATH to the file named by
// TARVO_FAKE_TUNNEL_LOG, then waits until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
    for (;;) pause();
}
