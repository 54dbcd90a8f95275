// BoxJobQueue with messages that only record what happens to them: order, deletion, stopping, restarting.

#include <QtTest>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "boxrpc/BoxJobQueue.h"
#include "QueuedSpy.h"

namespace {

// What happened to the probes, guarded for the worker and the test thread.
struct Journal {
    std::mutex lock;
    std::vector<int> executed;
    std::vector<int> deleted;
    std::vector<int> cancelled;
    std::vector<std::thread::id> executedOn;

    // Takes a pointer to one of the lists, such as &Journal::deleted, and returns a copy made
    // under the lock, so a test can compare it while the worker goes on appending.
    template <typename T>
    std::vector<T> Get(std::vector<T> Journal::*list) {
        std::lock_guard<std::mutex> guard(lock);
        return this->*list;
    }
};

// Blocks the message that waits on it until opened.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    void Open() {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        opened.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate lets an Open() that came before the wait count, and ignores spurious
        // wake-ups. Once open, the gate stays open.
        opened.wait(guard, [this] { return open; });
    }
};

// Notes its id in the journal when it is run, cancelled and destroyed. Journal and gate are
// borrowed pointers, so the tests declare them before the dispatcher, whose destructor may still
// delete messages.
class ProbeMsg : public BoxJob {
public:
    // With a gate, Execute() waits for it; openOnCancel makes a stop end that wait, as a prompt's wait ends.
    ProbeMsg(int id, Journal* journal, Gate* gate = nullptr, bool openOnCancel = false)
        : m_id(id), m_journal(journal), m_gate(gate), m_openOnCancel(openOnCancel) {}
    ~ProbeMsg() override {
        std::lock_guard<std::mutex> guard(m_journal->lock);
        m_journal->deleted.push_back(m_id);
    }
    void Execute() override {
        {
            // Recorded before the wait at the gate, so a test can see that a message has started
            // while it is still blocked. One lock covers both lists, which keeps an id and its
            // thread at the same index.
            std::lock_guard<std::mutex> guard(m_journal->lock);
            m_journal->executed.push_back(m_id);
            m_journal->executedOn.push_back(std::this_thread::get_id());
        }
        if (m_gate) m_gate->Wait();
    }
    void Cancel() override {
        {
            std::lock_guard<std::mutex> guard(m_journal->lock);
            m_journal->cancelled.push_back(m_id);
        }
        // The journal lock is released by now, so the woken message never has to wait for it.
        if (m_gate && m_openOnCancel) m_gate->Open();
    }

private:
    int m_id;
    Journal* m_journal;
    Gate* m_gate;
    bool m_openOnCancel;
};

using Ids = std::vector<int>;

}  // namespace

class TestBoxJobQueue : public QObject {
    Q_OBJECT

private slots:
    void runsInPostingOrderOnOneWorkerAndDeletesEach() {
        Journal journal;
        BoxJobQueue dispatcher;
        dispatcher.Start();
        for (int i = 1; i <= 20; ++i) dispatcher.Post(std::make_unique<ProbeMsg>(i, &journal));
        // Deletion is the last thing a message records, so twenty deletions mean that the executed
        // list is complete as well.
        QVERIFY(WaitUntil([&] { return journal.Get(&Journal::deleted).size() == 20; }));

        Ids expected(20);
        std::iota(expected.begin(), expected.end(), 1);
        QCOMPARE(journal.Get(&Journal::executed), expected);
        QCOMPARE(journal.Get(&Journal::deleted), expected);
        const auto threads = journal.Get(&Journal::executedOn);
        QVERIFY(threads.front() != std::this_thread::get_id());
        QVERIFY(std::all_of(threads.begin(), threads.end(), [&](std::thread::id t) { return t == threads.front(); }));
        QVERIFY(journal.Get(&Journal::cancelled).empty());
    }

    void stopLetsTheRunningMessageFinishAndDiscardsTheRest() {
        Journal journal;
        Gate gate;
        BoxJobQueue dispatcher;
        dispatcher.Start();
        dispatcher.Post(std::make_unique<ProbeMsg>(1, &journal));
        dispatcher.Post(std::make_unique<ProbeMsg>(2, &journal, &gate));  // ignores the stop, finishes when opened
        dispatcher.Post(std::make_unique<ProbeMsg>(3, &journal));
        dispatcher.Post(std::make_unique<ProbeMsg>(4, &journal));
        // Two executions mean that 1 is through and 2 is held at the gate, with 3 and 4 still
        // queued behind it.
        QVERIFY(WaitUntil([&] { return journal.Get(&Journal::executed).size() == 2; }));

        // Stop() needs a thread of its own: it waits for message 2, and the test thread has to
        // stay free to open the gate.
        std::thread stopper([&] { dispatcher.Stop(); });
        // The stop has begun once it told the running message; only then may that message finish.
        QVERIFY(WaitUntil([&] { return journal.Get(&Journal::cancelled) == Ids{2}; }));
        QVERIFY(dispatcher.isRunning());
        gate.Open();
        stopper.join();

        QVERIFY(dispatcher.isFinished());
        QCOMPARE(journal.Get(&Journal::executed), (Ids{1, 2}));
        // The discarded 3 and 4 are deleted without having run, in queue order, and before Stop()
        // returns.
        QCOMPARE(journal.Get(&Journal::deleted), (Ids{1, 2, 3, 4}));

        // Posted while stopped: kept, not run.
        dispatcher.Post(std::make_unique<ProbeMsg>(5, &journal));
        // Gives a worker that should not be there time to show itself. Message 5 is left to the
        // dispatcher's destructor, which runs while the journal still exists.
        QTest::qWait(50);
        QCOMPARE(journal.Get(&Journal::executed), (Ids{1, 2}));
    }

    void startOnARunningDispatcherStartsOverWithAnEmptyQueue() {
        Journal journal;
        Gate gate;
        BoxJobQueue dispatcher;
        dispatcher.Start();
        dispatcher.Post(std::make_unique<ProbeMsg>(1, &journal, &gate, true));  // a wait a stop ends
        dispatcher.Post(std::make_unique<ProbeMsg>(2, &journal));
        QVERIFY(WaitUntil([&] { return journal.Get(&Journal::executed).size() == 1; }));

        // Message 1 must open its own gate on cancel, or this call would block for good. The
        // checks below do not wait: the old queue has to be gone when Start() returns.
        dispatcher.Start();
        QCOMPARE(journal.Get(&Journal::cancelled), Ids{1});
        QCOMPARE(journal.Get(&Journal::deleted), (Ids{1, 2}));
        QVERIFY(dispatcher.isRunning());

        dispatcher.Post(std::make_unique<ProbeMsg>(3, &journal));
        QVERIFY(WaitUntil([&] { return journal.Get(&Journal::deleted).size() == 3; }));
        QCOMPARE(journal.Get(&Journal::executed), (Ids{1, 3}));
    }

    void destructionEndsAWaitingMessageAndDeletesEverything() {
        Journal journal;
        Gate gate;
        auto dispatcher = std::make_unique<BoxJobQueue>();
        dispatcher->Start();
        dispatcher->Post(std::make_unique<ProbeMsg>(1, &journal, &gate, true));
        dispatcher->Post(std::make_unique<ProbeMsg>(2, &journal));
        QVERIFY(WaitUntil([&] { return journal.Get(&Journal::executed).size() == 1; }));
        // Held by pointer so that it can be destroyed here, with the journal still there to be
        // read.
        dispatcher.reset();
        QCOMPARE(journal.Get(&Journal::executed), Ids{1});
        QCOMPARE(journal.Get(&Journal::deleted), (Ids{1, 2}));
    }

    // Posting from one thread while the dispatcher is stopped and started from another: every message is
    // deleted exactly once, run or not, and none runs twice. Mostly for the thread sanitizer.
    void postingWhileStoppingAndStartingLosesNothing() {
        Journal journal;
        BoxJobQueue dispatcher;
        dispatcher.Start();
        constexpr int kMessages = 2000;
        std::thread poster([&] {
            for (int i = 0; i < kMessages; ++i) dispatcher.Post(std::make_unique<ProbeMsg>(i, &journal));
        });
        // These restarts race with the poster, so how many messages run differs from one test run
        // to the next; the checks below hold for any number.
        for (int round = 0; round < 20; ++round) {
            dispatcher.Start();
            QThread::yieldCurrentThread();
        }
        // The last Stop() has to come after the join: a message posted to a stopped dispatcher
        // stays queued and would be missing from the deleted list.
        poster.join();
        dispatcher.Stop();

        auto deleted = journal.Get(&Journal::deleted);
        std::sort(deleted.begin(), deleted.end());
        Ids all(kMessages);
        std::iota(all.begin(), all.end(), 0);
        QCOMPARE(deleted, all);
        auto executed = journal.Get(&Journal::executed);
        // Ids are posted in rising order, with gaps where a restart discarded some, so the list is
        // checked unsorted. is_sorted accepts equal neighbours, as in 3, 5, 5; adjacent_find is
        // what rules out a second run.
        QVERIFY(std::is_sorted(executed.begin(), executed.end()));
        QVERIFY(std::adjacent_find(executed.begin(), executed.end()) == executed.end());
    }
};

QTEST_GUILESS_MAIN(TestBoxJobQueue)
#include "tst_boxjobqueue.moc"
