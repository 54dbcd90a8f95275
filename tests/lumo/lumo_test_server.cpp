// A DispatchServer in its own process, for tests that kill or freeze the peer.
// Prints "PORT <n>" once listening on 127.0.0.1; runs until SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lumo/Lumo.h"

int main(int argc, char** argv) {
    unsigned threads = 2;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--threads") == 0) threads = unsigned(std::atoi(argv[i + 1]));

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server's threads exist

    Lumo::RPC::DispatchServer server;
    server.registerMethod("echo", [](Lumo::utils::IBuffer& args, Lumo::utils::IBuffer& result) {
        const std::string text = Lumo::utils::ReadText(&args);
        return Lumo::utils::Serialize(&result, text);
    });
    std::string error;
    if (!server.start(Lumo::Net::Address("127.0.0.1", 0), threads, &error)) {
        std::fprintf(stderr, "lumo_test_server: %s\n", error.c_str());
        return 1;
    }
    std::printf("PORT %u\n", server.port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    server.stop();
    return 0;
}
