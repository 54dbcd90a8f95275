#include "lumo/DispatchServer.h"

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "lumo/ServerConnection.h"

namespace Lumo {
namespace RPC {

namespace {
using Clock = std::chrono::steady_clock;
// A method still running after this long brings the spare thread in to answer pings. Short against the
// clients' give-up time, long against a call, so that fast calls never wake it.
constexpr std::chrono::milliseconds kSlowCall(20);
}  // namespace

struct DispatchServer::Impl : ServerConnection::Owner {
    std::mutex methodsMutex;
    std::unordered_map<std::string, std::shared_ptr<const Method>> methods;

    std::mutex stateMutex;  // start/stop and the connection set
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    std::set<std::shared_ptr<ServerConnection>> connections;

    // Method slots: a call runs at once on the I/O thread that read it while a slot is free; otherwise it
    // waits here for the thread that frees one. There are as many I/O threads as slots; a spare thread
    // joins them only while a method is slow, so that pings are still answered then. Keeping it in the
    // I/O loop all the time would cost a thread wake-up on every call.
    struct QueuedCall {
        std::shared_ptr<ServerConnection> connection;
        std::uint32_t id;
        std::vector<unsigned char> body;
    };
    std::mutex callsMutex;
    std::condition_variable spareWake;
    std::deque<QueuedCall> queuedCalls;
    std::vector<Clock::time_point> slotStarts;  // when each slot's method started; max(): free
    unsigned methodSlots = 1;
    unsigned busySlots = 0;
    bool callStarted = false;  // since the spare last looked
    bool spareIdle = false;    // the spare waits for the next call without a time-out
    bool stopping = false;

    std::atomic<bool> running{false};
    std::atomic<unsigned> boundPort{0};
    std::atomic<unsigned> connectionTotal{0};
    std::atomic<std::size_t> peakCalls{0};
    std::atomic<std::size_t> peakBytes{0};
    std::atomic<unsigned> held{0};
    unsigned maxConnections = kDefaultMaxConnections;
    unsigned idleTimeOutMs = kDefaultIdleTimeOutMs;

    std::shared_ptr<const Method> findMethod(const std::string& name) override {
        std::lock_guard<std::mutex> lock(methodsMutex);
        const auto it = methods.find(name);
        return it == methods.end() ? nullptr : it->second;
    }

    void connectionClosed(const std::shared_ptr<ServerConnection>& connection) override {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (connections.erase(connection) > 0) connectionTotal.fetch_sub(1);
    }

    static void raise(std::atomic<std::size_t>& peak, std::size_t value) {
        std::size_t seen = peak.load(std::memory_order_relaxed);
        while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
        }
    }

    void notePending(std::size_t calls, std::size_t bytes) override {
        raise(peakCalls, calls);
        raise(peakBytes, bytes);
    }

    void noteHeld(bool now) override {
        if (now)
            held.fetch_add(1);
        else
            held.fetch_sub(1);
    }

    // Under callsMutex.
    std::size_t takeSlotLocked(bool& wakeSpare) {
        ++busySlots;
        callStarted = true;
        if (spareIdle) {
            spareIdle = false;
            wakeSpare = true;
        }
        const auto slot = std::find(slotStarts.begin(), slotStarts.end(), Clock::time_point::max());
        *slot = Clock::now();
        return static_cast<std::size_t>(slot - slotStarts.begin());
    }

    bool slowCallLocked() const {
        const auto since = Clock::now() - kSlowCall;
        return std::any_of(slotStarts.begin(), slotStarts.end(),
                           [since](Clock::time_point t) { return t != Clock::time_point::max() && t <= since; });
    }

    void runCall(const std::shared_ptr<ServerConnection>& connection, std::uint32_t id,
                 std::vector<unsigned char> body) override {
        bool wakeSpare = false;
        std::size_t slot = 0;
        {
            std::lock_guard<std::mutex> lock(callsMutex);
            if (stopping) return;
            if (busySlots >= methodSlots) {
                queuedCalls.push_back({connection, id, std::move(body)});
                return;
            }
            slot = takeSlotLocked(wakeSpare);
        }
        if (wakeSpare) spareWake.notify_one();
        connection->execute(id, body);
        for (;;) {
            QueuedCall next;
            {
                std::lock_guard<std::mutex> lock(callsMutex);
                if (stopping || queuedCalls.empty()) {
                    slotStarts[slot] = Clock::time_point::max();
                    --busySlots;
                    return;
                }
                next = std::move(queuedCalls.front());
                queuedCalls.pop_front();
                slotStarts[slot] = Clock::now();
                callStarted = true;
            }
            next.connection->execute(next.id, next.body);
        }
    }

    // The spare thread: idle while no call runs; while calls come, looks every kSlowCall whether one is
    // slow, and if so runs the I/O loop too until none is.
    void spareLoop() {
        std::unique_lock<std::mutex> lock(callsMutex);
        while (!stopping) {
            if (busySlots == 0 && !callStarted) {
                spareIdle = true;
                spareWake.wait(lock, [this] { return stopping || !spareIdle; });
                continue;
            }
            callStarted = false;
            if (spareWake.wait_for(lock, kSlowCall, [this] { return stopping; })) break;
            if (!slowCallLocked()) continue;
            lock.unlock();
            for (;;) {
                io->run_one_for(kSlowCall);
                if (io->stopped()) break;
                std::lock_guard<std::mutex> check(callsMutex);
                if (stopping || !slowCallLocked()) break;
            }
            lock.lock();
        }
    }

    void accept() {
        acceptor->async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
            if (!ec) {
                std::unique_lock<std::mutex> lock(stateMutex);
                if (connections.size() >= maxConnections) {
                    lock.unlock();
                    asio::error_code ignored;
                    socket.close(ignored);
                } else {
                    auto connection = std::make_shared<ServerConnection>(std::move(socket), *this, idleTimeOutMs);
                    connections.insert(connection);
                    connectionTotal.fetch_add(1);
                    lock.unlock();
                    connection->start();
                }
            }
            accept();
        });
    }
};

DispatchServer::DispatchServer() : m_impl(std::make_unique<Impl>()) {}

DispatchServer::~DispatchServer() {
    stop();
}

void DispatchServer::registerMethod(const std::string& name, Method method) {
    std::lock_guard<std::mutex> lock(m_impl->methodsMutex);
    m_impl->methods[name] = std::make_shared<const Method>(std::move(method));
}

void DispatchServer::unregisterMethod(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_impl->methodsMutex);
    m_impl->methods.erase(name);
}

void DispatchServer::setMaxConnections(unsigned count) {
    std::lock_guard<std::mutex> lock(m_impl->stateMutex);
    m_impl->maxConnections = count;
}

void DispatchServer::setIdleTimeOut(unsigned ms) {
    std::lock_guard<std::mutex> lock(m_impl->stateMutex);
    m_impl->idleTimeOutMs = ms;
}

bool DispatchServer::start(const Net::Address& address, unsigned threads, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::lock_guard<std::mutex> lock(m_impl->stateMutex);
    if (m_impl->running.load()) return fail("already running");
    if (!address.isValid()) return fail("invalid address " + address.toString());
    threads = std::max(1u, threads);

    asio::error_code ec;
    const auto ip = asio::ip::make_address_v4(address.host(), ec);
    if (ec) return fail("invalid address " + address.toString());
    // The hint counts the spare: the loop must hand work between threads when it joins.
    auto io = std::make_unique<asio::io_context>(static_cast<int>(threads + 1));
    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(*io);
    const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(address.port()));
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail("cannot listen on " + address.toString() + ": " + ec.message());

    m_impl->boundPort.store(acceptor->local_endpoint(ec).port());
    m_impl->io = std::move(io);
    m_impl->acceptor = std::move(acceptor);
    {
        std::lock_guard<std::mutex> calls(m_impl->callsMutex);
        m_impl->methodSlots = threads;
        m_impl->busySlots = 0;
        m_impl->slotStarts.assign(threads, Clock::time_point::max());
        m_impl->callStarted = false;
        m_impl->spareIdle = false;
        m_impl->stopping = false;
    }
    m_impl->peakCalls.store(0);
    m_impl->peakBytes.store(0);
    m_impl->held.store(0);
    m_impl->accept();
    for (unsigned i = 0; i < threads; ++i) m_impl->threads.emplace_back([io = m_impl->io.get()] { io->run(); });
    m_impl->threads.emplace_back([impl = m_impl.get()] { impl->spareLoop(); });
    m_impl->running.store(true);
    return true;
}

void DispatchServer::stop() {
    std::unique_lock<std::mutex> lock(m_impl->stateMutex);
    if (!m_impl->running.load()) return;
    m_impl->running.store(false);
    {
        std::lock_guard<std::mutex> calls(m_impl->callsMutex);
        m_impl->stopping = true;  // calls still waiting are dropped; running ones finish
    }
    m_impl->spareWake.notify_all();
    m_impl->io->stop();
    std::vector<std::thread> threads;
    threads.swap(m_impl->threads);
    lock.unlock();  // handlers finishing meanwhile may still report closed connections
    for (auto& t : threads) t.join();
    lock.lock();
    // Nothing runs now: drop the connections, then the pending handlers that still hold them.
    std::deque<Impl::QueuedCall> queued;
    {
        std::lock_guard<std::mutex> calls(m_impl->callsMutex);
        queued.swap(m_impl->queuedCalls);
    }
    auto connections = std::move(m_impl->connections);
    m_impl->connections.clear();
    m_impl->connectionTotal.store(0);
    auto acceptor = std::move(m_impl->acceptor);
    auto io = std::move(m_impl->io);
    m_impl->boundPort.store(0);
    lock.unlock();
    asio::error_code ignored;
    acceptor->close(ignored);
    queued.clear();
    connections.clear();
    acceptor.reset();
    io.reset();
}

bool DispatchServer::isRunning() const {
    return m_impl->running.load();
}

unsigned DispatchServer::port() const {
    return m_impl->boundPort.load();
}

unsigned DispatchServer::connectionCount() const {
    return m_impl->connectionTotal.load();
}

std::size_t DispatchServer::peakPendingCalls() const {
    return m_impl->peakCalls.load();
}

std::size_t DispatchServer::peakPendingBytes() const {
    return m_impl->peakBytes.load();
}

unsigned DispatchServer::heldConnections() const {
    return m_impl->held.load();
}

}  // namespace RPC
}  // namespace Lumo
