/*
 * Answers small UDP requests from a thread of its own, which sleeps in poll until a datagram or a
 * stop byte arrives. Start opens the sockets and the wake pipe before it launches the thread, and
 * the fields change only while no thread runs, so none of them needs a lock. Each datagram goes
 * through Serve to Answer, which checks it and builds the reply from the values given to Start.
 * Stop writes to the pipe, joins the thread and only then closes the descriptors.
 */
#include "DiscoveryResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BoxLog.h"

namespace {

// Low byte first, whatever the host's byte order: 300 (0x0000012C) is appended as 2C 01 00 00.
void AppendLE32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Needs four readable bytes at p. Each byte is widened before the shift, because a promoted int
// could not hold a top byte of 0x80 or more.
std::uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Returns a socket that the caller must close, or -1 with the reason in error. address is in
// network byte order, port in host order.
int BindUdp(in_addr_t address, std::uint16_t port, std::string* error) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // Shared with other simulators on the same address; each gets its copy of a broadcast.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // errno is turned into text before close, which may overwrite it.
        if (error) *error = std::string("bind: ") + std::strerror(errno);
        ::close(s);
        return -1;
    }
    return s;
}

// The broadcast address of the interface that holds address, or INADDR_NONE.
in_addr_t BroadcastOf(in_addr_t address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return INADDR_NONE;
    in_addr_t broadcast = INADDR_NONE;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, so the pointer is tested before the
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr)
            continue;
        if (reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr != address) continue;
        broadcast = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
        break;
    }
    ::freeifaddrs(list);
    // A broadcast address equal to the box address would mean binding the same address twice, so
    // it counts as none.
    return broadcast == address ? INADDR_NONE : broadcast;
}

}  // namespace

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
DiscoveryResponder::~DiscoveryResponder() {
    Stop();
}

// The size test comes first, so the header is read only when it is there. The 32-bit sum of 9 and
// the stated length may wrap, but then gives 0 to 8 and cannot equal a size of at least 9. With a
// 4-byte info and an 8-byte address the payload is 4 + 4 + 4 + 8 + 4 = 24 bytes and the reply 33.
std::string DiscoveryResponder::Answer(const unsigned char* request, std::size_t size, const std::string& info,
                                       const std::string& address, std::int32_t number) {
    // A request is the 9-byte header with command 1; its stated payload must be all there is.
    if (size < 9 || request[4] != 1 || static_cast<std::uint64_t>(size) != 9u + ReadLE32(request + 5)) return {};
    std::string payload;
    AppendLE32(payload, static_cast<std::uint32_t>(info.size()));
    payload += info;
    AppendLE32(payload, static_cast<std::uint32_t>(address.size()));
    payload += address;
    AppendLE32(payload, static_cast<std::uint32_t>(number));

    // The first four request bytes go back unchanged; Serve logs the same bytes as the request's
    // number.
    std::string reply(reinterpret_cast<const char*>(request), 4);
    reply += static_cast<char>(1);
    AppendLE32(reply, static_cast<std::uint32_t>(payload.size()));
    return reply + payload;
}

bool DiscoveryResponder::Start(const std::string& address, std::uint16_t port, const std::string& info,
                               std::int32_t number, std::string* error) {
    // A running thread reads the fields replaced below, so it has to end first.
    Stop();
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        if (error) *error = "not an IPv4 address";
        return false;
    }
    m_address = address;
    m_info = info;
    m_number = number;
    m_unicast = BindUdp(parsed.s_addr, port, error);
    if (m_unicast < 0) return false;
    const in_addr_t broadcast = BroadcastOf(parsed.s_addr);
    // Without a broadcast address m_broadcast stays -1 and Run polls two descriptors. When there
    // is one, failing to bind it fails the whole start.
    if (broadcast != INADDR_NONE) {
        m_broadcast = BindUdp(broadcast, port, error);
        if (m_broadcast < 0) {
            CloseAll();
            return false;
        }
    }
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        CloseAll();
        return false;
    }
    char text[INET_ADDRSTRLEN] = "none";
    if (broadcast != INADDR_NONE) ::inet_ntop(AF_INET, &broadcast, text, sizeof text);
    BoxLog("discovery: answering on %s:%u (broadcast %s)", address.c_str(), port, text);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void DiscoveryResponder::Stop() {
    if (m_thread.joinable()) {
        const char stop = 0;
        // The byte stays in the pipe, so a thread that is busy in Serve still finds it at its next
        // poll.
        while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
        }
        // The descriptors must outlive the thread: once closed, their numbers could be reused
        // while it still polls them.
        m_thread.join();
    }
    CloseAll();
}

// Must not run beside the thread. The -1 left behind lets Stop be called again, or without a
// Start, and close nothing twice.
void DiscoveryResponder::CloseAll() {
    for (int* fd : {&m_unicast, &m_broadcast, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void DiscoveryResponder::Run() {
    for (;;) {
        // The broadcast socket comes last so that the count can leave it out.
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_unicast, POLLIN, 0}, {m_broadcast, POLLIN, 0}};
        const nfds_t count = m_broadcast >= 0 ? 3 : 2;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            BoxLog("discovery: poll failed: %s", std::strerror(errno));
            return;
        }
        // Tested before the sockets, so a stop wins over datagrams that are still waiting.
        if (fds[0].revents) return;
        if (fds[1].revents) Serve(m_unicast);
        if (count == 3 && fds[2].revents) Serve(m_broadcast);
    }
}

void DiscoveryResponder::Serve(int socket) {
    // A longer datagram is cut to 1500 bytes; if its header states the true length, Answer then
    // finds a mismatch and rejects it.
    unsigned char request[1500];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    // poll can announce a datagram that the system then drops. Without MSG_DONTWAIT the thread
    // would block here, deaf to the wake pipe, and Stop would hang in join.
    const ssize_t size =
        ::recvfrom(socket, request, sizeof request, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < 0) return;
    char peer[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &from.sin_addr, peer, sizeof peer);
    const std::string reply = Answer(request, static_cast<std::size_t>(size), m_info, m_address, m_number);
    if (reply.empty()) {
        BoxLog("discovery: ignored %zd bytes from %s:%u", size, peer, ntohs(from.sin_port));
        return;
    }
    // Always from the box address, so that the scan's socket sees the box, not the broadcast address.
    if (::sendto(m_unicast, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromSize) < 0) {
        BoxLog("discovery: reply to %s:%u failed: %s", peer, ntohs(from.sin_port), std::strerror(errno));
        return;
    }
    BoxLog("discovery: request %u from %s:%u answered", ReadLE32(request), peer, ntohs(from.sin_port));
}
