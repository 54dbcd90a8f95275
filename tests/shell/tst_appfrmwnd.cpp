#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include "AppFrmWnd.h"
#include "AppLogin.h"
#include "MouseEvents.h"
#include "WidgetTestMain.h"

class TestAppFrmWnd : public QObject {
    Q_OBJECT
private slots:
    void sizeFlagsAndTitle() {
        AppFrmWnd frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.size(), QSize(1024, 600));
        QCOMPARE(frame.minimumSize(), QSize(1024, 600));
        QCOMPARE(frame.maximumSize(), QSize(1024, 600));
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
        const QSize label = frame.findChild<QLabel*>(QStringLiteral("titleLabel"))->size();
        const QPoint delta(-40, 90);

        QCOMPARE(DragBy(&frame, QPoint(2, 2), delta), delta);
        QCOMPARE(DragBy(&frame, QPoint(label.width() - 2, label.height() - 2), delta), delta);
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
        QPointer<QWidget> user = new QWidget;
        stack->addWidget(user);
        stack->setCurrentIndex(1);

        frame.ExitApp();  // not signed in: the sign-out is answered at once
        QCOMPARE(stack->count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(user.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 10000);
    }
};

TARVO_WIDGET_TEST_MAIN(TestAppFrmWnd)
#include "tst_appfrmwnd.moc"
