/*
 * Drives BusyWidget directly for its step and rotation, and through BusyOverlay for showing,
 * delaying, closing and reusing it. A fresh 400 by 300 page is made and exposed before each test
 * and deleted after it. Timing tests poll the widget's own counters instead of sleeping for fixed
 * times, so the 10 s limits are ceilings and not expected durations.
 */
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "widgets/BusyWidget.h"
#include "WidgetTestMain.h"

namespace {

// True when the overlay draws anything you could see (the click-catching fill has alpha 1).
bool PaintsVisibly(BusyWidget* w) {
    // Rendering with DrawChildren alone leaves out the window background, so on the transparent
    // image only what the overlay paints itself has alpha. The threshold of 16 lets the alpha 1
    // fill pass as invisible.
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 16) return true;
    return false;
}

}  // namespace

class TestBusyWidget : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_page = new QWidget;
        m_page->resize(400, 300);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }
    // Runs after the test function has returned, so overlays and widgets on its stack are gone
    // before the page they were given.
    void cleanup() { delete m_page; }

    void stepIsClampedTo40_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("step");
        QTest::newRow("20 stays") << 20 << 20;
        QTest::newRow("40 stays") << 40 << 40;
        QTest::newRow("41 clamped") << 41 << 40;
        QTest::newRow("360 clamped") << 360 << 40;
    }
    void stepIsClampedTo40() {
        QFETCH(int, requested);
        QFETCH(int, step);
        BusyWidget w(m_page, QStringLiteral("x"), requested);
        QCOMPARE(w.Step(), step);
        QCOMPARE(w.geometry(), QRect(0, 0, 400, 300));
    }

    void invisibleUntilDelayPassed() {
        BusyOverlay overlay(m_page, 30000);
        overlay.Show(QStringLiteral("服务器连接中..."), 2000);
        BusyWidget* w = overlay.Widget();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->Delay(), 2000);
        QCOMPARE(w->Lifetime(), 30000);
        QVERIFY(!PaintsVisibly(w));
        // Delay() counts down the time left: at 1000 of 2000 nothing may be painted yet, and only
        // at 0 or below must the drawing appear.
        QTRY_VERIFY_WITH_TIMEOUT(w->Delay() <= 1000, 10000);
        QVERIFY(!PaintsVisibly(w));
        QTRY_VERIFY_WITH_TIMEOUT(w->Delay() <= 0, 10000);
        QVERIFY(PaintsVisibly(w));
        QCOMPARE(w->Text(), QStringLiteral("服务器连接中..."));
    }

    void closedBeforeDelayShowsNothing() {
        BusyOverlay overlay(m_page, 30000);
        overlay.Show(QStringLiteral("wait"), 2000);
        QPointer<BusyWidget> w = overlay.Widget();
        overlay.Close();
        // The QPointer is null with no event loop run in between, so Close() must delete the
        // widget at once, not later.
        QVERIFY(w.isNull());
        QVERIFY(!overlay.Widget());
        overlay.Close();  // a second close is harmless
    }

    void closesItselfAtEndOfLifetimeAndIsReused() {
        BusyOverlay overlay(m_page, 300);
        overlay.Show(QStringLiteral("a"), 0);
        QPointer<BusyWidget> first = overlay.Widget();
        QTRY_VERIFY_WITH_TIMEOUT(!first->isVisible(), 10000);
        QVERIFY(!first.isNull());  // closed, not deleted: the page still holds it

        overlay.Show(QStringLiteral("b"), 200);
        QCOMPARE(overlay.Widget(), first.data());
        QVERIFY(first->isVisible());
        // The second Show() must give the reused widget the overlay's 300 again.
        QCOMPARE(first->Lifetime(), 300);
        QCOMPARE(first->Text(), QStringLiteral("b"));
    }

    void delayMinusOneKeepsPreviousValues() {
        BusyOverlay overlay(m_page, 30000);
        overlay.Show(QStringLiteral("first"), -1);
        // With no earlier values to keep, -1 leaves the widget at 500 and 20000; even the
        // overlay's 30000 is not applied.
        QCOMPARE(overlay.Widget()->Delay(), 500);
        QCOMPARE(overlay.Widget()->Lifetime(), 20000);

        overlay.Close();
        overlay.Show(QStringLiteral("x"), 2000);
        BusyWidget* w = overlay.Widget();
        // Values unlike both the 2000 passed to Show() and the overlay's 30000, so a reset by the
        // next call would be noticed.
        w->SetDelay(1234);
        w->SetLifetime(4321);
        overlay.Show(QStringLiteral("y"), -1);
        QCOMPARE(overlay.Widget(), w);
        QCOMPARE(w->Delay(), 1234);
        QCOMPARE(w->Lifetime(), 4321);
        QCOMPARE(w->Text(), QStringLiteral("y"));
    }

    void followsParentSizeOnceShown() {
        BusyOverlay overlay(m_page, 30000);
        overlay.Show(QStringLiteral("z"), 0);
        m_page->resize(640, 480);
        QTRY_COMPARE_WITH_TIMEOUT(overlay.Widget()->geometry(), QRect(0, 0, 640, 480), 10000);
    }

    void angleAdvancesByStepEachTick() {
        BusyWidget w(m_page, QString(), 40);
        QTRY_VERIFY_WITH_TIMEOUT(w.Angle() != 0, 10000);
        // Steps of 40 divide 360 evenly, so the angle stays a multiple of 40 after wrapping, as in
        // 320, 0, 40.
        QCOMPARE(w.Angle() % 40, 0);
        QVERIFY(w.Angle() < 360);
    }

private:
    QWidget* m_page = nullptr;
};

TARVO_WIDGET_TEST_MAIN(TestBusyWidget)
#include "tst_busywidget.moc"
