/*
 * Drives WaitForSignal to three results: signalled, timed out and owner destroyed. Each test
 * passes a callable that the wait runs to start the work; when Done arrives, its arguments land in
 * the tuple passed last. Where an event should end the wait, the timeout is far longer than the
 * event needs.
 */
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "widgets/SignalWait.h"
#include "WidgetTestMain.h"

class Answerer : public QObject {
    Q_OBJECT
signals:
    void Done(bool bSuc, int nValue, const QString& strErrMsg);
};

class TestSignalWait : public QObject {
    Q_OBJECT
private slots:
    void copiesArgumentsOfALaterSignal() {
        Answerer a;
        QObject owner;
        std::tuple<bool, int, QString> out{false, 0, QString()};
        const WaitResult r = WaitForSignal(&owner, &a, &Answerer::Done, 20000, [&] {
            // The timer fires only while events are processed, so the wait must run an event loop.
            QTimer::singleShot(50, &a, [&] { emit a.Done(true, 7, QStringLiteral("好")); });
        }, &out);
        QCOMPARE(r, WaitResult::Signalled);
        QCOMPARE(out, std::make_tuple(true, 7, QStringLiteral("好")));
    }

    void synchronousAnswerDoesNotWaitForTimeout() {
        Answerer a;
        QObject owner;
        std::tuple<bool, int, QString> out;
        QElapsedTimer clock;
        clock.start();
        // Done is emitted inside the callable, so the connection must exist before the callable
        // runs.
        const WaitResult r =
            WaitForSignal(&owner, &a, &Answerer::Done, 60000, [&] { emit a.Done(false, 1, QStringLiteral("e")); }, &out);
        QCOMPARE(r, WaitResult::Signalled);
        QCOMPARE(std::get<2>(out), QStringLiteral("e"));
        QVERIFY(clock.elapsed() < 30000);
    }

    void timesOutWithoutSignal() {
        Answerer a;
        QObject owner;
        std::tuple<bool, int, QString> out{false, 0, QString()};
        QCOMPARE(WaitForSignal(&owner, &a, &Answerer::Done, 100, [] {}, &out), WaitResult::TimedOut);
        QCOMPARE(std::get<0>(out), false);
        // A late signal after the wait ended reaches nothing.
        emit a.Done(true, 1, QString());
        // The late signal carries true, so a write to the tuple would show here.
        QCOMPARE(std::get<0>(out), false);
    }

    void ownerDestroyedDuringWait() {
        Answerer a;
        // On the heap because the timer deletes it mid-wait; a stack object would be destroyed
        // twice.
        auto* owner = new QObject;
        const WaitResult r = WaitForSignal(owner, &a, &Answerer::Done, 60000, [&] {
            QTimer::singleShot(50, [owner] { delete owner; });
        });
        QCOMPARE(r, WaitResult::OwnerDestroyed);
    }
};

TARVO_WIDGET_TEST_MAIN(TestSignalWait)
#include "tst_signalwait.moc"
