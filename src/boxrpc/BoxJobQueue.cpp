#include "boxrpc/BoxJobQueue.h"

BoxJobQueue::~BoxJobQueue() {
    Stop();
}

void BoxJobQueue::Start() {
    Stop();
    m_stop = false;
    start(QThread::InheritPriority);
}

void BoxJobQueue::Stop() {
    m_stop = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_wake.notify_all();
        if (m_running) m_running->Cancel();
    }
    wait();

    std::deque<std::unique_ptr<BoxJob>> pending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        pending.swap(m_queue);
    }
    pending.clear();
}

void BoxJobQueue::Post(std::unique_ptr<BoxJob> job) {
    if (!job) return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(std::move(job));
    m_wake.notify_all();
}

void BoxJobQueue::run() {
    // The worker touches this object only under the lock, and leaves with the lock as its last act: Stop()
    // takes the lock after wait(), so the end of the worker's work visibly precedes whatever follows the stop
    // (the deletion of this object included), not only through QThread's own synchronisation.
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_stop; });
        // Queued jobs stay for Stop() to delete.
        if (m_stop) return;
        std::unique_ptr<BoxJob> job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = job.get();
        lock.unlock();

        job->Execute();

        lock.lock();
        m_running = nullptr;
        lock.unlock();
        job.reset();
        lock.lock();
    }
}
