#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "boxrpc/BoxJob.h"

// Runs posted jobs one at a time, in posting order, on its own worker thread, and deletes each after it
// ran. Stopping lets the running job finish (ending any wait it has for the user as a cancellation) and
// discards the jobs still queued.
class BoxJobQueue : public QThread {
public:
    BoxJobQueue() = default;
    ~BoxJobQueue() override;

    // Stops first, so a running queue starts over empty.
    virtual void Start();
    virtual void Stop();
    virtual void Post(std::unique_ptr<BoxJob> job);

protected:
    void run() override;

private:
    std::atomic<bool> m_stop{false};
    std::deque<std::unique_ptr<BoxJob>> m_queue;
    std::mutex m_lock;
    std::condition_variable m_wake;
    // The job the worker is executing, so Stop() can cancel it; guarded by m_lock, and the worker
    // deletes the job only after clearing this under the lock.
    BoxJob* m_running = nullptr;
};
