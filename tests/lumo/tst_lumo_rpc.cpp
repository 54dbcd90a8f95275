/*
 * Exercises the RPC client and server together over loopback, inside one process. Most tests use a
 * server that is created anew on a free port before each of them, with a few small methods
 * registered. Calls go through a proxy: the arguments are written to its buffer, sync() sends them
 * and waits, and the result is read back in the order it was written. Where the client classes
 * would not produce the needed traffic, such as broken headers or a flood of calls, the tests
 * write raw frames to a socket. Methods that must stay busy wait on a gate that the test opens.
 */
#include <QElapsedTimer>
#include <QTest>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "lumo/Lumo.h"
#include "lumo/Wire.h"

using namespace Lumo;
using namespace std::chrono_literals;

namespace {

// The echo method demands this tag before its text and sends it back before the answer, so both
// sides must agree on it byte for byte.
const char* const kStringTag = "Lumo::utils::String";

// Methods shaped like the box services: argument count, then tag + value per argument.
void RegisterMethods(RPC::DispatchServer& server) {
    // Reads consume the buffer in order: count, tag, then text. A count other than 1 or another
    // tag makes the call fail before the text is touched.
    server.registerMethod("echo", [](utils::IBuffer& args, utils::IBuffer& result) {
        if (utils::ReadInt32(&args) != 1 || utils::ReadText(&args) != kStringTag) return false;
        const std::string text = utils::ReadText(&args);
        utils::String(kStringTag).serialize(&result);
        return utils::Serialize(&result, text);
    });
    // The count and the two tags are read only to move past them; skipping one of these reads
    // would make the next value start at the wrong place.
    server.registerMethod("add", [](utils::IBuffer& args, utils::IBuffer& result) {
        utils::ReadInt32(&args);
        utils::ReadText(&args);
        const std::int32_t a = utils::ReadInt32(&args);
        utils::ReadText(&args);
        const std::int32_t b = utils::ReadInt32(&args);
        utils::String("int").serialize(&result);
        return utils::WriteInt32(&result, a + b);
    });
    server.registerMethod("refuse", [](utils::IBuffer&, utils::IBuffer& result) {
        utils::WriteInt32(&result, 1);  // dropped: a refused call carries no result
        return false;
    });
    // The exception's text travels back to the caller: the "method throws" row looks for "disk
    // full" in what the client throws.
    server.registerMethod("throwStd",
                          [](utils::IBuffer&, utils::IBuffer&) -> bool { throw std::runtime_error("disk full"); });
    server.registerMethod("readPastEnd", [](utils::IBuffer& args, utils::IBuffer&) {
        utils::ReadDouble(&args);  // no arguments were sent: deserialize_block_error
        return true;
    });
}

// Throws Net::Exception when the call itself fails, as sync() does, but std::logic_error when a
// buffer is absent or the reply has the wrong shape. Tests that expect a Net::Exception thus do
// not pass on a broken reply.
std::string Echo(RPC::DispatchClient* client, const std::string& text, unsigned timeOutMs = 5000) {
    RPC::SyncProxy proxy(client);
    proxy.setTimeOut(timeOutMs);
    utils::IBuffer* args = proxy.argsBuffer("echo");
    if (!args) throw std::logic_error("no argument buffer");
    utils::WriteInt32(args, 1);
    utils::String(kStringTag).serialize(args);
    utils::Serialize(args, text);
    proxy.sync();
    utils::IBuffer* result = proxy.resultBuffer();
    if (!result) throw std::logic_error("no result buffer");
    utils::String tag;
    std::string value;
    if (!tag.deserialize(result) || tag.str() != kStringTag || !utils::Deserialize(result, value))
        throw std::logic_error("bad reply");
    return value;
}

// A port nobody listens on: bound once, then released.
unsigned FreePort() {
    asio::io_context io;
    // Port 0 lets the system choose; the number is read while the socket is still bound, and the
    // acceptor closes on return.
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

// Handshake between a server method and its test: the method sets entered and waits for open, the
// test waits for entered and sets open. Both flags change under the mutex. The methods capture it
// by shared pointer, so it lives as long as either side still uses it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    bool entered = false;
};

}  // namespace

class LumoRpcTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void callsRoundTrip();
    void largeTextsRoundTrip();
    void failedCallsThrowAndKeepTheConnection_data();
    void failedCallsThrowAndKeepTheConnection();
    void proxyMisuseFails();
    void timedOutCallDropsItsLateReply();
    void concurrentCallersGetTheirOwnReplies();
    void checkConnection();
    void offlineWithoutServerAndAfterStop();
    void reconnectsOnlyWhenRetriesAllowed();
    void serverClosesMalformedStreams_data();
    void serverClosesMalformedStreams();
    void serverCapsConnectionsAndDropsIdleOnes();
    void serverStartFailures();
    void pipelinedCallsWaitInTheSocket_data();
    void pipelinedCallsWaitInTheSocket();

private:
    std::unique_ptr<RPC::DispatchServer> m_server;
    Net::Address m_address;
};

// Qt Test runs this before each test function and each data row, so no connections or added
// methods carry over from one to the next.
void LumoRpcTest::init() {
    m_server = std::make_unique<RPC::DispatchServer>();
    RegisterMethods(*m_server);
    std::string error;
    QVERIFY2(m_server->start(Net::Address("127.0.0.1", 0), 2, &error), error.c_str());
    QVERIFY(m_server->port() != 0);
    m_address = Net::Address("127.0.0.1", m_server->port());
}

void LumoRpcTest::cleanup() {
    m_server.reset();
}

void LumoRpcTest::callsRoundTrip() {
    RPC::DispatchClient client(m_address, Net::TCPClient::NewFactory());
    QVERIFY(client.online());
    QCOMPARE(client.address(), m_address);
    // The first three bytes are one UTF-8 character, so bytes above 0x7F must pass unchanged. The
    // empty text must come back as a valid answer, not as a failure.
    QCOMPARE(Echo(&client, "\xe5\xae\x9d hello"), std::string("\xe5\xae\x9d hello"));
    QCOMPARE(Echo(&client, ""), std::string());

    RPC::SyncProxy proxy(&client);
    utils::IBuffer* args = proxy.argsBuffer("add");
    QVERIFY(args);
    // The count 2 leads, then tag and value twice: 2, "int", 40, "int", 2. The answer is "int" and
    // 42, with nothing left over in the buffer.
    utils::WriteInt32(args, 2);
    utils::String("int").serialize(args);
    utils::WriteInt32(args, 40);
    utils::String("int").serialize(args);
    utils::WriteInt32(args, 2);
    proxy.sync();
    utils::IBuffer* result = proxy.resultBuffer();
    QVERIFY(result);
    QCOMPARE(utils::ReadText(result), std::string("int"));
    QCOMPARE(utils::ReadInt32(result), 42);
    QCOMPARE(result->remaining(), std::size_t(0));

    // a method registered while the server runs is callable at once
    m_server->registerMethod("late", [](utils::IBuffer&, utils::IBuffer& r) { return utils::WriteBool(&r, true); });
    // The same proxy serves several calls: each argsBuffer() names the next method, and sync()
    // sends that one.
    QVERIFY(proxy.argsBuffer("late"));
    proxy.sync();
    QCOMPARE(utils::ReadBool(proxy.resultBuffer()), true);
    m_server->unregisterMethod("late");
    // Naming a method that is gone still succeeds, because only the server knows its methods; the
    // failure shows in sync().
    QVERIFY(proxy.argsBuffer("late"));
    QVERIFY_EXCEPTION_THROWN(proxy.sync(), Net::Exception);
}

void LumoRpcTest::largeTextsRoundTrip() {
    // Near the text cap: many partial reads and writes on both sides.
    RPC::DispatchClient client(m_address, Net::TCPClient::NewFactory());
    std::string big(Limits::kMaxText, 'a');
    // Every 997th byte gets a letter that depends on its position, for example 'j' at 997 and 's'
    // at 1994. A piece that is lost or moved then changes the text, which a run of equal letters
    // would hide.
    for (std::size_t i = 0; i < big.size(); i += 997) big[i] = char('a' + i % 26);
    QCOMPARE(Echo(&client, big), big);
}

void LumoRpcTest::failedCallsThrowAndKeepTheConnection_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown method") << "nosuch"
                                    << "unknown method";
    QTest::newRow("method refuses") << "refuse"
                                    << "method failed";
    QTest::newRow("method throws") << "throwStd"
                                   << "disk full";
    QTest::newRow("method reads past its arguments") << "readPastEnd"
                                                     << "deserialize failed";
}

void LumoRpcTest::failedCallsThrowAndKeepTheConnection() {
    QFETCH(QString, method);
    QFETCH(QString, reason);
    RPC::DispatchClient client(m_address, Net::TCPClient::NewFactory());
    RPC::SyncProxy proxy(&client);
    QVERIFY(proxy.argsBuffer(method.toStdString()));
    try {
        proxy.sync();
        QFAIL("sync() did not throw");
    } catch (const Net::Exception& e) {
        QVERIFY2(QString(e.what()).contains(reason), e.what());
    }
    // A failed call leaves no result to read, so a caller cannot mistake an earlier or partial one
    // for an answer.
    QVERIFY(proxy.resultBuffer() == nullptr);
    // The error belongs to the call alone: the same connection must carry the next one.
    QVERIFY(client.online());
    QCOMPARE(Echo(&client, "after"), std::string("after"));
}

void LumoRpcTest::proxyMisuseFails() {
    RPC::DispatchClient client(m_address, Net::TCPClient::NewFactory());
    RPC::SyncProxy proxy(&client);
    QVERIFY_EXCEPTION_THROWN(proxy.sync(), Net::Exception);  // no method given
    QVERIFY(proxy.argsBuffer("") == nullptr);
    // One character over the limit is refused on the client side. With no valid method set, the
    // sync() that follows has nothing to send and throws.
    QVERIFY(proxy.argsBuffer(std::string(Limits::kMaxMethodName + 1, 'm')) == nullptr);
    QVERIFY_EXCEPTION_THROWN(proxy.sync(), Net::Exception);

    utils::IBuffer* args = proxy.argsBuffer("echo");
    QVERIFY(args);
    const std::vector<char> chunk(1024 * 1024, 'x');
    bool refused = false;
    // At most five chunks of 1 MiB are offered, and the loop ends at the first refusal, so the
    // argument limit has to show below 5 MiB.
    for (int i = 0; i < 5 && !refused; ++i) refused = !args->write(chunk.data(), unsigned(chunk.size()), 0);
    QVERIFY(refused);
    QVERIFY_EXCEPTION_THROWN(proxy.sync(), Net::Exception);  // never a truncated call

    // A proxy without a client gives null buffers and throws in sync() rather than touching the
    // null pointer.
    RPC::SyncProxy orphan(nullptr);
    QVERIFY(orphan.argsBuffer("echo") == nullptr);
    QVERIFY_EXCEPTION_THROWN(orphan.sync(), Net::Exception);
    QVERIFY(orphan.resultBuffer() == nullptr);
}

void LumoRpcTest::timedOutCallDropsItsLateReply() {
    auto gate = std::make_shared<Gate>();
    m_server->registerMethod("slow", [gate](utils::IBuffer&, utils::IBuffer& result) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->cv.notify_all();
        // The wait is bounded, so that a test that fails before opening the gate does not block
        // the server thread for good.
        gate->cv.wait_for(lock, 20s, [&] { return gate->open; });
        // The late reply has the same shape as an echo answer. If it were matched to the wrong
        // call, Echo() would return "late" and the comparison would catch it.
        utils::String("Lumo::utils::String").serialize(&result);
        return utils::Serialize(&result, "late");
    });
    RPC::DispatchClient client(m_address, Net::TCPClient::NewFactory());
    RPC::SyncProxy proxy(&client);
    proxy.setTimeOut(300);
    QVERIFY(proxy.argsBuffer("slow"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY_EXCEPTION_THROWN(proxy.sync(), Net::Exception);
    // 10 ms below the 300 ms time-out is allowed for clock rounding; ending earlier would mean the
    // call failed for another reason.
    QVERIFY2(timer.elapsed() >= 290, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(proxy.resultBuffer() == nullptr);
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        // Waiting for entered proves that the call did reach the server, so that a late reply
        // really exists once the gate opens.
        QVERIFY(gate->cv.wait_for(lock, 20s, [&] { return gate->entered; }));
        gate->open = true;
        gate->cv.notify_all();
    }
    // The late "late" reply arrives first on the stream and must not be taken for this call's.
    QCOMPARE(Echo(&client, "fresh"), std::string("fresh"));
    QVERIFY(client.online());
}

// Four threads call through one shared client and, in turn, through one of their own: 4 x 50 x 2 =
// 400 calls.
void LumoRpcTest::concurrentCallersGetTheirOwnReplies() {
    RPC::DispatchClient shared(m_address, Net::TCPClient::NewFactory());
    std::atomic<int> wrong{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            RPC::DispatchClient own(m_address, Net::TCPClient::NewFactory());
            for (int i = 0; i < 50; ++i) {
                // The text, such as "2/17", names the thread and the round, so a reply handed to
                // another caller differs from what was sent.
                const std::string text = std::to_string(t) + "/" + std::to_string(i);
                try {
                    if (Echo(&shared, text, 20000) != text) ++wrong;
                    if (Echo(&own, text, 20000) != text) ++wrong;
                } catch (const std::exception&) {
                    ++failed;
                }
                (void)shared.online();
            }
        });
    }
    // QCOMPARE returns from the function on failure, and a std::thread destroyed while joinable
    // ends the process. The threads therefore only count errors, and the checks wait until all are
    // joined.
    for (auto& t : threads) t.join();
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(failed.load(), 0);
}

void LumoRpcTest::checkConnection() {
    QVERIFY(Net::TCPClient::CheckConnection(m_address, 1000));
    QVERIFY(!Net::TCPClient::CheckConnection(Net::Address("127.0.0.1", FreePort()), 1000));
    // 300 is too large for an IPv4 octet. This and the next two cases, an empty address and a port
    // above 65535, must give false and not throw; cut to 16 bits, 70000 would silently become port
    // 4464.
    QVERIFY(!Net::TCPClient::CheckConnection(Net::Address("300.1.1.1", 127), 1000));
    QVERIFY(!Net::TCPClient::CheckConnection(Net::Address(), 1000));
    QVERIFY(!Net::TCPClient::CheckConnection(Net::Address("127.0.0.1", 70000), 1000));
}

void LumoRpcTest::offlineWithoutServerAndAfterStop() {
    RPC::DispatchClient nobody(Net::Address("127.0.0.1", FreePort()), Net::TCPClient::NewFactory());
    nobody.setRetryMaxTimes(0);
    QVERIFY(!nobody.online());
    QVERIFY_EXCEPTION_THROWN(Echo(&nobody, "x"), Net::Exception);

    // Without a factory the client can make no connection; it must report offline even though the
    // server is there.
    RPC::DispatchClient noFactory(m_address, nullptr);
    QVERIFY(!noFactory.online());

    RPC::DispatchClient client(m_address, Net::TCPClient::NewFactory());
    QVERIFY(client.online());
    client.stop();
    QVERIFY(!client.online());
    QVERIFY_EXCEPTION_THROWN(Echo(&client, "x"), Net::Exception);
    client.stop();  // idempotent

    RPC::DispatchClient other(m_address, Net::TCPClient::NewFactory());
    QVERIFY(other.online());
    // The server learns of the stopped client's closing a little later, so the count is polled
    // until only the new client remains.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 1u, 5000);
    m_server->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!other.online(), 5000);
}

void LumoRpcTest::reconnectsOnlyWhenRetriesAllowed() {
    RPC::DispatchClient once(m_address, Net::TCPClient::NewFactory());
    // The two clients differ only in the retry setting: one keeps the default, the other gets 0.
    RPC::DispatchClient never(m_address, Net::TCPClient::NewFactory());
    never.setRetryMaxTimes(0);
    QVERIFY(once.online() && never.online());

    const unsigned port = m_server->port();
    m_server->stop();
    // Both must have noticed the loss before the restart, otherwise a call could still fail on the
    // old connection.
    QTRY_VERIFY_WITH_TIMEOUT(!once.online() && !never.online(), 5000);
    // The clients keep the address they were built with, so the server has to come back on the
    // same port.
    QVERIFY(m_server->start(Net::Address("127.0.0.1", port), 2));

    QVERIFY_EXCEPTION_THROWN(Echo(&never, "x"), Net::Exception);
    QVERIFY(!never.online());
    // The call itself brings the connection back, with no step by the caller in between.
    QCOMPARE(Echo(&once, "back"), std::string("back"));
    QVERIFY(once.online());
}

void LumoRpcTest::serverClosesMalformedStreams_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Builds a header with no body: "LM", version, type, then the id (here 1) at offset 4 and the
    // length at offset 8. The rows change one field at a time, so each rejection has a single
    // cause.
    auto header = [](unsigned char version, unsigned char type, std::uint32_t length) {
        std::vector<unsigned char> h(Wire::kHeaderSize);
        h[0] = 'L';
        h[1] = 'M';
        h[2] = version;
        h[3] = type;
        Wire::PutU32(h.data() + 4, 1);
        Wire::PutU32(h.data() + 8, length);
        return QByteArray(reinterpret_cast<const char*>(h.data()), int(h.size()));
    };
    QTest::newRow("garbage") << QByteArray("GET / HTTP/1.1\r\n\r\n");
    QTest::newRow("wrong version") << header(7, 1, 0);
    QTest::newRow("wrong type") << header(1, 42, 0);
    // Type 2 is a known type going the wrong way, unlike 42, which is no type at all.
    QTest::newRow("reply sent to a server") << header(1, 2, 0);
    // No body follows, so the server must refuse on the announced length alone instead of waiting
    // for, or reserving, 4 GiB.
    QTest::newRow("length of 4 GiB") << header(1, 1, 0xFFFFFFFFu);
}

void LumoRpcTest::serverClosesMalformedStreams() {
    QFETCH(QByteArray, bytes);
    auto raw = Net::TCPClient::Connect(m_address, 2000);
    QVERIFY(raw);
    QVERIFY(raw->send(bytes.constData(), std::size_t(bytes.size()), Net::Clock::now() + 5s));
    char sink[256];
    long n = 0;
    const auto deadline = Net::Clock::now() + 10s;
    // Anything the server sends before closing is discarded; only the value that ends the loop
    // matters.
    while ((n = raw->receive(sink, sizeof sink, deadline)) > 0) {
    }
    QCOMPARE(n, -1L);  // closed by the server, not timed out
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 0u, 5000);

    // A malformed call (name longer than its frame) is answered with an error, the stream stays usable.
    auto frameOf = [](const std::vector<unsigned char>& body, std::uint32_t id) {
        std::vector<unsigned char> f;
        Wire::AppendFrame(f, Wire::FrameType::Call, id, body.data(), body.size());
        return f;
    };
    auto other = Net::TCPClient::Connect(m_address, 2000);
    QVERIFY(other);
    // The body announces a name of 200 bytes but holds only the four of "echo". Id 5 must come
    // back in the error reply, so that the sender can tell which call failed.
    const auto badCall = frameOf({200, 0, 0, 0, 'e', 'c', 'h', 'o'}, 5);
    QVERIFY(other->send(badCall.data(), badCall.size(), Net::Clock::now() + 5s));
    unsigned char reply[64];
    std::size_t got = 0;
    // TCP may deliver the header in pieces. What was read beyond it, the error text, is not looked
    // at.
    while (got < Wire::kHeaderSize) {
        n = other->receive(reply + got, sizeof reply - got, Net::Clock::now() + 10s);
        QVERIFY(n > 0);
        got += std::size_t(n);
    }
    QCOMPARE(int(reply[3]), int(Wire::FrameType::ReplyError));
    QCOMPARE(Wire::GetU32(reply + 4), 5u);

    // and the server still serves
    RPC::DispatchClient client(m_address, Net::TCPClient::NewFactory());
    QCOMPARE(Echo(&client, "still here"), std::string("still here"));
}

void LumoRpcTest::serverCapsConnectionsAndDropsIdleOnes() {
    RPC::DispatchServer server;
    RegisterMethods(server);
    // The two places go to the pinging client and the raw connection, so the third connection is
    // the first over the cap.
    server.setMaxConnections(2);
    server.setIdleTimeOut(2000);
    QVERIFY(server.start(Net::Address("127.0.0.1", 0), 1));
    const Net::Address address("127.0.0.1", server.port());

    RPC::DispatchClient a(address, Net::TCPClient::NewFactory());
    auto silent = Net::TCPClient::Connect(address, 2000);
    QVERIFY(silent);
    // Both must be counted before the third connects, or it could take one of the two places
    // itself.
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 2u, 5000);
    RPC::DispatchClient third(address, Net::TCPClient::NewFactory());
    third.setRetryMaxTimes(0);
    QTRY_VERIFY_WITH_TIMEOUT(!third.online(), 5000);  // accepted by the kernel, closed by the cap

    // The silent raw connection is dropped; the pinging client outlives the idle time-out.
    char sink[16];
    QCOMPARE(silent->receive(sink, sizeof sink, Net::Clock::now() + 10s), -1L);
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 1u, 5000);
    QVERIFY(a.online());
    QCOMPARE(Echo(&a, "kept"), std::string("kept"));
}

void LumoRpcTest::serverStartFailures() {
    RPC::DispatchServer server;
    std::string error;
    QVERIFY(!server.start(Net::Address("not-an-ip", 0), 1, &error));
    QVERIFY(!error.empty());
    // The server set up for each test already listens on this port, so the bind has to fail, and
    // the failed server must not report itself as running.
    QVERIFY(!server.start(Net::Address("127.0.0.1", m_server->port()), 1, &error));  // in use
    QVERIFY(!server.isRunning());
    QVERIFY(m_server->isRunning());
    QVERIFY(!m_server->start(m_address, 1, &error));  // already running
    // Stopping a server that never got started has to return normally.
    server.stop();
}

void LumoRpcTest::pipelinedCallsWaitInTheSocket_data() {
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("argBytes");
    // Each row is large in one measure only: 48 MiB of arguments in 48 calls here, against 20000
    // calls with 160000 argument bytes in the next.
    QTest::newRow("large calls, past the bytes") << 48 << 1024 * 1024;
    QTest::newRow("small calls, past the count") << 20000 << 8;
}

// A peer that pipelines calls while the only method slot is held must wait in TCP: the server stops reading
// at its cap, and answers every call once the slot frees.
void LumoRpcTest::pipelinedCallsWaitInTheSocket() {
    QFETCH(int, calls);
    QFETCH(int, argBytes);
    RPC::DispatchServer server;
    server.setIdleTimeOut(0);
    auto gate = std::make_shared<Gate>();
    server.registerMethod("hold", [gate](utils::IBuffer&, utils::IBuffer&) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->cv.notify_all();
        gate->cv.wait(lock, [&] { return gate->open; });
        return true;
    });
    server.registerMethod("sink", [](utils::IBuffer&, utils::IBuffer&) { return true; });
    // With one method thread, the held call leaves no slot for the others, so they have to pile
    // up.
    QVERIFY(server.start(Net::Address("127.0.0.1", 0), 1));

    asio::io_context io;
    asio::ip::tcp::socket peer(io);
    peer.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(server.port())});
    std::vector<unsigned char> hold;
    // The held call takes id 0, and the flood uses 1 to calls, so the ids double as indexes into
    // the answered list.
    Wire::AppendCall(hold, 0, "hold", nullptr, 0);
    asio::write(peer, asio::buffer(hold));
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        // The flood must not start before the slot is taken, or calls would be worked off instead
        // of queued.
        QVERIFY(gate->cv.wait_for(lock, 60s, [&] { return gate->entered; }));
    }

    // The writer blocks once the server stops reading; without a cap it gets through everything.
    std::atomic<bool> written{false};
    // Writing needs its own thread: it is expected to block, while this one has to watch the
    // server and open the gate.
    std::thread writer([&] {
        const std::vector<unsigned char> args(std::size_t(argBytes), 0x5a);
        std::vector<unsigned char> frames;
        asio::error_code ec;
        for (int id = 1; id <= calls && !ec; ++id) {
            Wire::AppendCall(frames, std::uint32_t(id), "sink", args.data(), args.size());
            // Frames are sent in batches of at least 64 KiB, and the last id flushes the rest. A 1
            // MiB call goes out alone, while small ones share a write and reach the count quickly.
            if (frames.size() >= 64 * 1024 || id == calls) {
                asio::write(peer, asio::buffer(frames), ec);
                frames.clear();
            }
        }
        written = !ec;
    });
    // Held at the cap, or (without one) every call read while the slot is still busy.
    QTRY_VERIFY_WITH_TIMEOUT(server.heldConnections() == 1 || server.peakPendingCalls() == std::size_t(calls) + 1,
                             60000);
    {
        // Freeing the slot lets the queued calls run; as they finish, the server can read on, and
        // the blocked writer can go on to its end.
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
        gate->cv.notify_all();
    }
    writer.join();
    QVERIFY(written);

    // Every call is answered, each once.
    std::vector<bool> answered(std::size_t(calls) + 1, false);
    // Runs from 0 to calls inclusive, one reply for each of the calls + 1 ids, the held one
    // included.
    for (int n = 0; n <= calls; ++n) {
        unsigned char header[Wire::kHeaderSize];
        asio::read(peer, asio::buffer(header));
        QCOMPARE(int(header[3]), int(Wire::FrameType::ReplyOk));
        // An empty body is also what lets this loop read header after header without skipping
        // anything in between.
        QCOMPARE(Wire::GetU32(header + 8), 0u);
        const std::uint32_t id = Wire::GetU32(header + 4);
        // The range is checked first, as it guards the index; an id already marked would be a
        // second answer to the same call.
        QVERIFY(id <= std::uint32_t(calls) && !answered[id]);
        answered[id] = true;
    }
    // A call's body is the name length (4 bytes), the name "sink" (4) and the arguments: 16 bytes
    // for the small row, 1048584 for the large one.
    const std::size_t frameBody = 4 + 4 + std::size_t(argBytes);
    const std::size_t peakCalls = server.peakPendingCalls(), peakBytes = server.peakPendingBytes();
    QVERIFY2(peakCalls <= RPC::DispatchServer::kMaxPendingCalls, qPrintable(QString::number(peakCalls)));
    // The count has a strict limit, but the bytes may pass theirs by less than one body, which
    // leaves room for the call that crosses it.
    QVERIFY2(peakBytes < RPC::DispatchServer::kMaxPendingBytes + frameBody, qPrintable(QString::number(peakBytes)));
}

QTEST_GUILESS_MAIN(LumoRpcTest)
#include "tst_lumo_rpc.moc"
