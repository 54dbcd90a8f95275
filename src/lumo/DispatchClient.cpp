/*
 * Carries calls to a peer over one framed stream and watches that the peer stays alive. The
 * calling thread sends its frame and reads the stream itself until the reply with its id arrives;
 * between calls a keep-alive thread drains the stream and sends pings. IoGate gives the stream,
 * parser and buffers to one of them at a time, while atomics let online() answer without waiting
 * for it. The constructor tries to connect, a later call connects again after a loss, and stop()
 * ends both for good.
 */
#include "lumo/DispatchClient.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "lumo/Exception.h"
#include "lumo/FrameParser.h"
#include "lumo/MemoryBuffer.h"
#include "lumo/Wire.h"

namespace Lumo {
namespace RPC {

using Net::Clock;
using Net::Deadline;
using std::chrono::milliseconds;

namespace {

// Time points are kept as plain tick counts so that they fit a std::atomic and 0 can stand for no
// deadline.
std::int64_t ToTicks(Clock::time_point t) {
    return t.time_since_epoch().count();
}
Clock::time_point FromTicks(std::int64_t ticks) {
    return Clock::time_point(Clock::duration(ticks));
}

// The most one receive takes, not a limit on frames: the parser puts together a longer frame over
// several receives.
constexpr std::size_t kReceiveChunk = 64 * 1024;
constexpr unsigned kMaxKeepAliveTickMs = 250;

}  // namespace

struct DispatchClient::Impl {
    Net::Address address;
    std::unique_ptr<Net::IClientFactory> factory;
    unsigned connectTimeOutMs;

    std::atomic<unsigned> retryMaxTimes{kDefaultRetryMaxTimes};
    std::atomic<unsigned> pingIntervalMs{kDefaultPingIntervalMs};
    std::atomic<unsigned> deadAfterMs{kDefaultDeadAfterMs};

    // Read by online() from any thread.
    std::atomic<bool> connected{false};
    std::atomic<bool> stopped{false};
    std::atomic<std::int64_t> lastHeard{0};
    // The deadline of the call under way (0: none). Until then the peer counts as alive even when silent:
    // a call is bounded by its own time-out only.
    std::atomic<std::int64_t> callDeadline{0};

    // Who owns the stream: a caller during its call, or the keep-alive thread between calls. A flag
    // under a plain mutex rather than std::timed_mutex, whose timed lock thread sanitizers miss.
    class IoGate {
    public:
        // On false the gate was not taken and must not be unlocked. The predicate is tested again
        // after each wake-up, so a spurious one does no harm.
        bool tryLockUntil(Deadline deadline) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_released.wait_until(lock, deadline, [this] { return !m_busy; })) return false;
            m_busy = true;
            return true;
        }
        bool tryLock() {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_busy) return false;
            m_busy = true;
            return true;
        }
        void lock() {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_released.wait(lock, [this] { return !m_busy; });
            m_busy = true;
        }
        void unlock() {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Changed under the mutex, so that a waiter cannot test the flag, miss the
                // notification and then sleep.
                m_busy = false;
            }
            m_released.notify_one();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_released;
        bool m_busy = false;
    };

    // Everything below is used only while holding ioGate.
    IoGate ioGate;
    std::unique_ptr<Net::IClient> stream;
    FrameParser parser;
    std::uint32_t nextId = 1;
    Clock::time_point lastPingSent{};
    std::vector<unsigned char> rx = std::vector<unsigned char>(kReceiveChunk);
    std::vector<unsigned char> tx;

    std::thread keepAlive;
    std::mutex wakeMutex;
    std::condition_variable wake;

    // What the frame handler found for the call under way.
    struct Pending {
        std::uint32_t id = 0;
        bool done = false;
        bool ok = false;
        std::string error;
    } pending;
    utils::MemoryBuffer* pendingResult = nullptr;

    milliseconds silence(Clock::time_point now) const {
        return std::chrono::duration_cast<milliseconds>(now - FromTicks(lastHeard.load()));
    }

    void heard() { lastHeard.store(ToTicks(Clock::now())); }

    // Clears connected first, so online() turns false before the stream goes. The parser is
    // replaced because half a frame from the old stream must not be joined to bytes of the next
    // one. Harmless when already disconnected.
    void dropConnection() {
        connected.store(false);
        if (stream) stream->close();
        stream.reset();
        parser = FrameParser();
    }

    bool connect(unsigned timeoutMs) {
        dropConnection();
        if (!factory || stopped.load() || timeoutMs == 0) return false;
        stream = factory->connect(address, timeoutMs);
        if (!stream) return false;
        // A new connection counts as just heard. With the old time left in place, the peer could
        // seem silent past the limit at once and be dropped.
        heard();
        lastPingSent = Clock::now();
        connected.store(true);
        return true;
    }

    uint32_t newId() {
        // Skips 0 when the counter wraps: after 4294967295 comes 1.
        if (nextId == 0) nextId = 1;
        return nextId++;
    }

    // Overwrites tx, which a call allows because its own frame has been sent by then. On false the
    // caller must drop the connection, as part of the ping may have gone out.
    bool sendPing(Deadline deadline) {
        tx.clear();
        Wire::AppendFrame(tx, Wire::FrameType::Ping, newId(), nullptr, 0);
        lastPingSent = Clock::now();
        return stream->send(tx.data(), tx.size(), deadline);
    }

    // Feeds received bytes through the parser. False when the stream is malformed or carries a
    // frame a server never sends; the connection is then dropped by the caller.
    bool process(const unsigned char* data, std::size_t size) {
        // Any received bytes count as a sign of life, even part of a frame, so a long reply
        // arriving slowly keeps the peer alive.
        heard();
        // One receive may hold several frames. If 100 bytes came and the first frame used 30, the
        // next turn feeds the other 70.
        while (size > 0) {
            std::size_t used = 0;
            const FrameParser::Status status = parser.feed(data, size, used);
            data += used;
            size -= used;
            if (status == FrameParser::Status::Error) return false;
            if (status == FrameParser::Status::NeedMore) break;
            switch (parser.type()) {
                case Wire::FrameType::Pong:
                case Wire::FrameType::Ping:
                    break;
                case Wire::FrameType::ReplyOk:
                    // Only the first reply with the waiting call's id is taken, which also
                    // guarantees that pendingResult points to a buffer.
                    if (pending.id != 0 && parser.id() == pending.id && !pending.done) {
                        pending.done = true;
                        pending.ok = pendingResult->assign(parser.body().data(), parser.body().size());
                        if (!pending.ok) pending.error = "reply too large";
                    }
                    break;  // replies to calls that timed out earlier are dropped
                case Wire::FrameType::ReplyError:
                    if (pending.id != 0 && parser.id() == pending.id && !pending.done) {
                        pending.done = true;
                        pending.ok = false;
                        const auto& body = parser.body();
                        std::string reason = "call refused by the peer";
                        // The body is a length followed by that many bytes of text. The size is
                        // tested first so that the subtraction cannot wrap: in a body of 10 bytes
                        // a length of 6 is accepted, while 7 keeps the general reason.
                        if (body.size() >= 4) {
                            const std::uint32_t len = Wire::GetU32(body.data());
                            if (len <= body.size() - 4 && len <= Limits::kMaxText)
                                reason = std::string(body.begin() + 4, body.begin() + 4 + len);
                        }
                        pending.error = reason;
                    }
                    break;
                case Wire::FrameType::Call:
                    return false;
            }
        }
        return true;
    }

    // Keep-alive work between calls; never blocks for long.
    void tick() {
        if (!ioGate.tryLock()) return;  // a call watches the peer itself
        // The gate is already held from tryLock; adopt_lock makes the guard only release it, on
        // every return below.
        std::lock_guard<IoGate> lock(ioGate, std::adopt_lock);
        if (!connected.load() || !stream) return;
        for (;;) {
            // A deadline of now makes this a poll: 0 means nothing is waiting, a negative value
            // that the stream is finished. Everything waiting is read before the silence is
            // measured, so a pong already received still counts.
            const long n = stream->receive(rx.data(), rx.size(), Clock::now());
            if (n == 0) break;
            if (n < 0 || !process(rx.data(), static_cast<std::size_t>(n))) {
                dropConnection();
                return;
            }
        }
        const auto now = Clock::now();
        const auto quiet = silence(now);
        if (quiet >= milliseconds(deadAfterMs.load())) {
            dropConnection();
            return;
        }
        const milliseconds interval(pingIntervalMs.load());
        // Both tests are needed. With an interval of 1000 ms, a peer quiet for 1500 ms that was
        // pinged 400 ms ago is not pinged again yet.
        if (quiet >= interval && now - lastPingSent >= interval) {
            if (!sendPing(now + milliseconds(100))) dropConnection();
        }
    }

    void keepAliveLoop() {
        std::unique_lock<std::mutex> lock(wakeMutex);
        while (!stopped.load()) {
            // Half the ping interval, held between 10 and 250 ms: 300 gives 150, 2000 gives 250
            // and 1 gives 10.
            const unsigned tickMs = std::max(10u, std::min(kMaxKeepAliveTickMs, pingIntervalMs.load() / 2));
            wake.wait_for(lock, milliseconds(tickMs), [this] { return stopped.load(); });
            if (stopped.load()) break;
            // Released during the tick so that stop() can set its flag without waiting for network
            // work.
            lock.unlock();
            tick();
            lock.lock();
        }
    }

    void call(const std::string& method, const utils::MemoryBuffer& args, utils::MemoryBuffer& result,
              unsigned timeOutMs) {
        // One deadline covers the wait for the gate, connecting, sending and the reply. Of 5000
        // ms, a call that waits 2000 for the gate has 3000 left.
        const Deadline deadline = Clock::now() + milliseconds(timeOutMs);
        if (stopped.load()) throw Net::Exception("sync", "connection stopped");
        if (method.empty() || method.size() > Limits::kMaxMethodName) throw Net::Exception("sync", "bad method name");
        if (4 + method.size() + args.size() > Limits::kMaxFrameBody)
            throw Net::Exception("sync", "arguments too large");

        if (!ioGate.tryLockUntil(deadline)) throw Net::Exception("sync", "time-out waiting for the connection");
        std::lock_guard<IoGate> lock(ioGate, std::adopt_lock);

        // A peer already silent past the limit is given up before the call, whether or not the keep-alive
        // thread got to it first: online() said so already.
        if (connected.load() && silence(Clock::now()) >= milliseconds(deadAfterMs.load())) dropConnection();
        if (!connected.load()) {
            // The limit applies to each call that finds no connection. With 0 no attempt is made
            // and the call fails as not connected.
            const unsigned retries = retryMaxTimes.load();
            for (unsigned i = 0; i < retries && !connected.load(); ++i) {
                const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) break;
                // An attempt gets the smaller of the connect time-out and the time left: with 3000
                // ms allowed and 1200 left it gets 1200.
                connect(std::min<unsigned>(connectTimeOutMs, static_cast<unsigned>(left)));
            }
            if (!connected.load()) throw Net::Exception("sync", "not connected");
        }

        pending = Pending{};
        pending.id = newId();
        pendingResult = &result;  // filled only by this call's reply, so untouched on failure
        callDeadline.store(ToTicks(deadline));
        // Runs on return and on every throw. Being declared after the gate's guard, it is
        // destroyed before the gate opens, so the next owner never finds a pointer to a result
        // whose caller has gone.
        struct Clear {
            Impl* impl;
            ~Clear() {
                impl->pending = Pending{};
                impl->pendingResult = nullptr;
                impl->callDeadline.store(0);
            }
        } clearPending{this};

        tx.clear();
        Wire::AppendCall(tx, pending.id, method, args.data(), args.size());
        if (!stream->send(tx.data(), tx.size(), deadline)) {
            // Part of the frame may have been sent, and the peer would read the next frame as its
            // rest; only a new connection puts both sides in step again.
            dropConnection();
            throw Net::Exception("sync", "send failed");
        }

        for (;;) {
            // Nothing interrupts a receive, so stop() is noticed here, once the receive below has
            // returned.
            if (stopped.load()) {
                dropConnection();
                throw Net::Exception("sync", "connection stopped");
            }
            const auto now = Clock::now();
            const milliseconds interval(pingIntervalMs.load());
            const auto heardAt = FromTicks(lastHeard.load());
            if (now >= deadline) {
                // A peer silent for longer than the keep-alive allows is given up with the call; one that
                // kept answering pings is only slow, and its late reply will be dropped.
                if (now - heardAt >= milliseconds(deadAfterMs.load())) dropConnection();
                throw Net::Exception("sync", "time-out");
            }
            // Pings go on during the call, so that a peer answering them stays online for others.
            if (now - heardAt >= interval && now - lastPingSent >= interval) {
                if (!sendPing(deadline)) {
                    dropConnection();
                    throw Net::Exception("sync", "send failed");
                }
            }
            // Waits at most one ping interval, so that the loop comes round to send pings. With an
            // interval of 1000 ms, 2500 left and nothing arriving, the waits are about 1000, 1000
            // and 500.
            const Deadline until = std::min(deadline, Clock::now() + interval);
            const long n = stream->receive(rx.data(), rx.size(), until);
            if (n < 0) {
                dropConnection();
                throw Net::Exception("sync", "connection closed by the peer");
            }
            if (n == 0) continue;
            if (!process(rx.data(), static_cast<std::size_t>(n))) {
                dropConnection();
                throw Net::Exception("sync", "malformed data from the peer");
            }
            if (pending.done) {
                // A refused call keeps the connection: the reply was a whole frame, so the stream
                // is still in step.
                if (!pending.ok) throw Net::Exception("sync", pending.error);
                return;
            }
        }
    }

    // May be called again, as the destructor does after an explicit stop. It is final, because
    // connect() and call() refuse once the flag is set.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(wakeMutex);
            // Set under wakeMutex, or the keep-alive thread could test the flag, miss the
            // notification and sleep out its tick.
            stopped.store(true);
        }
        wake.notify_all();
        // A thread cannot join itself, so the join is left out when the keep-alive thread is the
        // caller.
        if (keepAlive.joinable() && keepAlive.get_id() != std::this_thread::get_id()) keepAlive.join();
        // Waits for a call under way to see the flag and leave, so the stream is not closed while
        // in use.
        std::lock_guard<IoGate> lock(ioGate);
        dropConnection();
    }
};

DispatchClient::DispatchClient(const Net::Address& address, Net::IClientFactory* factory)
    : DispatchClient(address, factory, kDefaultConnectTimeOutMs) {}

DispatchClient::DispatchClient(const Net::Address& address, Net::IClientFactory* factory, unsigned connectTimeOutMs) {
    std::unique_ptr<Net::IClientFactory> owned(factory);  // ours even if what follows throws
    m_impl = std::make_unique<Impl>();
    m_impl->address = address;
    m_impl->factory = std::move(owned);
    m_impl->connectTimeOutMs = connectTimeOutMs;
    {
        std::lock_guard<Impl::IoGate> lock(m_impl->ioGate);
        // The result is not looked at: a peer that cannot be reached does not fail the
        // constructor, and the first call tries again.
        m_impl->connect(connectTimeOutMs);
    }
    // Started last, when all the fields it reads are set. It uses the bare Impl pointer, which
    // holds because the destructor's stop() joins the thread before Impl is freed.
    m_impl->keepAlive = std::thread([impl = m_impl.get()] { impl->keepAliveLoop(); });
}

DispatchClient::~DispatchClient() {
    stop();
}

void DispatchClient::setRetryMaxTimes(unsigned times) {
    m_impl->retryMaxTimes.store(times);
}

bool DispatchClient::online() const {
    if (!m_impl->connected.load() || m_impl->stopped.load()) return false;
    const auto now = Clock::now();
    if (m_impl->silence(now) < milliseconds(m_impl->deadAfterMs.load())) return true;
    // Past the silence limit only a running call keeps the peer online. With a limit of 3000 ms
    // and 4000 ms of silence, a call whose deadline is 2000 ms ahead still gives true; without a
    // call the stored 0 gives false.
    return ToTicks(now) < m_impl->callDeadline.load();
}

void DispatchClient::stop() {
    m_impl->stop();
}

const Net::Address& DispatchClient::address() const {
    return m_impl->address;
}

// Both values are raised to at least 1, since a limit of 0 would make any silence, even none,
// count as dead. The running thread picks them up on its next pass.
void DispatchClient::setKeepAlive(unsigned intervalMs, unsigned deadAfterMs) {
    m_impl->pingIntervalMs.store(std::max(1u, intervalMs));
    m_impl->deadAfterMs.store(std::max(1u, deadAfterMs));
}

void DispatchClient::call(const std::string& method, const utils::MemoryBuffer& args, utils::MemoryBuffer& result,
                          unsigned timeOutMs) {
    m_impl->call(method, args, result, timeOutMs);
}

}  // namespace RPC
}  // namespace Lumo
