// The RPC library over loopback, as built for every platform: calls, keep-alive, time-outs and stopping.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "PlainTest.h"
#include "lumo/FrameParser.h"
#include "lumo/Lumo.h"
#include "lumo/Wire.h"

using namespace Lumo;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Generous bound for anything that should happen at once on a loaded machine.
constexpr milliseconds kLong(10000);

// A method that runs until the test lets it finish.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void enter() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait_for(lock, 3 * kLong, [this] { return m_open; });
    }
    bool waitEntered(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kLong, [&] { return m_entered >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_entered = 0;
};

struct Server {
    RPC::DispatchServer server;
    Gate gate;

    explicit Server(unsigned threads = 1) {
        server.registerMethod("echo", [](utils::IBuffer& args, utils::IBuffer& result) {
            return utils::Serialize(&result, utils::ReadText(&args));
        });
        server.registerMethod("held", [this](utils::IBuffer&, utils::IBuffer& result) {
            gate.enter();
            utils::WriteInt32(&result, 7);
            return true;
        });
        std::string error;
        if (!server.start(Net::Address("127.0.0.1", 0), threads, &error)) PLAIN_FAIL("server: " + error);
    }
    Net::Address address() const { return Net::Address("127.0.0.1", server.port()); }
};

std::string Echo(RPC::DispatchClient& client, const std::string& text, unsigned timeOutMs = 5000) {
    RPC::SyncProxy proxy(&client);
    proxy.setTimeOut(timeOutMs);
    utils::Serialize(proxy.argsBuffer("echo"), text);
    proxy.sync();
    return utils::ReadText(proxy.resultBuffer());
}

// Calls "held"; true when it succeeded.
bool CallHeld(RPC::DispatchClient& client, unsigned timeOutMs) {
    RPC::SyncProxy proxy(&client);
    proxy.setTimeOut(timeOutMs);
    if (!proxy.argsBuffer("held")) return false;
    try {
        proxy.sync();
    } catch (const Net::Exception&) {
        return false;
    }
    return utils::ReadInt32(proxy.resultBuffer()) == 7;
}

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Reads frames from a raw stream until one of type arrives; false when none comes in time.
bool AwaitFrame(Net::IClient& stream, FrameParser& parser, Wire::FrameType type, std::uint32_t id) {
    const auto deadline = Clock::now() + kLong;
    unsigned char buffer[4096];
    for (;;) {
        const long n = stream.receive(buffer, sizeof buffer, deadline);
        if (n <= 0) return false;
        const unsigned char* p = buffer;
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0) {
            std::size_t used = 0;
            const auto status = parser.feed(p, left, used);
            p += used;
            left -= used;
            if (status == FrameParser::Status::Error) return false;
            if (status == FrameParser::Status::Frame && parser.type() == type && parser.id() == id) return true;
        }
    }
}

}  // namespace

PLAIN_TEST(loopbackCall) {
    Server s;
    RPC::DispatchClient client(s.address(), Net::TCPClient::NewFactory());
    CHECK(client.online());
    CHECK_EQ(Echo(client, "hello"), std::string("hello"));
    CHECK_EQ(Echo(client, std::string(100000, 'x')).size(), std::size_t(100000));
    CHECK(Net::TCPClient::CheckConnection(s.address(), 3000));
}

PLAIN_TEST(keepAliveOverAnIdlePeriod) {
    // Short keep-alive times, so that several dead-after periods pass with no call at all.
    Server s;
    RPC::DispatchClient client(s.address(), Net::TCPClient::NewFactory());
    client.setKeepAlive(50, 600);
    const auto start = Clock::now();
    while (MsSince(start) < 2000) {
        CHECK(client.online());
        std::this_thread::sleep_for(milliseconds(20));
    }
    CHECK_EQ(Echo(client, "still"), std::string("still"));
}

PLAIN_TEST(callTimesOutThenTheNextCallWorks) {
    Server s;
    RPC::DispatchClient client(s.address(), Net::TCPClient::NewFactory());
    client.setRetryMaxTimes(0);
    const auto start = Clock::now();
    CHECK(!CallHeld(client, 400));
    CHECK(MsSince(start) >= 400);
    CHECK(s.gate.waitEntered(1));
    // The server keeps answering pings while the method runs: the connection stays up.
    CHECK(client.online());
    s.gate.open();
    // The late reply of the first call is told apart from this one's.
    CHECK_EQ(Echo(client, "after"), std::string("after"));
    CHECK(CallHeld(client, 5000));
}

PLAIN_TEST(slowMethodOnAOneThreadServerKeepsPeersAlive) {
    // A method slower than the keep-alive limit, on the default single thread: pings are answered
    // meanwhile, on the calling connection and on another one, and the call ends by its own time-out only.
    Server s(1);
    RPC::DispatchClient client(s.address(), Net::TCPClient::NewFactory());
    RPC::DispatchClient watcher(s.address(), Net::TCPClient::NewFactory());
    client.setKeepAlive(50, 300);
    watcher.setKeepAlive(50, 300);
    std::atomic<bool> ok{false};
    std::thread caller([&] { ok.store(CallHeld(client, 20000)); });
    CHECK(s.gate.waitEntered(1));
    const auto start = Clock::now();
    bool alive = true;
    while (MsSince(start) < 1500) {  // several dead-after periods into the method
        alive = alive && client.online() && watcher.online();
        std::this_thread::sleep_for(milliseconds(20));
    }
    s.gate.open();
    caller.join();
    CHECK(alive);
    CHECK(ok.load());
    CHECK(client.online());
    CHECK_EQ(Echo(watcher, "w"), std::string("w"));
}

PLAIN_TEST(pingsAnsweredWhileAMethodRuns) {
    for (unsigned threads : {1u, 2u}) {
        Server s(threads);
        auto stream = Net::TCPClient::Connect(s.address(), 3000);
        CHECK(stream);
        std::vector<unsigned char> out;
        Wire::AppendCall(out, 1, "held", nullptr, 0);
        Wire::AppendFrame(out, Wire::FrameType::Ping, 2, nullptr, 0);
        CHECK(stream->send(out.data(), out.size(), Clock::now() + kLong));
        CHECK(s.gate.waitEntered(1));
        FrameParser parser;
        CHECK(AwaitFrame(*stream, parser, Wire::FrameType::Pong, 2));
        // Every method slot busy, then a ping read on its own: some other thread must answer it.
        std::vector<std::unique_ptr<Net::TCPClient>> others;
        for (unsigned i = 1; i < threads; ++i) {
            others.push_back(Net::TCPClient::Connect(s.address(), 3000));
            CHECK(others.back());
            out.clear();
            Wire::AppendCall(out, 1, "held", nullptr, 0);
            CHECK(others.back()->send(out.data(), out.size(), Clock::now() + kLong));
        }
        CHECK(s.gate.waitEntered(int(threads)));
        out.clear();
        Wire::AppendFrame(out, Wire::FrameType::Ping, 3, nullptr, 0);
        CHECK(stream->send(out.data(), out.size(), Clock::now() + kLong));
        CHECK(AwaitFrame(*stream, parser, Wire::FrameType::Pong, 3));
        s.gate.open();
        CHECK(AwaitFrame(*stream, parser, Wire::FrameType::ReplyOk, 1));
    }
}

PLAIN_TEST(stopEndsACallAndReturns) {
    Server s;
    RPC::DispatchClient client(s.address(), Net::TCPClient::NewFactory());
    std::atomic<bool> ok{true};
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        ok.store(CallHeld(client, 60000));
        returned.store(true);
    });
    CHECK(s.gate.waitEntered(1));
    const auto start = Clock::now();
    client.stop();
    while (!returned.load() && MsSince(start) < kLong.count()) std::this_thread::sleep_for(milliseconds(10));
    const bool inTime = returned.load();
    s.gate.open();
    caller.join();
    CHECK(inTime);
    CHECK(!ok.load());
    CHECK(!client.online());
    // The server stops with a client still connected.
    RPC::DispatchClient other(s.address(), Net::TCPClient::NewFactory());
    CHECK(other.online());
    s.server.stop();
    CHECK(!s.server.isRunning());
}

PLAIN_TEST_MAIN()
