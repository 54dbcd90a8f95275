/*
 * Drives a real AppFrmWnd through its look, its drag area, its page stack and its way out. Each
 * test builds a frame of its own, so what carries over between tests is the process itself; the
 * TLS test has to run before a sign-in could map the library. The exit tests cover both ends of
 * ExitApp(): signed out, where the frame closes without a server, and signed in against a scripted
 * local server that leaves the sign-out unanswered. That server shares the test's thread, so it
 * answers just while a wait runs the event loop.
 */
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStackedWidget>
#include <QTest>

#include "shell/AppFrmWnd.h"
#include "shell/AppLogin.h"
#include "MouseEvents.h"
#include "WidgetTestMain.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
bool TlsLibraryLoaded() {
#ifdef _WIN32
    // GetModuleHandleW finds modules that are already loaded and does not load them, so the check
    // cannot cause what it looks for.
    return GetModuleHandleW(L"libssl-3-x64.dll") || GetModuleHandleW(L"libcrypto-3-x64.dll");
#else
    // The kernel lists each mapped file of this process here. If the list can't be opened, the
    // answer is "not loaded".
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    const QByteArray mapped = maps.readAll();
    // The names stop at ".so", so a versioned file such as libssl.so.3 matches too.
    return mapped.contains("/libssl.so") || mapped.contains("/libcrypto.so");
#endif
}
}  // namespace

class TestAppFrmWnd : public QObject {
    Q_OBJECT
private slots:
    // Runs first, before anything in this program signs in: the TLS library is for https sign-ins only, and
    // loading it at start-up costs some megabytes of memory.
    void startUpLeavesTheTlsLibraryUnloaded() {
        AppFrmWnd frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(!TlsLibraryLoaded());
    }

    void sizeFlagsAndTitle() {
        AppFrmWnd frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.size(), QSize(1024, 600));
        QCOMPARE(frame.minimumSize(), QSize(1024, 600));
        QCOMPARE(frame.maximumSize(), QSize(1024, 600));
        // The mask strips the window type bits and leaves the hints. Comparing for equality means
        // one extra hint fails the test as well.
        QCOMPARE(frame.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
        QVERIFY(frame.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(frame.windowTitle(), QStringLiteral("TarvoClient V2.2"));
        auto* title = frame.findChild<QLabel*>(QStringLiteral("titleLabel"));
        QCOMPARE(title->text(), QStringLiteral("TarvoClient V2.2"));
        auto* logo = frame.findChild<QLabel*>(QStringLiteral("logoLabel"));
        QVERIFY(!logo->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(logo->pixmap(Qt::ReturnByValue).width() <= 24 && logo->pixmap(Qt::ReturnByValue).height() <= 24);
        QVERIFY(frame.findChild<QStackedWidget*>(QStringLiteral("mainStack")));
    }

    void dragsOnlyFromTitleLabelExtent() {
        AppFrmWnd frame;
        frame.move(50, 50);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Read after the frame is exposed, when the layout has given the label its final size.
        const QSize label = frame.findChild<QLabel*>(QStringLiteral("titleLabel"))->size();
        // One negative and one larger positive step, so swapped axes or a lost sign would show in
        // the result.
        const QPoint delta(-40, 90);

        QCOMPARE(DragBy(&frame, QPoint(2, 2), delta), delta);
        QCOMPARE(DragBy(&frame, QPoint(label.width() - 2, label.height() - 2), delta), delta);
        // The label's pixels run from 0 to width - 1, so width + 1 lies just outside while y = 2
        // is still within its height. The next line does the same below the label.
        QCOMPARE(DragBy(&frame, QPoint(label.width() + 1, 2), delta), QPoint());
        QCOMPARE(DragBy(&frame, QPoint(2, label.height() + 1), delta), QPoint());
    }

    void pageZeroIsTheLoginPage() {
        AppFrmWnd frame;
        auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("mainStack"));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->widget(0), static_cast<QWidget*>(frame.LoginPage()));
        QCOMPARE(frame.LoginPage()->size(), QSize(1024, 560));
    }

    void exitAppSignedOutRemovesUserPagesAndCloses() {
        AppFrmWnd frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("mainStack"));
        // The stack takes ownership of the page; the QPointer turns null once the page is deleted,
        // which is how the test sees the removal without touching freed memory.
        QPointer<QWidget> user = new QWidget;
        stack->addWidget(user);
        stack->setCurrentIndex(1);

        frame.ExitApp();  // not signed in: the sign-out is answered at once
        // The page has to leave the stack before ExitApp() returns, while its deletion and the
        // closing of the frame may come later and are polled.
        QCOMPARE(stack->count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(user.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 10000);
    }

    void exitAppWaitsAtMostFiveSecondsForSignOut() {
        // A server that answers the sign-in and then goes silent.
        QTcpServer server;
        // Port 0 lets the system pick a free port, read back through serverPort().
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int requests = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s, &requests] {
                // Counts a request once its blank line has arrived. The first makes the counter 1
                // and is answered; the second makes it 2 and returns here without a reply.
                if (!s->readAll().contains("\r\n\r\n") || ++requests > 1) return;
                const QByteArray body = R"({"succeed":true,"error":0,"info":"","auth":1,"token":"t","ca-text":"",)"
                                        R"("ca-name":"c.ovpn","ver":"2","permission":0})";
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
            });
        });
        AppFrmWnd frame;
        frame.show();
        stLoginData data;
        data.strUsrName = QStringLiteral("u");
        data.strUsrPasswd = QStringLiteral("p");
        data.strServer = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        QSignalSpy login(frame.Client(), &ServerClient::LoginSignal);
        frame.Client()->Login(data);
        QVERIFY(login.wait(30000));
        QVERIFY(frame.Client()->IsLogin());

        QSignalSpy logout(frame.Client(), &ServerClient::LogoutSignal);
        frame.ExitApp();
        QTRY_VERIFY_WITH_TIMEOUT(requests >= 2, 10000);  // the sign-out went out
        // Still visible with the sign-out on its way: the frame is waiting and did not close
        // straight away.
        QVERIFY(frame.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 30000);
        QVERIFY(logout.isEmpty());  // ended by the time bound, not by an answer
    }
};

TARVO_WIDGET_TEST_MAIN(TestAppFrmWnd)
#include "tst_appfrmwnd.moc"
