#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "MsgBase.h"

// Runs posted messages one at a time, in posting order, on its own worker thread. A message that ran is
// deleted on the dispatcher's own thread (the one its owner lives in), after the signals it queued there have
// been delivered: its connections then end on the thread that uses them. Stopping lets the running message
// finish (ending any wait it has for the user as a cancellation), deletes what ran and discards the messages
// still queued.
class MsgDispatcher : public QThread {
    Q_OBJECT

public:
    MsgDispatcher() = default;
    ~MsgDispatcher() override;

    // Stops first, so a running dispatcher starts over with an empty queue.
    virtual void Start();
    virtual void Stop();
    virtual void Post(std::unique_ptr<MsgBase> msg);

protected:
    void run() override;

private:
    // Deletes the messages that ran; on the dispatcher's thread, or after the worker ended. Invoked by name
    // from the worker, so the queued call is made inside Qt (whose hand-over a thread sanitizer cannot see)
    // and only the lock orders what the two threads share.
    Q_INVOKABLE void DeleteFinished();

    std::atomic<bool> m_stop{false};
    std::deque<std::unique_ptr<MsgBase>> m_queue;
    std::deque<std::unique_ptr<MsgBase>> m_finished;  // ran, waiting for DeleteFinished
    std::mutex m_lock;
    std::condition_variable m_wake;
    // The message the worker is executing, so Stop() can cancel it; guarded by m_lock, and the worker
    // deletes the message only after clearing this under the lock.
    MsgBase* m_running = nullptr;
};
