// Sign-in latency against the management server on loopback, over plain HTTP and over HTTPS side by side:
// the time from ServerClient::Login to its LoginSignal (median of many sign-ins, each followed by a sign-out),
// and the time of a warm request (a box list on a connection already open). Prints the figures; run it from
// the build folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "MgmtServerProcess.h"
#include "server/ServerClient.h"
#include "TestPki.h"

namespace {

// Samples of one protocol in milliseconds, in the order taken: one sign-in per round and five warm
// requests per round. Failed attempts never get in, because main stops at the first negative time.
struct Figures {
    std::vector<double> signIn;
    std::vector<double> warm;
};

// Works on its own copy, so the caller's samples keep their order. An even count gives the upper
// of the two middle values: 100 samples give index 50, the 51st smallest. At least one value is
// required.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Integer division keeps the index inside the vector for any count from 1 up: 100 samples give
// index 90, a single one gives index 0.
double Percentile90(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() * 9 / 10];
}

// The user and the box are created before Associate ties them together, and the admin's logout
// comes last because the calls before it use that token. The chain stops at the first step that
// fails.
bool Prepare(MgmtServerProcess& server) {
    if (!server.Start()) return false;
    const QByteArray admin = server.AdminToken();
    return server.AddUser(admin, "bench", "bench-pw", 7) && server.AddBox(admin, "TB1") &&
           server.Associate(admin, "bench", {"TB1"}) &&
           server.Get(ServerPaths::PathLogout, {{"token", admin}}).Succeeded();
}

// Uses the account that Prepare creates; only the address and the CA file differ between the two
// servers.
stLoginData LoginData(const QString& server, const QString& caFile) {
    stLoginData data;
    data.strServer = server;
    data.strCaFile = caFile;
    data.strUsrName = QStringLiteral("bench");
    data.strUsrPasswd = QStringLiteral("bench-pw");
    data.strVersion = QString::fromLatin1(kClientProtocolVersion);
    data.strVpnDir = QStringLiteral("vpn/x64/");
    return data;
}

// One sign-in and sign-out; the sign-in's time in ms, or a negative value when it failed.
double SignInOnce(ServerClient& client, const stLoginData& data) {
    // The spy exists before the call, so a signal emitted inside Login itself is counted too.
    QSignalSpy login(&client, &ServerClient::LoginSignal);
    QElapsedTimer clock;
    clock.start();
    client.Login(data);
    // wait() only notices signals that arrive after it starts, so isEmpty() is asked first;
    // otherwise an answer already recorded would cost the full 30 s and count as a failure.
    if ((login.isEmpty() && !login.wait(30000)) || !login.first().at(0).toBool()) return -1;
    // Read before the sign-out starts, which keeps that out of the figure.
    const double ms = clock.nsecsElapsed() / 1e6;
    QSignalSpy out(&client, &ServerClient::LogoutSignal);
    client.Logout();
    if (out.isEmpty()) out.wait(30000);
    return ms;
}

// Needs a client that is signed in. Returns milliseconds up to the list signal, or -1 on a timeout
// or a reply that reports failure.
double WarmRequest(ServerClient& client) {
    QSignalSpy list(&client, &ServerClient::QueryBoxListSignal);
    QElapsedTimer clock;
    clock.start();
    client.QueryBoxList();
    if ((list.isEmpty() && !list.wait(30000)) || !list.first().at(0).toBool()) return -1;
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is no number becomes 0 and is raised to 1, so the medians always have a sample.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    QTemporaryDir dir;
    TestPki pki(dir.path());
    if (!pki.MakeCa(QStringLiteral("ca")) ||
        !pki.MakeServer(QStringLiteral("server"), QStringLiteral("ca"), QStringLiteral("IP:127.0.0.1"))) {
        std::fprintf(stderr, "cannot make the certificates: %s\n", qPrintable(pki.Error()));
        return 1;
    }
    MgmtServerProcess plain;
    MgmtServerProcess secure;
    // Must come before Prepare, which starts the server.
    secure.SetTls(pki.Cert(QStringLiteral("server")), pki.Key(QStringLiteral("server")),
                  pki.Cert(QStringLiteral("ca")));
    if (!Prepare(plain) || !Prepare(secure)) {
        std::fprintf(stderr, "cannot start the management servers\n");
        return 1;
    }
    // A sign-in writes the tunnel configuration under the working folder.
    QDir::setCurrent(dir.path());
    // Relative to the folder set just above, and the same path that LoginData passes as strVpnDir.
    QDir().mkpath(QStringLiteral("vpn/x64/config"));

    // Index 0 is HTTP and 1 is HTTPS in data, names, figures and clients alike.
    const stLoginData data[2] = {LoginData(plain.Address(), QString()),
                                 LoginData(secure.Address(), pki.Cert(QStringLiteral("ca")))};
    const char* names[2] = {"HTTP", "HTTPS"};
    Figures figures[2];
    // HTTP and HTTPS take turns, so that other work on the machine weighs on both alike.
    {
        ServerClient clients[2];
        for (int i = 0; i < rounds; ++i) {
            for (int k = 0; k < 2; ++k) {
                const double ms = SignInOnce(clients[k], data[k]);
                if (ms < 0) {
                    std::fprintf(stderr, "%s sign-in %d failed\n", names[k], i);
                    return 1;
                }
                figures[k].signIn.push_back(ms);
            }
        }
        // Every measured round ended signed out, so each client signs in once more, untimed, and
        // stays so for the warm requests.
        for (int k = 0; k < 2; ++k) {
            QSignalSpy login(&clients[k], &ServerClient::LoginSignal);
            clients[k].Login(data[k]);
            if ((login.isEmpty() && !login.wait(30000)) || !login.first().at(0).toBool()) return 1;
            WarmRequest(clients[k]);  // the connection is open from here on
        }
        // With the default 100 rounds this takes 500 samples per protocol.
        for (int i = 0; i < rounds * 5; ++i) {
            for (int k = 0; k < 2; ++k) {
                const double ms = WarmRequest(clients[k]);
                if (ms < 0) {
                    std::fprintf(stderr, "%s request %d failed\n", names[k], i);
                    return 1;
                }
                figures[k].warm.push_back(ms);
            }
        }
        for (ServerClient& client : clients) {
            QSignalSpy out(&client, &ServerClient::LogoutSignal);
            client.Logout();
            if (out.isEmpty()) out.wait(30000);
        }
    }

    for (int k = 0; k < 2; ++k) {
        std::printf("%-5s Login -> LoginSignal over %d sign-ins: median %.2f ms, min %.2f ms, p90 %.2f ms\n", names[k],
                    rounds, Median(figures[k].signIn),
                    *std::min_element(figures[k].signIn.begin(), figures[k].signIn.end()),
                    Percentile90(figures[k].signIn));
        std::printf("%-5s warm box list request over %zu requests: median %.3f ms, p90 %.3f ms\n", names[k],
                    figures[k].warm.size(), Median(figures[k].warm), Percentile90(figures[k].warm));
    }
    const double http = Median(figures[0].warm);
    const double https = Median(figures[1].warm);
    // For example, 0.28 ms against 0.20 ms gives 1.40 and prints "met". A missed goal changes only
    // the text, not the exit code.
    std::printf(
        "RESULT warm request to the management server over HTTPS vs HTTP: %.3f ms vs %.3f ms, ratio %.2f "
        "(goal <= 1.50) %s\n",
        https, http, https / http, https / http <= 1.5 ? "met" : "NOT MET");
    std::printf("sign-in over HTTPS vs HTTP: %.2f ms vs %.2f ms, ratio %.2f\n", Median(figures[1].signIn),
                Median(figures[0].signIn), Median(figures[1].signIn) / Median(figures[0].signIn));
    return 0;
}
