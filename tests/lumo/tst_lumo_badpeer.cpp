/*
 * Makes real client calls to a peer that misbehaves on purpose and checks how each call ends and
 * whether the connection survives. A table of scripted answers covers broken, misdirected and
 * missing replies; two further tests cover a sound frame with false sizes inside and a peer that
 * is silent while it works. Each test creates the responder before the client, so the client is
 * destroyed first.
 */
#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <thread>

#include "ScriptedResponder.h"
#include "lumo/Lumo.h"

using namespace Lumo;
using Bytes = std::vector<unsigned char>;

namespace {

// Builds a header by hand so that any field can be wrong. The length is only a claim: Header(1,
// reply, id, 100) followed by ten bytes leaves 90 missing.
Bytes Header(unsigned char version, unsigned char type, std::uint32_t id, std::uint32_t length) {
    Bytes h(Wire::kHeaderSize);
    h[0] = 'L';
    h[1] = 'M';
    h[2] = version;
    h[3] = type;
    Wire::PutU32(h.data() + 4, id);
    Wire::PutU32(h.data() + 8, length);
    return h;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A well-formed success reply, for tests where the fault lies in the id, the contents or the
// timing.
Bytes Reply(std::uint32_t id, const Bytes& body) {
    Bytes f;
    Wire::AppendFrame(f, Wire::FrameType::ReplyOk, id, body.data(), body.size());
    return f;
}

// FailsFast means the error comes long before the 20 second time-out; TimesOut means the call uses
// up its 800 ms.
enum class Outcome { FailsFast, TimesOut };

struct Case {
    ScriptedResponder::Script script;
    ScriptedResponder::After after;
    Outcome outcome;
    // Expected online() after the failed call: false where the header is unusable or the peer
    // closes, true where the reply is merely unfinished, absent, for another call or bad inside
    // its frame.
    bool staysOnline;
};

}  // namespace

// Lets a Case be stored in the QVariant cells of the test table and fetched by QFETCH. The macro
// has to stand at global scope.
Q_DECLARE_METATYPE(Case)

class LumoBadPeerTest : public QObject {
    Q_OBJECT
private slots:
    void callFailsWithinItsTimeOut_data();
    void callFailsWithinItsTimeOut();
    void hostileLengthsInsideAReplyAreRefused();
    void peerSilentDuringASlowCallIsWaitedFor();
};

void LumoBadPeerTest::callFailsWithinItsTimeOut_data() {
    using After = ScriptedResponder::After;
    const auto reply = static_cast<unsigned char>(Wire::FrameType::ReplyOk);
    QTest::addColumn<Case>("c");
    // The text does not start with the bytes L and M. With Stall the socket stays open, so here
    // and in the other such rows a fast failure must come from the bytes received, not from a
    // disconnect.
    QTest::newRow("garbage") << Case{[](std::uint32_t) {
                                         const std::string s = "HTTP/1.1 400 Bad Request\r\n\r\n";
                                         return Bytes(s.begin(), s.end());
                                     },
                                     After::Stall, Outcome::FailsFast, false};
    QTest::newRow("wrong version") << Case{[=](std::uint32_t id) { return Header(9, reply, id, 0); }, After::Stall,
                                           Outcome::FailsFast, false};
    QTest::newRow("wrong frame type") << Case{[](std::uint32_t id) { return Header(1, 77, id, 0); }, After::Stall,
                                              Outcome::FailsFast, false};
    QTest::newRow("a call sent to the client")
        << Case{[](std::uint32_t id) { return Header(1, 1, id, 0); }, After::Stall, Outcome::FailsFast, false};
    // No body follows the claimed 4294967295 bytes, so a client that believed the length would
    // wait until its time-out. Failing fast requires refusing the length itself.
    QTest::newRow("frame length of 4 GiB") << Case{[=](std::uint32_t id) { return Header(1, reply, id, 0xFFFFFFFFu); },
                                                   After::Stall, Outcome::FailsFast, false};
    QTest::newRow("truncated reply, then closed")
        << Case{[=](std::uint32_t id) { return Cat(Header(1, reply, id, 100), Bytes(10, 'x')); }, After::Close,
                Outcome::FailsFast, false};
    QTest::newRow("closed without a reply")
        << Case{[](std::uint32_t) { return Bytes(); }, After::Close, Outcome::FailsFast, false};
    // Read little-endian, the first four bytes claim 2147483647 characters, but two follow. The
    // frame itself is complete, so the call fails while the connection stays usable.
    QTest::newRow("error reply with a reason longer than its frame")
        << Case{[](std::uint32_t id) {
                    const Bytes reason = {0xFF, 0xFF, 0xFF, 0x7F, 'n', 'o'};
                    Bytes f;
                    Wire::AppendFrame(f, Wire::FrameType::ReplyError, id, reason.data(), reason.size());
                    return f;
                },
                After::Stall, Outcome::FailsFast, true};
    // Same bytes as the truncated row above, but the missing 90 could still arrive on the open
    // socket, so only the time-out ends the call.
    QTest::newRow("truncated reply, then silence")
        << Case{[=](std::uint32_t id) { return Cat(Header(1, reply, id, 100), Bytes(10, 'x')); }, After::Stall,
                Outcome::TimesOut, true};
    // The frame is valid but its id matches no waiting call, so it must neither complete this one
    // nor cost the connection.
    QTest::newRow("reply to another call") << Case{[](std::uint32_t id) {
                                                       return Reply(id + 1, {1, 2, 3, 4});
                                                   },
                                                   After::Stall, Outcome::TimesOut, true};
    QTest::newRow("no answer") << Case{[](std::uint32_t) { return Bytes(); }, After::Stall, Outcome::TimesOut, true};
}

void LumoBadPeerTest::callFailsWithinItsTimeOut() {
    QFETCH(Case, c);
    ScriptedResponder peer(c.script, c.after);
    RPC::DispatchClient client(Net::Address("127.0.0.1", peer.port()), Net::TCPClient::NewFactory());
    // Without retries, one call frame reaches the peer and the elapsed time covers a single
    // attempt.
    client.setRetryMaxTimes(0);
    // Established up front, so that being offline at the end can be put down to the peer's answer.
    QVERIFY(client.online());

    // A time-out long enough that failing fast is told apart from timing out on a busy machine.
    const unsigned timeOut = c.outcome == Outcome::FailsFast ? 20000 : 800;
    RPC::SyncProxy proxy(&client);
    proxy.setTimeOut(timeOut);
    utils::IBuffer* args = proxy.argsBuffer("GetSpaceInfo");
    QVERIFY(args);
    utils::WriteInt32(args, 0);
    QElapsedTimer timer;
    timer.start();
    QVERIFY_EXCEPTION_THROWN(proxy.sync(), Net::Exception);
    const qint64 elapsed = timer.elapsed();
    QVERIFY(proxy.resultBuffer() == nullptr);
    // Shows that the call reached the script, so the exception was not a failure to connect or
    // send.
    QCOMPARE(peer.callsSeen(), 1);
    // The 10000 ms bound is half the long time-out, so a call that waited out its 20000 ms cannot
    // pass as fast. For the 800 ms rows the accepted range starts at 790, leaving 10 ms for timer
    // rounding.
    if (c.outcome == Outcome::FailsFast)
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    else
        QVERIFY2(elapsed >= timeOut - 10 && elapsed < 10000, qPrintable(QString::number(elapsed)));
    QCOMPARE(client.online(), c.staysOnline);
}

void LumoBadPeerTest::hostileLengthsInsideAReplyAreRefused() {
    // The frame is sound; the values in it lie about their sizes.
    ScriptedResponder peer(
        [](std::uint32_t id) {
            utils::MemoryBuffer body;
            utils::Serialize(&body, "std::vector<std::string>");
            utils::WriteInt32(&body, 2000000000);  // list count
            // The length is passed explicitly because the bytes include zeros. Little-endian they
            // make 2147483648, which would be negative as a signed 32-bit value.
            body.write("\x00\x00\x00\x80", 4, 0);  // a text length of two billion
            return Reply(id, Bytes(body.data(), body.data() + body.size()));
        },
        ScriptedResponder::After::Stall);
    RPC::DispatchClient client(Net::Address("127.0.0.1", peer.port()), Net::TCPClient::NewFactory());
    RPC::SyncProxy proxy(&client);
    QVERIFY(proxy.argsBuffer("GetWifiAdapters"));
    // Has to succeed: the frame is sound, and the false sizes come to light only when the result
    // is read.
    proxy.sync();
    utils::IBuffer* result = proxy.resultBuffer();
    QVERIFY(result);
    std::string tag;
    // Values are read in the order they were written, so the tag comes off before the count.
    QVERIFY(utils::Deserialize(result, tag));
    QCOMPARE(tag, std::string("std::vector<std::string>"));
    std::uint32_t count = 0;
    QVERIFY(!utils::DeserializeCount(result, count, 4));
    std::int32_t raw = 0;
    // A refused count must leave the buffer readable: four more bytes still come out before the
    // text is tried.
    QVERIFY(result->read(&raw, 4, 0));
    // Preset so that a refused read which still changed its output would be noticed.
    std::string text = "kept";
    QVERIFY(!utils::Deserialize(result, text));
    QCOMPARE(text, std::string("kept"));
}

void LumoBadPeerTest::peerSilentDuringASlowCallIsWaitedFor() {
    // A peer that answers no keep-alive while its method runs, longer than the keep-alive limit: the call
    // is bounded by its own time-out only, and the connection is not given up meanwhile.
    ScriptedResponder peer(
        [](std::uint32_t id) {
            // Blocks the responder's only I/O thread, so for 3.5 seconds it reads nothing and
            // answers no ping.
            std::this_thread::sleep_for(std::chrono::milliseconds(3500));
            return Reply(id, {1, 0, 0, 0});
        },
        ScriptedResponder::After::Stall);
    RPC::DispatchClient client(Net::Address("127.0.0.1", peer.port()), Net::TCPClient::NewFactory());
    // A retry could hide a lost connection behind a second, successful call.
    client.setRetryMaxTimes(0);
    std::atomic<bool> wentOffline{false};
    std::atomic<bool> done{false};
    // sync() blocks the test thread, so a second thread samples online() every 50 ms, about 70
    // times during the wait.
    std::thread watcher([&] {
        while (!done.load()) {
            if (!client.online()) wentOffline.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    RPC::SyncProxy proxy(&client);
    proxy.setTimeOut(20000);
    QVERIFY(proxy.argsBuffer("GetSpaceInfo"));
    bool ok = true;
    // Caught here so that the watcher is still joined: destroying a running std::thread ends the
    // process. The outcome is kept in ok and checked after the join.
    try {
        proxy.sync();
    } catch (const Net::Exception&) {
        ok = false;
    }
    done.store(true);
    watcher.join();
    QVERIFY(ok);
    // The reply body 1, 0, 0, 0 is the little-endian form of 1, which shows that the late answer
    // itself was delivered.
    QCOMPARE(utils::ReadInt32(proxy.resultBuffer()), 1);
    QVERIFY(!wentOffline.load());
    QVERIFY(client.online());
}

// Runs on a core application without widgets, so no display is needed.
QTEST_GUILESS_MAIN(LumoBadPeerTest)
#include "tst_lumo_badpeer.moc"
