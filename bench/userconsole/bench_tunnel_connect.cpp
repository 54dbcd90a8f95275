// A click on connect on the user page to "隧道已建立" painted in its status line, against the tunnel program
// alone from its start to its connected line, both against the same real OpenVPN server on loopback, taken in
// turns. The client rounds alternate between the panel's checks on (the PC's adapters listed, one of them
// clashing with a pushed network, so the warning comes too) and off (no adapters: nothing to list or compare);
// the page's own work on the tunnel's news is also timed by itself.
//   ./bench_tunnel_connect [rounds]     (default 9 of each; the medians are compared)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchHome.h"
#include "OpenVpnLab.h"
#include "UserPageFixture.h"
#include "platform/native/Adapters.h"
#include "resources/TarvoResources.h"
#include "tunnel/TunnelWatch.h"
#include "userconsole/RemoteNetPanel.h"
#include "widgets/AppFonts.h"

namespace {

constexpr char kBox[] = "BBENCH";
// Pushed by the server; the "on" rounds give the PC an adapter in it.
constexpr char kClashingRoute[] = "route 192.168.77.0 255.255.255.0";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

int Fail(const char* what) {
    std::fprintf(stderr, "bench_tunnel_connect: %s\n", what);
    return 1;
}

// The program with the client configuration, from its start to the line that says it is connected.
double ProgramAlone(const QString& config) {
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    program.start(OpenVpnLab::OpenVpnProgram(), {"--config", config});
    QByteArray output;
    double ms = -1;
    while (ms < 0 && program.waitForReadyRead(30000)) {
        output += program.readAll();
        if (output.contains("Initialization Sequence Completed")) ms = Ms(clock);
    }
    program.terminate();
    if (!program.waitForFinished(10000)) program.kill();
    program.waitForFinished(10000);
    return ms;
}

// Time spent in the page's handlers of one of the watch's signals: a clock starts in a connection made before
// the page's own and stops in one made after it.
class HandlerClock {
public:
    template <typename Signal>
    void Before(TunnelWatch* watch, Signal signal) {
        QObject::connect(watch, signal, [this] { m_clock.start(); });
    }
    template <typename Signal>
    void After(TunnelWatch* watch, Signal signal) {
        QObject::connect(watch, signal, [this] { total += Ms(m_clock); });
    }
    double total = 0;

private:
    QElapsedTimer m_clock;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir home;
    if (!UseBenchHome(home)) return 1;
    QApplication app(argc, argv);
    TarvoResources::Init();
    InstallFontSubstitutes();

    const QString missing = OpenVpnLab::Missing();
    if (!missing.isEmpty()) return Fail(qPrintable(missing));
    OpenVpnLab lab;
    lab.SetPushed({QString::fromLatin1(kClashingRoute), QStringLiteral("route 10.20.0.0 255.255.0.0")});
    if (!lab.Start()) return Fail(qPrintable(lab.Error()));
    QTemporaryDir work;
    const QStringList options = lab.WriteServerOptions(work.filePath(QStringLiteral("client.ovpn")));
    UserPageTest::Peer peer;
    peer.server.SetErrorLogFile(work.filePath(QStringLiteral("server.log")));
    if (options.isEmpty() || !peer.server.Start(options + QStringList{"--box-timeout", "3600"}))
        return Fail("the management server did not start");
    peer.admin = peer.server.AdminToken();
    if (!peer.AddUserWithBoxes("benchuser", 0, {kBox})) return Fail("no user");
    // The tunnel folder: the system's program under the name the client starts.
    if (!QDir::setCurrent(work.path()) || !QDir().mkpath(Platform::GetVpnDir() + QStringLiteral("config")) ||
        !QFile::link(OpenVpnLab::OpenVpnProgram(), Platform::GetVpnDir() + Platform::TunnelProgramName()))
        return Fail("no tunnel folder");
    // The program alone: the same configuration with the server's address, in the private folder.
    const QString alone = home.filePath(QStringLiteral("alone.ovpn"));
    {
        QFile file(alone);
        if (!file.open(QIODevice::WriteOnly)) return Fail("no configuration");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write((lab.ClientConfig() + QStringLiteral("remote 127.0.0.1 %1\n").arg(lab.Port())).toUtf8());
    }

    UserPageTest::BoxRecorder boxes;
    UserPageTest::Session session(peer);
    TunnelWatch* watch = session.link.Watch();
    // The panel's networks and clash check (with the warning's start), and the status line with the panel's
    // addresses, time and bytes.
    HandlerClock netsWork, statusWork;
    netsWork.Before(watch, &TunnelWatch::NetsChanged);
    statusWork.Before(watch, &TunnelWatch::StatusChanged);
    if (!session.SignIn("benchuser") || !session.OpenWithRows(0, 1)) return Fail("no user page");
    netsWork.After(watch, &TunnelWatch::NetsChanged);
    statusWork.After(watch, &TunnelWatch::StatusChanged);
    session.Select(QString::fromLatin1(kBox));
    QPushButton* button = session.Button("connectDeviceBtn");
    auto* status = session.page->findChild<QLabel*>(QStringLiteral("tunnelStatusLabel"));
    RemoteNetPanel* panel = session.page->NetPanel();
    bool checksOn = true;
    panel->SetAdapterSource([&checksOn] {
        if (!checksOn) return std::vector<Tunnel::AdapterNet>();
        std::vector<Tunnel::AdapterNet> nets = Tunnel::AdapterNets(ListAdapters());
        Tunnel::AdapterNet clashing;
        clashing.adapter = "bench0";
        Tunnel::ParseIp("192.168.77.5", clashing.address);
        clashing.net = Tunnel::MakeNet(clashing.address, 24);
        nets.push_back(clashing);
        return nets;
    });

    auto connectOnce = [&](std::vector<double>& into) -> const char* {
        if (!QTest::qWaitFor([&] { return button->isEnabled() && !session.link.IsConnecting(); }, UserPageTest::kLong))
            return "cannot connect";
        // As a user clicks: on a page that has caught up (the program alone held the event loop just before,
        // and its backlog of paints and replies would fall on whichever round comes first).
        QTest::qWait(200);
        // Waited for in the application's own event loop: a polling wait would add its sleeps to the figure.
        QEventLoop loop;
        QElapsedTimer clock;
        double ms = -1;
        // What the user sees, not only what was set.
        UserPageTest::PaintSeen painted(
            status, [status] { return status->text().startsWith(QStringLiteral("隧道已建立")); },
            [&] {
                ms = Ms(clock);
                loop.quit();
            });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        netsWork.total = statusWork.total = 0;
        clock.start();
        button->click();
        if (ms < 0) loop.exec();
        if (ms < 0) return "the client's tunnel did not come up";
        into.push_back(ms);

        if (!QTest::qWaitFor([&] { return button->isEnabled(); }, UserPageTest::kLong)) return "cannot disconnect";
        button->click();
        if (!QTest::qWaitFor([&] { return !session.link.TunnelProcess().IsRunning() && button->isEnabled(); },
                             UserPageTest::kLong))
            return "the tunnel did not stop";
        return nullptr;
    };

    std::vector<double> on, off, program, netsMs, statusMs;
    for (int round = 0; round < rounds; ++round) {
        const double ms = ProgramAlone(alone);
        if (ms < 0) return Fail("the program alone did not connect");
        program.push_back(ms);
        // Which of the two goes first changes every round, so that a drift of the machine falls on both.
        for (const bool first : {round % 2 == 0, round % 2 != 0}) {
            checksOn = first;
            if (const char* failed = connectOnce(checksOn ? on : off)) return Fail(failed);
            if (!checksOn) continue;
            netsMs.push_back(netsWork.total);
            statusMs.push_back(statusWork.total);
        }
    }
    // Every "on" round found the clash and said so once.
    if (boxes.Count(QStringLiteral("网络冲突")) != rounds) return Fail("the clash was not found in every round");

    const double c = Median(on), o = Median(off), p = Median(program), w = Median(netsMs);
    // Nothing measurable: the whole connect with the checks on against off, which also holds what they start,
    // such as the warning. Their handlers' own time is shown too: it falls at the push reply, while the
    // program still sets its tunnel up, not between the connected state and the paint.
    const double ratio = c / p, added = (c - o) / o;
    std::printf("click on connect to \"隧道已建立\" painted, median of %d rounds each:\n", rounds);
    std::printf(
        "  client, panel checks on   %7.1f ms  (in the page's handlers: networks and clash check %.2f ms, "
        "status line and panel %.2f ms)\n",
        c, w, Median(statusMs));
    std::printf("  client, panel checks off  %7.1f ms\n", o);
    std::printf("  the program alone         %7.1f ms\n", p);
    std::printf(
        "RESULT click on connect to \"隧道已建立\" vs the tunnel program's own start to connected: %.1f ms vs %.1f ms, "
        "ratio %.2f (goal <= 1.20) %s\n",
        c, p, ratio, ratio <= 1.2 ? "met" : "NOT MET");
    std::printf(
        "RESULT the panel's networks and clash check added to a connect: checks on %.1f ms vs off %.1f ms = %+.0f%% "
        "(goal < +5%%, what runs of the same connect differ by here) %s\n",
        c, o, 100 * added, added < 0.05 ? "met" : "NOT MET");
    return 0;
}
