// tarvo-boxsim: a simulated box for development, the demo and the tests.

#include <pthread.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "BoxLog.h"
#include "BoxSimulator.h"
#include "MgmtReporter.h"

namespace {

// toUInt clears ok for empty, negative or non-numeric text. 0 passes, as it asks for a port to be
// picked; 65536 fails. port is written only on success.
bool ParsePort(const QString& text, unsigned& port) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535) return false;
    port = value;
    return true;
}

// Option first, then the environment, so that a password need not appear on a command line.
std::string PasswordDigest(const QCommandLineParser& parser, const QCommandLineOption& option, const char* env) {
    // An option that is given but empty still wins over the environment. An empty password gives
    // an empty digest, not the MD5 of an empty text, because an empty digest stands for no
    // password.
    QByteArray password = parser.isSet(option) ? parser.value(option).toUtf8() : qgetenv(env);
    return password.isEmpty() ? std::string() : BoxSimulator::Md5Hex(password.toStdString());
}

}  // namespace

// Exits with 2 for unusable arguments, 1 when the simulator cannot start, and 0 after a stop
// signal.
int main(int argc, char* argv[]) {
    // Every thread started from here on inherits the blocked signals; the main thread takes them with
    // sigwait, so a stop request is handled in one place and never interrupts a service thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    // A blocked signal stays pending, so one that arrives during startup is picked up by sigwait
    // later instead of ending the process halfway.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection that the peer has closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The event loop is never entered, as the main thread ends up in sigwait. Code that relies on
    // timers or queued events in this thread would not run.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarvo-boxsim");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Simulated box: configuration service and VPN service on one address.\n"
        "Prints \"tarvo-boxsim listening address=A config-port=N vpn-port=N\" on stdout once both listen.\n"
        "Passwords may also come from TARVO_BOX_PROJECT_PASSWORD, TARVO_BOX_VPN_PASSWORD and TARVO_BOX_PASSWORD,\n"
        "the report key from TARVO_BOX_KEY.");
    parser.addHelpOption();
    const QCommandLineOption address("address", "IPv4 address to listen on (required).", "ADDR");
    const QCommandLineOption configPort("config-port", "Configuration service port (default 127, 0 picks one).", "N",
                                        "127");
    const QCommandLineOption vpnPort("vpn-port", "VPN service port (default 9009, 0 picks one).", "N", "9009");
    const QCommandLineOption state("state", "JSON state file, created when missing (default: memory only).", "FILE");
    const QCommandLineOption sn("sn", "Serial number of the box.", "SN");
    const QCommandLineOption projectPassword("project-password", "Project password of the box.", "PW");
    const QCommandLineOption vpnPassword("vpn-password", "Password of the VPN service.", "PW");
    const QCommandLineOption mgmtServer(
        "mgmt-server", "Management server to report this box online to (https:// for HTTPS).", "[https://]ADDR:PORT");
    const QCommandLineOption mgmtCa("mgmt-ca", "CA certificates (PEM) to check an HTTPS management server with.",
                                    "FILE");
    const QCommandLineOption boxPassword("box-password",
                                         "Box password sent with the reports (default: the server's default).", "PW");
    const QCommandLineOption mgmtKey("mgmt-key", "Key the management server wants with box reports.", "KEY");
    const QCommandLineOption vpnIp("vpn-ip", "Address reported as the box's VPN address (default: --address).", "ADDR");
    const QCommandLineOption slow("slow", "Answer calls of a configuration method MS milliseconds late.", "METHOD:MS");
    parser.addOptions({address, configPort, vpnPort, state, sn, projectPassword, vpnPassword, mgmtServer, boxPassword,
                       mgmtKey, vpnIp, slow, mgmtCa});
    // Prints a message and ends the program itself for --help or an unknown option, so the code
    // below sees only options declared above.
    parser.process(app);

    BoxSimulator::Options options;
    options.address = parser.value(address).toStdString();
    if (options.address.empty() || !BoxState::IsDottedIPv4(options.address)) {
        std::fprintf(stderr, "tarvo-boxsim: --address needs a dotted IPv4 address\n");
        return 2;
    }
    // The default texts "127" and "9009" pass through the same check as given values.
    if (!ParsePort(parser.value(configPort), options.configPort) ||
        !ParsePort(parser.value(vpnPort), options.vpnPort)) {
        std::fprintf(stderr, "tarvo-boxsim: ports must be numbers from 0 to 65535\n");
        return 2;
    }
    if (parser.isSet(slow)) {
        const QStringList parts = parser.value(slow).split(':');
        // ok guards the index below: without exactly two parts, parts[1] is not touched. toUInt
        // then sets ok again for the number. "Name:250" gives the method "Name" and 250 ms, while
        // "Name", ":250" and "A:B:250" are rejected. The upper limit of 600000 ms is ten minutes.
        bool ok = parts.size() == 2 && !parts[0].isEmpty();
        const unsigned ms = ok ? parts[1].toUInt(&ok) : 0;
        if (!ok || ms > 600000) {
            std::fprintf(stderr, "tarvo-boxsim: --slow needs METHOD:MS\n");
            return 2;
        }
        options.slowMethod = parts[0].toStdString();
        options.slowMs = ms;
    }
    options.statePath = parser.value(state);
    options.sn = parser.value(sn).toStdString();
    options.projectPasswordMd5 = PasswordDigest(parser, projectPassword, "TARVO_BOX_PROJECT_PASSWORD");
    options.vpnPasswordMd5 = PasswordDigest(parser, vpnPassword, "TARVO_BOX_VPN_PASSWORD");
    MgmtReporter::Options report;
    // Without --mgmt-server the split is skipped and report.host stays empty, which later keeps
    // the reporter from starting.
    if (parser.isSet(mgmtServer) &&
        !MgmtReporter::SplitServer(parser.value(mgmtServer).toStdString(), report.host, report.port, report.tls)) {
        std::fprintf(stderr, "tarvo-boxsim: --mgmt-server needs HOST:PORT or https://HOST:PORT\n");
        return 2;
    }
    report.caFile = parser.value(mgmtCa).toStdString();
    // The fallback has already passed the address check, so the test below can fail only for a
    // given --vpn-ip.
    report.vpnIp = parser.isSet(vpnIp) ? parser.value(vpnIp).toStdString() : options.address;
    if (!BoxState::IsDottedIPv4(report.vpnIp)) {
        std::fprintf(stderr, "tarvo-boxsim: --vpn-ip needs a dotted IPv4 address\n");
        return 2;
    }
    report.boxPasswordMd5 = PasswordDigest(parser, boxPassword, "TARVO_BOX_PASSWORD");
    // As with the passwords, the option wins over the environment, but the key is kept as it is,
    // not as a digest.
    report.key = parser.isSet(mgmtKey) ? parser.value(mgmtKey).toStdString() : qgetenv("TARVO_BOX_KEY").toStdString();

    BoxSimulator simulator;
    QString error;
    // Nothing has been printed to stdout up to here, so a program waiting for the listening line
    // does not see it when the start fails.
    if (!simulator.Start(options, &error)) {
        BoxLog("cannot start: %s", qUtf8Printable(error));
        return 1;
    }
    // The ports come from the simulator, not from the options, where 0 may stand for a port still
    // to be picked.
    std::printf("tarvo-boxsim listening address=%s config-port=%u vpn-port=%u\n", options.address.c_str(),
                simulator.ConfigPort(), simulator.VpnPort());
    // stdout is buffered when it is a pipe. Without the flush the line would stay in memory while
    // the main thread sleeps in sigwait, and a waiting parent would not see it.
    std::fflush(stdout);
    BoxLog("listening on %s, configuration port %u, VPN port %u", options.address.c_str(), simulator.ConfigPort(),
           simulator.VpnPort());

    // Declared outside the condition so that the shutdown can call Stop either way; without a
    // Start it does nothing.
    MgmtReporter reporter;
    if (!report.host.empty()) {
        // Asked of the running simulator, because options.sn is empty when --sn is not given.
        report.sn = simulator.SerialNumber();
        reporter.Start(report);
    }

    int signal = 0;
    // Sleeps until one of the three blocked signals is pending and takes it, so no signal handler
    // is needed and the shutdown below runs as ordinary code.
    sigwait(&stopSignals, &signal);
    BoxLog("stopping on signal %d", signal);
    // The reporter stops first, so its offline report goes out while the simulator's services are
    // still up. This can take a few seconds if the server is slow to answer.
    reporter.Stop();
    simulator.Stop();
    return 0;
}
