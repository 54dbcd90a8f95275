// A stand-in client for tests: starts the program given as its argument as the tunnel child, prints the
// child's pid, then waits until it is killed.
#include <unistd.h>

#include <cstdio>

#include "platform/ChildProcess.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    ChildProcess process;
    if (!process.Start(QString::fromLocal8Bit(argv[1]), QString())) return 1;
    std::printf("%lld\n", static_cast<long long>(process.ProcessId()));
    std::fflush(stdout);
    for (;;) pause();
}
