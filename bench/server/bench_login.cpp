// Time from VPNClient::Login to its LoginSignal against the management server on loopback (median of
// many sign-ins, each followed by a sign-out). Prints the figures; run it from the build folder.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "MgmtServerProcess.h"
#include "VPNClient.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    MgmtServerProcess server;
    if (!server.Start()) {
        std::fprintf(stderr, "cannot start the management server\n");
        return 1;
    }
    const QByteArray admin = server.AdminToken();
    server.AddUser(admin, "bench", "bench-pw", 7);

    stLoginData data;
    data.strServer = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    data.strUsrName = QStringLiteral("bench");
    data.strUsrPasswd = QStringLiteral("bench-pw");
    data.strVersion = QString::fromLatin1(kClientProtocolVersion);

    VPNClient client;
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QSignalSpy login(&client, &VPNClient::LoginSignal);
        QElapsedTimer clock;
        clock.start();
        client.Login(data);
        if (!login.wait(30000) || !login.first().at(0).toBool()) {
            std::fprintf(stderr, "sign-in %d failed\n", i);
            return 1;
        }
        ms.push_back(clock.nsecsElapsed() / 1e6);
        QSignalSpy out(&client, &VPNClient::LogoutSignal);
        client.Logout();
        out.wait(30000);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("Login -> LoginSignal over %d sign-ins: median %.2f ms, min %.2f ms, p90 %.2f ms\n", rounds,
                ms[ms.size() / 2], ms.front(), ms[ms.size() * 9 / 10]);
    return 0;
}
