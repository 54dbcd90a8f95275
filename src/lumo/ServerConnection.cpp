#include "ServerConnection.h"

#include <exception>

#include "MemoryBuffer.h"
#include "Wire.h"

namespace Lumo {
namespace RPC {

ServerConnection::ServerConnection(asio::ip::tcp::socket socket, Owner& owner, bool inlineCalls, unsigned idleTimeOutMs)
    : m_socket(std::move(socket)),
      m_strand(asio::make_strand(m_socket.get_executor())),
      m_idleTimer(m_strand),
      m_owner(owner),
      m_inlineCalls(inlineCalls),
      m_idleTimeOut(idleTimeOutMs),
      m_lastActivity(std::chrono::steady_clock::now()) {}

void ServerConnection::start() {
    asio::error_code ignored;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    m_socket.non_blocking(true, ignored);
    asio::dispatch(m_strand, [self = shared_from_this()] {
        self->armIdleCheck();
        self->read();
    });
}

void ServerConnection::close() {
    asio::dispatch(m_strand, [self = shared_from_this()] { self->closeOnStrand(); });
}

void ServerConnection::closeOnStrand() {
    if (m_closed) return;
    m_closed = true;
    asio::error_code ignored;
    m_socket.shutdown(asio::socket_base::shutdown_both, ignored);
    m_socket.close(ignored);
    m_idleTimer.cancel();
    m_writeQueue.clear();
    m_owner.connectionClosed(shared_from_this());
}

void ServerConnection::armIdleCheck() {
    if (m_idleTimeOut.count() == 0) return;
    m_idleTimer.expires_after(m_idleTimeOut / 2 + std::chrono::milliseconds(1));
    m_idleTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (ec || self->m_closed) return;
        if (std::chrono::steady_clock::now() - self->m_lastActivity >= self->m_idleTimeOut) {
            self->closeOnStrand();
            return;
        }
        self->armIdleCheck();
    });
}

void ServerConnection::read() {
    if (m_closed) return;
    m_socket.async_read_some(
        asio::buffer(m_rx),
        asio::bind_executor(m_strand, [self = shared_from_this()](const asio::error_code& ec, std::size_t size) {
            self->onRead(ec, size);
        }));
}

void ServerConnection::onRead(const asio::error_code& ec, std::size_t size) {
    if (m_closed) return;
    if (ec) {
        closeOnStrand();
        return;
    }
    m_lastActivity = std::chrono::steady_clock::now();
    const unsigned char* data = m_rx.data();
    while (size > 0) {
        std::size_t used = 0;
        const FrameParser::Status status = m_parser.feed(data, size, used);
        data += used;
        size -= used;
        if (status == FrameParser::Status::Error) {
            closeOnStrand();  // the stream is out of step; nothing sensible can be answered
            return;
        }
        if (status == FrameParser::Status::NeedMore) break;
        if (!handleFrame()) {
            closeOnStrand();
            return;
        }
        if (m_closed) return;
    }
    read();
}

bool ServerConnection::handleFrame() {
    switch (m_parser.type()) {
        case Wire::FrameType::Ping: {
            std::vector<unsigned char> pong;
            Wire::AppendFrame(pong, Wire::FrameType::Pong, m_parser.id(), nullptr, 0);
            queueWrite(std::move(pong));
            return true;
        }
        case Wire::FrameType::Pong:
            return true;
        case Wire::FrameType::Call:
            if (m_inlineCalls) {
                execute(m_parser.id(), m_parser.body(), m_reply);
                if (m_writeQueue.empty()) {
                    if (!writeNow(m_reply)) return false;
                    if (m_reply.empty()) return true;
                }
                queueWrite(std::move(m_reply));
                m_reply = std::vector<unsigned char>();
            } else {
                asio::post(m_socket.get_executor(),
                           [self = shared_from_this(), id = m_parser.id(), body = m_parser.body()]() mutable {
                               self->runCall(id, std::move(body));
                           });
            }
            return true;
        case Wire::FrameType::ReplyOk:
        case Wire::FrameType::ReplyError:
            return false;  // clients never send replies
    }
    return false;
}

void ServerConnection::runCall(std::uint32_t id, std::vector<unsigned char> body) {
    std::vector<unsigned char> reply;
    execute(id, body, reply);
    asio::dispatch(m_strand, [self = shared_from_this(), reply = std::move(reply)]() mutable {
        self->queueWrite(std::move(reply));
    });
}

void ServerConnection::execute(std::uint32_t id, const std::vector<unsigned char>& body,
                               std::vector<unsigned char>& reply) {
    reply.clear();
    if (body.size() < 4) {
        Wire::AppendError(reply, id, "malformed call");
        return;
    }
    const std::uint32_t nameLength = Wire::GetU32(body.data());
    if (nameLength == 0 || nameLength > Limits::kMaxMethodName || nameLength > body.size() - 4) {
        Wire::AppendError(reply, id, "malformed call");
        return;
    }
    const std::string name(body.begin() + 4, body.begin() + 4 + nameLength);
    const auto method = m_owner.findMethod(name);
    if (!method) {
        Wire::AppendError(reply, id, "unknown method");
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
    if (failure.empty() && result.overflowed()) failure = "result too large";
    if (!failure.empty()) {
        Wire::AppendError(reply, id, failure.substr(0, 200));
        return;
    }
    Wire::AppendFrame(reply, Wire::FrameType::ReplyOk, id, result.data(), result.size());
}

bool ServerConnection::writeNow(std::vector<unsigned char>& bytes) {
    asio::error_code ec;
    const std::size_t n = m_socket.write_some(asio::buffer(bytes), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) return true;
    if (ec) {
        closeOnStrand();
        return false;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

void ServerConnection::queueWrite(std::vector<unsigned char> bytes) {
    if (m_closed) return;
    m_queuedBytes += bytes.size();
    if (m_queuedBytes > kMaxQueuedBytes) {
        closeOnStrand();
        return;
    }
    if (m_writeQueue.empty()) {
        // Most replies fit the socket buffer: write them now and skip a completion round through
        // the reactor.
        const std::size_t before = bytes.size();
        if (!writeNow(bytes)) return;
        m_queuedBytes -= before - bytes.size();
        if (bytes.empty()) return;
    }
    m_writeQueue.push_back(std::move(bytes));
    if (m_writeQueue.size() == 1) writeNext();
}

void ServerConnection::writeNext() {
    asio::async_write(
        m_socket, asio::buffer(m_writeQueue.front()),
        asio::bind_executor(m_strand, [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
            if (self->m_closed) return;
            if (ec) {
                self->closeOnStrand();
                return;
            }
            self->m_queuedBytes -= self->m_writeQueue.front().size();
            self->m_writeQueue.pop_front();
            if (!self->m_writeQueue.empty()) self->writeNext();
        }));
}

}  // namespace RPC
}  // namespace Lumo
