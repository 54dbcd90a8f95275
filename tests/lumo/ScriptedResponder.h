/*
 * Listens on a loopback port and answers each call frame with whatever bytes the script makes from
 * its id. Accepting, reading the header, reading the body, running the script and writing the
 * reply form a chain of handlers on one thread, each starting the next. A peer has one read or
 * write pending at a time, so its buffers need no lock; the call counter is atomic because the
 * test thread reads it.
 */
#pragma once

// A raw TCP peer that answers each call frame with scripted bytes: for input a real server never
// sends (malformed frames, resets, stalls). Runs its own Asio thread.

#include <asio.hpp>
#include <atomic>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "lumo/Wire.h"

class ScriptedResponder {
public:
    // Stall keeps the connection open and reads on, so later calls are answered too; Close ends it
    // once the reply is written.
    enum class After { Stall, Close };
    // Given the id of the call frame received, the bytes to send back.
    using Script = std::function<std::vector<unsigned char>(std::uint32_t id)>;

    ScriptedResponder(Script script, After after) : m_script(std::move(script)), m_after(after) {
        // Port 0 lets the system pick a free port, which port() then reports.
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
        m_acceptor.open(endpoint.protocol());
        m_acceptor.bind(endpoint);
        m_acceptor.listen();
        // Queued before the thread starts, because run() returns at once when it has no work.
        accept();
        m_thread = std::thread([this] { m_io.run(); });
    }

    // The join must finish before the members go, since handlers use this object and its peers. It
    // also waits for a script that is still running.
    ~ScriptedResponder() {
        m_io.stop();
        m_thread.join();
    }

    unsigned port() const { return m_acceptor.local_endpoint().port(); }
    int callsSeen() const { return m_calls.load(); }

private:
    // Asynchronous operations only borrow their buffers, so these live as long as the socket.
    struct Peer {
        explicit Peer(asio::io_context& io) : socket(io) {}
        asio::ip::tcp::socket socket;
        std::vector<unsigned char> header = std::vector<unsigned char>(Lumo::Wire::kHeaderSize);
        std::vector<unsigned char> body;
        std::vector<unsigned char> reply;
    };

    void accept() {
        // Handlers keep references to their peer; a list never moves its elements as it grows.
        m_peers.emplace_back(m_io);
        Peer& peer = m_peers.back();
        m_acceptor.async_accept(peer.socket, [this, &peer](const asio::error_code& ec) {
            if (ec) return;
            readHeader(peer);
            accept();
        });
    }

    void readHeader(Peer& peer) {
        asio::async_read(
            peer.socket, asio::buffer(peer.header), [this, &peer](const asio::error_code& ec, std::size_t) {
                if (ec) return;
                const std::uint32_t length = Lumo::Wire::GetU32(peer.header.data() + 8);
                // Reads at most 65536 bytes of body, so calls sent here must fit in that for the
                // next header to line up.
                peer.body.resize(std::min<std::uint32_t>(length, 1 << 16));
                asio::async_read(peer.socket, asio::buffer(peer.body),
                                 [this, &peer](const asio::error_code& ec2, std::size_t) {
                                     if (ec2) return;
                                     if (peer.header[3] != static_cast<unsigned char>(Lumo::Wire::FrameType::Call)) {
                                         readHeader(peer);  // pings go unanswered: this peer only knows its script
                                         return;
                                     }
                                     ++m_calls;
                                     // Runs on the I/O thread: a script that sleeps also holds up
                                     // reads and new connections.
                                     peer.reply = m_script(Lumo::Wire::GetU32(peer.header.data() + 4));
                                     // An empty reply completes straight away and goes on to the
                                     // m_after step.
                                     asio::async_write(peer.socket, asio::buffer(peer.reply),
                                                       [this, &peer](const asio::error_code& ec3, std::size_t) {
                                                           if (ec3) return;
                                                           if (m_after == After::Close) {
                                                               asio::error_code ignored;
                                                               // This overload reports failure through its
                                                               // argument; an exception leaving run() would end the
                                                               // process.
                                                               peer.socket.close(ignored);
                                                           } else {
                                                               readHeader(peer);
                                                           }
                                                       });
                                 });
            });
    }

    Script m_script;
    After m_after;
    // Declared before the acceptor and the peers so that it is destroyed after them.
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor{m_io};
    std::list<Peer> m_peers;
    std::atomic<int> m_calls{0};
    std::thread m_thread;
};
