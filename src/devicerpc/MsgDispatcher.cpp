/*
 * Runs queued messages one by one on a worker thread. Post appends under m_lock and wakes run(),
 * which takes the front message and executes it with the lock released, so posting stays possible
 * meanwhile. Stop raises m_stop, cancels the running message, waits for the worker and then drops
 * the queue.
 */
#include "MsgDispatcher.h"

MsgDispatcher::~MsgDispatcher() {
    Stop();
}

void MsgDispatcher::Start() {
    Stop();
    m_stop = false;
    start(QThread::InheritPriority);
}

void MsgDispatcher::Stop() {
    m_stop = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Notifying under the lock means the worker is either already waiting or will still test
        // m_stop, so the wake-up cannot be lost.
        m_wake.notify_all();
        // The worker clears m_running under this lock before it lets the message go, so the
        // pointer is valid here.
        if (m_running) m_running->Cancel();
    }
    wait();

    // Swapped out first, so the messages' destructors run without the lock held.
    std::deque<std::unique_ptr<MsgBase>> pending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        pending.swap(m_queue);
    }
    pending.clear();
}

void MsgDispatcher::Post(std::unique_ptr<MsgBase> msg) {
    if (!msg) return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(std::move(msg));
    m_wake.notify_all();
}

void MsgDispatcher::run() {
    for (;;) {
        if (m_stop) return;
        std::unique_ptr<MsgBase> msg;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stop; });
            if (m_stop) return;
            msg = std::move(m_queue.front());
            m_queue.pop_front();
            m_running = msg.get();
        }
        msg->Execute();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_running = nullptr;
        }
        msg.reset();
    }
}
