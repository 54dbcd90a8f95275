// The client at rest on the user page with 1,000 boxes: CPU time of this process (all its threads) over a
// stretch of wall time, signed in through the login page against the management server on loopback, with
// the page's 5 s refresh and the 10 s heartbeat running as they do for a user.
//   ./bench_usrpage_idle [seconds]     (default 60; a shorter stretch is for quick runs only)
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "widgets/AppFonts.h"
#include "shell/AppFrmWnd.h"
#include "shell/AppLogin.h"
#include "platform/AppSettings.h"
#include "BenchHome.h"
#include "widgets/ErrMsgBox.h"
#include "MgmtServerProcess.h"
#include "widgets/PixmapLineEdit.h"
#include "server/ServerClient.h"
#include "resources/TarvoResources.h"
#include "userconsole/UserPage.h"

namespace {

constexpr int kBoxes = 1000;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool Fail(const char* what) {
    std::fprintf(stderr, "bench_usrpage_idle: %s\n", what);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    QTemporaryDir home;
    if (!UseBenchHome(home)) return 1;
    QApplication app(argc, argv);
    TarvoResources::Init();
    InstallFontSubstitutes();
    RegisterServerMetaTypes();

    // The user and his boxes come from a seed file; every box reports itself online.
    QByteArray seed = R"({"devices":[)";
    QByteArray sns;
    for (int i = 0; i < kBoxes; ++i) {
        const QByteArray sn = "TB" + QByteArray::number(100000 + i);
        seed += QByteArray(i ? "," : "") + R"({"sn":")" + sn + R"(","alias":"泵房)" + QByteArray::number(i) +
                R"(","remark":"3号楼地下室 水泵控制柜"})";
        sns += QByteArray(i ? "," : "") + '"' + sn + '"';
    }
    seed += R"(],"users":[{"user":"idle","password":"idle-pw","remark":"","permission":7,"devices":[)" + sns + "]}]}";
    QFile seedFile(home.filePath(QStringLiteral("seed.json")));
    if (!seedFile.open(QIODevice::WriteOnly) || seedFile.write(seed) != seed.size()) return 1;
    seedFile.close();
    MgmtServerProcess server;
    server.SetErrorLogFile(home.filePath(QStringLiteral("server.log")));  // a line per box report
    if (!server.Start({"--seed", seedFile.fileName(), "--box-timeout", "36000", "--session-timeout", "3600"}))
        return Fail("the management server did not start"), 1;
    for (int i = 0; i < kBoxes; ++i)
        if (!server.Report("TB" + QByteArray::number(100000 + i)).Succeeded()) return Fail("box report refused"), 1;

    Platform::OpenSettings()->setValue(QStringLiteral("vpnConfServer"),
                                       QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    ErrMsgBox::SetAnswerHook([](ErrMsgBox* box) {
        std::fprintf(stderr, "message: %s\n", qPrintable(box->Text()));
        box->accept();
    });
    AppFrmWnd frame;
    frame.show();
    frame.LoginPage()->findChild<PixmapLineEdit*>(QStringLiteral("usrLineEdit"))->setText(QStringLiteral("idle"));
    frame.LoginPage()->findChild<PixmapLineEdit*>(QStringLiteral("passwdLineEdit"))->setText(QStringLiteral("idle-pw"));
    frame.LoginPage()->findChild<QPushButton*>(QStringLiteral("vpnServerLoginBtn"))->click();
    if (!QTest::qWaitFor([&] { return frame.findChild<UserPage*>() != nullptr; }, 60000))
        return Fail("the user page did not open"), 1;
    auto* table = frame.findChild<UserPage*>()->findChild<QTableView*>(QStringLiteral("deviceTableWidget"));
    if (!QTest::qWaitFor([&] { return table->model() && table->model()->rowCount() == kBoxes; }, 60000))
        return Fail("the list did not come"), 1;
    table->selectRow(kBoxes / 2);
    QTest::qWait(6000);  // past the first refresh

    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    loop.exec();
    const double cpu = CpuSeconds() - cpu0, elapsed = wall.nsecsElapsed() / 1e9;
    const double percent = 100.0 * cpu / elapsed;
    std::printf(
        "RESULT idle on the user page with %d boxes over %.0f s: CPU %.3f s = %.3f%% of a core, "
        "ratio to the goal %.2f (goal < 1%%) %s%s\n",
        kBoxes, elapsed, cpu, percent, percent / 1.0, percent < 1.0 ? "met" : "NOT MET",
        seconds < 60 ? " [shortened run: the reported figure is the 60 s one]" : "");
    QSignalSpy out(frame.Client(), &ServerClient::LogoutSignal);
    frame.Client()->Logout();
    out.wait(10000);
    return 0;
}
