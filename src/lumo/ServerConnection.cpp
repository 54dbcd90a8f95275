/*
 * Serves one accepted socket: received bytes pass through the frame parser, pings are answered
 * directly, and calls go to the owner's runCall(), with execute() running the method and queueing
 * the reply. The parser, m_rx and m_calls belong to the read chain and need no lock; the socket,
 * timer, write queue and pending counts are under m_mutex, which methods named Locked expect to be
 * held already. Asio handlers hold a shared_ptr to the connection, so it must be owned by one
 * before start(). The owner learns of a close after the mutex is released.
 */
#include "lumo/ServerConnection.h"

#include <exception>

#include "lumo/MemoryBuffer.h"
#include "lumo/Wire.h"

namespace Lumo {
namespace RPC {

namespace {
std::chrono::steady_clock::rep Now() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}
}  // namespace

ServerConnection::ServerConnection(asio::ip::tcp::socket socket, Owner& owner, unsigned idleTimeOutMs)
    : m_owner(owner),
      m_idleTimeOut(idleTimeOutMs),
      m_lastActivity(Now()),
      m_socket(std::move(socket)),
      m_idleTimer(m_socket.get_executor()) {}

ServerConnection::~ServerConnection() {
    // A connection closed while paused never resumes in execute(), so the matching noteHeld(false)
    // is given here.
    if (m_readPaused) m_owner.noteHeld(false);
}

void ServerConnection::start() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        asio::error_code ignored;
        m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        // writeNowLocked() relies on this: a blocking write_some would stall the thread while it
        // holds m_mutex.
        m_socket.non_blocking(true, ignored);
        armIdleCheckLocked();
    }
    // Called after the block because read() locks m_mutex itself and the mutex is not recursive.
    read();
}

void ServerConnection::close() {
    bool closedNow = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        closedNow = closeLocked();
    }
    // closeLocked() returns true for the first close alone, so the owner is told once however many
    // threads get here.
    if (closedNow) m_owner.connectionClosed(shared_from_this());
}

bool ServerConnection::closeLocked() {
    if (m_closed) return false;
    m_closed = true;
    asio::error_code ignored;
    m_socket.shutdown(asio::socket_base::shutdown_both, ignored);
    m_socket.close(ignored);
    m_idleTimer.cancel();
    m_writeQueue.clear();
    return true;
}

void ServerConnection::armIdleCheckLocked() {
    if (m_idleTimeOut.count() == 0 || m_closed) return;
    // Checking at half the time-out bounds how late a quiet peer is noticed. With 10000 ms, checks
    // come about 5001 ms apart: a peer silent from the start passes the first and is closed at the
    // second, near 10002 ms. The added millisecond keeps the wait above zero when the time-out is
    // 1 ms.
    m_idleTimer.expires_after(m_idleTimeOut / 2 + std::chrono::milliseconds(1));
    m_idleTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (ec) return;
        const std::chrono::steady_clock::duration quiet(Now() - self->m_lastActivity.load());
        if (quiet >= self->m_idleTimeOut) {
            // Runs before the lock below is taken, since close() locks the same mutex; the quiet
            // time needs no lock because m_lastActivity is atomic.
            self->close();
            return;
        }
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->armIdleCheckLocked();
    });
}

void ServerConnection::read() {
    std::lock_guard<std::mutex> lock(m_mutex);
    readLocked();
}

void ServerConnection::readLocked() {
    if (m_closed) return;
    m_socket.async_read_some(
        asio::buffer(m_rx),
        [self = shared_from_this()](const asio::error_code& ec, std::size_t size) { self->onRead(ec, size); });
}

void ServerConnection::onRead(const asio::error_code& ec, std::size_t size) {
    if (ec) {
        close();
        return;
    }
    m_lastActivity.store(Now());
    // Resetting the range loses nothing: consume() starts a read only once m_rxBegin has reached
    // m_rxEnd.
    m_rxBegin = 0;
    m_rxEnd = size;
    consume();
}

bool ServerConnection::tooManyPendingLocked() const {
    // Reaching either cap counts as full, so the call that reaches it is still accepted and the
    // byte total can end above its cap by part of one body.
    return m_pendingCalls >= DispatchServer::kMaxPendingCalls || m_pendingBytes >= DispatchServer::kMaxPendingBytes;
}

void ServerConnection::consume() {
    bool full = false;
    while (m_rxBegin < m_rxEnd && !full) {
        std::size_t used = 0;
        const FrameParser::Status status = m_parser.feed(m_rx.data() + m_rxBegin, m_rxEnd - m_rxBegin, used);
        m_rxBegin += used;
        if (status == FrameParser::Status::Error) {
            close();  // the stream is out of step; nothing sensible can be answered
            return;
        }
        if (status == FrameParser::Status::NeedMore) break;
        switch (m_parser.type()) {
            case Wire::FrameType::Ping: {
                std::vector<unsigned char> pong;
                Wire::AppendFrame(pong, Wire::FrameType::Pong, m_parser.id(), nullptr, 0);
                queueWrite(std::move(pong));
                break;
            }
            case Wire::FrameType::Pong:
                break;
            case Wire::FrameType::Call: {
                m_calls.push_back({m_parser.id(), m_parser.takeBody()});
                std::size_t calls = 0;
                std::size_t bytes = 0;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Counted as pending when parsed, before it runs; execute() takes the same
                    // call and body size off again.
                    calls = ++m_pendingCalls;
                    bytes = m_pendingBytes += m_calls.back().body.size();
                    full = tooManyPendingLocked();
                }
                m_owner.notePending(calls, bytes);
                break;
            }
            case Wire::FrameType::ReplyOk:
            case Wire::FrameType::ReplyError:
                close();  // clients never send replies
                return;
        }
    }
    // Read on before the calls run, so that pings arriving while the methods run are answered; unless
    // enough calls wait already: the last one answered below the cap resumes from what m_rx still holds.
    std::vector<PendingCall> calls;
    // Taken into a local because, once the next read is started below, its handler may fill
    // m_calls on another thread while this one is still running calls.
    calls.swap(m_calls);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) return;
        // Tested again under the lock, since answers on other threads may have lowered the counts
        // after the loop. Setting m_readPaused under that same lock means the execute() that later
        // gets below the caps is sure to see it and resume reading.
        if (tooManyPendingLocked()) {
            m_readPaused = true;
            m_owner.noteHeld(true);
        } else if (m_rxBegin < m_rxEnd) {
            // Stopped at the cap but drained meanwhile: parse the rest on the I/O loop, as a read would.
            asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->consume(); });
        } else {
            readLocked();
        }
    }
    if (calls.empty()) return;
    auto self = shared_from_this();
    for (PendingCall& call : calls) m_owner.runCall(self, call.id, std::move(call.body));
}

void ServerConnection::execute(std::uint32_t id, const std::vector<unsigned char>& body) {
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        closed = m_closed;
    }
    // On a closed connection the method is skipped, but the counts below are still taken down.
    if (!closed) {
        std::vector<unsigned char> out;
        reply(id, body, out);
        queueWrite(std::move(out));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_pendingCalls;
    m_pendingBytes -= body.size();
    if (!m_readPaused || m_closed || tooManyPendingLocked()) return;
    // Cleared under the lock, so one execute() posts the resume and later ones find the flag down;
    // two consume() runs at once would corrupt the read chain's state.
    m_readPaused = false;
    m_owner.noteHeld(false);
    asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->consume(); });
}

// The body is a 4-byte name length, the name, then the arguments: in 15 bytes with a length of 3,
// the name is bytes 4 to 6 and the arguments are the 8 bytes from offset 7. Each way out leaves
// exactly one frame in out, a result or an error.
void ServerConnection::reply(std::uint32_t id, const std::vector<unsigned char>& body,
                             std::vector<unsigned char>& out) {
    out.clear();
    if (body.size() < 4) {
        Wire::AppendError(out, id, "malformed call");
        return;
    }
    const std::uint32_t nameLength = Wire::GetU32(body.data());
    // The size test above keeps body.size() - 4 from wrapping.
    if (nameLength == 0 || nameLength > Limits::kMaxMethodName || nameLength > body.size() - 4) {
        Wire::AppendError(out, id, "malformed call");
        return;
    }
    const std::string name(body.begin() + 4, body.begin() + 4 + nameLength);
    const auto method = m_owner.findMethod(name);
    if (!method) {
        Wire::AppendError(out, id, "unknown method");
        return;
    }
    utils::MemoryBuffer args(body.data() + 4 + nameLength, body.size() - 4 - nameLength);
    utils::MemoryBuffer result;
    std::string failure;
    try {
        if (!(*method)(args, result)) failure = "method failed";
    } catch (const std::exception& e) {
        failure = std::string("method failed: ") + e.what();
    } catch (...) {
        failure = "method failed";
    }
    // Catches a method that returned true although one of its writes was refused.
    if (failure.empty() && result.overflowed()) failure = "result too large";
    if (!failure.empty()) {
        Wire::AppendError(out, id, failure.substr(0, 200));
        return;
    }
    Wire::AppendFrame(out, Wire::FrameType::ReplyOk, id, result.data(), result.size());
}

bool ServerConnection::writeNowLocked(std::vector<unsigned char>& bytes) {
    asio::error_code ec;
    const std::size_t n = m_socket.write_some(asio::buffer(bytes), ec);
    // A full socket buffer is no failure: bytes stays whole and the caller queues it.
    if (ec == asio::error::would_block || ec == asio::error::try_again) return true;
    if (ec) return false;
    // What remains is the unsent tail: if 600 of 1000 bytes were taken, 400 stay. An empty vector
    // tells queueWrite() that nothing is left to do.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

void ServerConnection::queueWrite(std::vector<unsigned char> bytes) {
    bool closedNow = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) return;
        // Writing directly is allowed only with an empty queue; otherwise these bytes would land
        // in the middle of, or ahead of, frames still waiting.
        if (m_writeQueue.empty()) {
            // Most replies fit the socket buffer: write them now and skip a round through the reactor.
            if (!writeNowLocked(bytes)) {
                closedNow = closeLocked();
            } else if (!bytes.empty()) {
                m_queuedBytes = bytes.size();
                m_writeOffset = 0;
                m_writeQueue.push_back(std::move(bytes));
                writeNextLocked();
            }
        } else if (m_queuedBytes + bytes.size() > kMaxQueuedBytes) {
            closedNow = closeLocked();
        } else {
            m_queuedBytes += bytes.size();
            // No write is started here: a non-empty queue already has one in flight, and its
            // handler goes on to the next entry.
            m_writeQueue.push_back(std::move(bytes));
        }
    }
    if (closedNow) m_owner.connectionClosed(shared_from_this());
}

// Needs a non-empty queue and no other write in flight.
void ServerConnection::writeNextLocked() {
    const std::vector<unsigned char>& front = m_writeQueue.front();
    // One write at a time, each started under the mutex (a composed write would start its later
    // parts outside it).
    m_socket.async_write_some(asio::buffer(front.data() + m_writeOffset, front.size() - m_writeOffset),
                              [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                                  bool closedNow = false;
                                  {
                                      std::lock_guard<std::mutex> lock(self->m_mutex);
                                      // Must come before front() is touched, because closeLocked()
                                      // has emptied the queue.
                                      if (self->m_closed) return;
                                      if (ec) {
                                          closedNow = self->closeLocked();
                                      } else {
                                          self->m_writeOffset += n;
                                          self->m_queuedBytes -= n;
                                          // After a partial write the entry stays in front and the
                                          // next write starts at the offset: 600 of 1000 bytes
                                          // sent leaves 400 to go.
                                          if (self->m_writeOffset == self->m_writeQueue.front().size()) {
                                              self->m_writeQueue.pop_front();
                                              self->m_writeOffset = 0;
                                          }
                                          if (!self->m_writeQueue.empty()) self->writeNextLocked();
                                      }
                                  }
                                  if (closedNow) self->m_owner.connectionClosed(self);
                              });
}

}  // namespace RPC
}  // namespace Lumo
