// A client without a window for tests: signs in, connects one box, prints "tunnel <pid>" once the tunnel
// program runs, and keeps running until it is killed.
// Usage: tunnelclient SERVER USER PASSWORD SN   (the working folder holds the tunnel folder vpn/x64/)
#include <QCoreApplication>
#include <cstdio>

#include "boxlink/BoxLink.h"
#include "server/ServerClient.h"
#include "platform/VpnDir.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) return 2;
    ServerClient client;
    BoxLink link(&client);
    QObject::connect(&client, &ServerClient::LoginSignal, [&](bool ok, int, int, const QString& text) {
        if (!ok) {
            std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(text));
            QCoreApplication::exit(1);
            return;
        }
        stBoxData box;
        box.strSN = args.at(4);
        link.Connect(box);
    });
    QObject::connect(&link, &BoxLink::ConnectSignal, [&](bool ok, const stBoxData&, const QString& text) {
        if (!ok) {
            std::fprintf(stderr, "connect failed: %s\n", qPrintable(text));
            QCoreApplication::exit(1);
            return;
        }
        std::printf("tunnel %lld\n", static_cast<long long>(link.TunnelProcess().ProcessId()));
        std::fflush(stdout);
    });
    stLoginData data;
    data.strServer = args.at(1);
    data.strUsrName = args.at(2);
    data.strUsrPasswd = args.at(3);
    data.strVersion = QString::fromLatin1(kClientProtocolVersion);
    data.strVpnDir = Platform::GetVpnDir();
    client.Login(data);
    return app.exec();
}
