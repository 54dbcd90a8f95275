/*
 * Runs the server process from command line to exit code. Main parses the options, blocks the stop
 * signals, builds the service and the HTTP layer on top of it, binds, and serves on a second
 * thread while the first waits for a signal. The exit code is 2 for a bad command line, 1 when
 * start-up or serving fails, and 0 after help or a normal stop.
 */
#include "MgmtServerApp.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MgmtHttpServer.h"
#include "MgmtOptions.h"
#include "MgmtService.h"
#include "PasswordHasher.h"
#include "ServerLog.h"

namespace {

// Overwrites secret option values in argv so they no longer show in the process list.
void HideSecrets(int argc, char** argv) {
    // Overwrites in place and keeps the length: "--box-key=abc" becomes "--box-key=xxx". Both
    // spellings that MgmtOptions::Parse accepts are handled, the value after an equals sign and
    // the value as the next argument.
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"--admin-password", "--box-key"}) {
            const std::size_t length = std::strlen(option);
            if (std::strcmp(argv[i], option) == 0 && i + 1 < argc) {
                std::memset(argv[i + 1], 'x', std::strlen(argv[i + 1]));
            } else if (std::strncmp(argv[i], option, length) == 0 && argv[i][length] == '=') {
                std::memset(argv[i] + length + 1, 'x', std::strlen(argv[i] + length + 1));
            }
        }
    }
}

std::string HostForUrl(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

int MgmtServerApp::Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    MgmtOptions options;
    std::string error;
    if (!MgmtOptions::Parse(
            args, [](const char* name) { return std::getenv(name); }, options, error)) {
        std::fprintf(stderr, "tarvo-mgmt-server: %s\nTry --help.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(MgmtOptions::HelpText().c_str(), stdout);
        return 0;
    }
    // Has to follow parsing. The strings in args are copies, so options keeps the real values.
    HideSecrets(argc, argv);
    unsetenv("TARVO_ADMIN_PASSWORD");

    // Every thread inherits this mask; one thread waits for the signals and stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must precede the first thread, because a thread started earlier would not have the mask and
    // a stop signal delivered there would end the process at once. SIGPIPE is ignored so that
    // writing to a closed connection returns an error instead of killing the server.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (!PasswordHasher::Init()) {
        ServerLog::Line("libsodium cannot be initialised");
        return 1;
    }

    std::unique_ptr<MgmtService> service;
    try {
        service = std::make_unique<MgmtService>(options);
    } catch (const std::exception& e) {
        ServerLog::Line(std::string("cannot start: ") + e.what());
        return 1;
    }

    // Declared after service and so destroyed before it, as it keeps a reference to the service.
    MgmtHttpServer http(*service, options);
    if (!http.IsValid()) {
        ServerLog::Line("cannot load the TLS certificate or key (" + options.tlsCertPath + ", " + options.tlsKeyPath +
                        ")");
        return 1;
    }
    const int port = http.Bind(options.listenHost, options.listenPort);
    if (port <= 0) {
        ServerLog::Line("cannot listen on " + HostForUrl(options.listenHost) + ":" +
                        std::to_string(options.listenPort));
        return 1;
    }
    const std::string address = HostForUrl(options.listenHost) + ":" + std::to_string(port);
    std::printf("listening on %s\n", address.c_str());
    // Output to a pipe is buffered, so without the flush a program waiting for this line would not
    // see it.
    std::fflush(stdout);
    ServerLog::Line("listening on " + address + (http.IsTls() ? " (HTTPS)" : " (HTTP)") + ", VPN server " +
                    HostForUrl(options.vpnServerHost) + ":" + std::to_string(options.vpnServerPort));

    bool served = true;
    std::thread server([&] {
        served = http.Run();
        // Wake the signal wait below if serving ended on its own.
        kill(getpid(), SIGTERM);
    });
    int received = 0;
    // A blocked signal stays pending until it is taken here, so one that arrives during start-up
    // is not lost. After a normal stop the server thread's own SIGTERM also stays blocked and does
    // not disturb the shutdown.
    sigwait(&stopSignals, &received);
    http.Stop();
    // The join must come before served is read, since the other thread writes it.
    server.join();
    ServerLog::Line(served ? "stopped" : "serving failed, stopped");
    return served ? 0 : 1;
}
