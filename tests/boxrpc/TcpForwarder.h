/*
 * Listens on a port the kernel picks and joins each client to a target port on the same address,
 * or sends it noise when the target port is 0. The constructor starts an acceptor thread, which
 * starts one pump thread per connection; atomics share the counters and the stop flag with the
 * test. Waits for input are cut into 100 ms polls, so the stop flag is noticed soon. The
 * destructor joins the acceptor before the pumps, because the acceptor adds to their list.
 */
#pragma once

// A loopback TCP relay in front of a real peer, for watching connections: it counts the connections it
// accepted and those still open, and can stop accepting while the open ones keep flowing. In "garbage"
// mode it relays nothing and answers every read with bytes that follow no protocol.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class TcpForwarder {
public:
    // targetPort 0: garbage mode.
    TcpForwarder(const char* address, unsigned short targetPort) : m_target(targetPort) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        m_address = a;
        // On failure no acceptor thread starts and Port() stays 0, which is why the destructor
        // asks joinable() first.
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listener, 16) != 0) return;
        // The socket was bound to port 0, so the port the kernel chose has to be read back.
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~TcpForwarder() {
        m_stop = true;
        StopAccepting();
        if (m_acceptor.joinable()) m_acceptor.join();
        std::lock_guard<std::mutex> guard(m_lock);
        for (std::thread& t : m_pumps) t.join();
    }

    unsigned short Port() const { return m_port; }
    int Accepted() const { return m_accepted; }
    int Open() const { return m_open; }
    // New connections are refused from now on; those open keep working.
    void StopAccepting() {
        // The exchange hands the descriptor to one caller, so a test's call followed by the
        // destructor's closes it once.
        const int fd = m_listener.exchange(-1);
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }

private:
    void AcceptLoop() {
        while (!m_stop) {
            const int listener = m_listener;
            if (listener < 0) return;
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) continue;
            ++m_accepted;
            ++m_open;
            std::lock_guard<std::mutex> guard(m_lock);
            m_pumps.emplace_back([this, client] {
                if (m_target) {
                    Relay(client);
                } else {
                    Garbage(client);
                }
                // Counted down after the sockets are closed, so a test that sees Open() at 0 knows
                // the relay has let go of them.
                --m_open;
            });
        }
    }

    void Relay(int client) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = m_address;
        a.sin_port = htons(m_target);
        if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            char buf[16384];
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            while (!m_stop) {
                if (::poll(p, 2, 100) <= 0) continue;
                // A side with nothing to read passes as true; end of stream, an error or a short
                // send on either side ends the relay for both.
                if (!Pump(p[0], server, buf, sizeof buf) || !Pump(p[1], client, buf, sizeof buf)) break;
            }
        }
        ::close(server);
        ::close(client);
    }

    static bool Pump(const pollfd& from, int to, char* buf, size_t size) {
        // Hang-up and error also go on to read(), whose 0 or -1 then becomes false.
        if (!(from.revents & (POLLIN | POLLHUP | POLLERR))) return true;
        const ssize_t n = ::read(from.fd, buf, size);
        return n > 0 && ::send(to, buf, size_t(n), MSG_NOSIGNAL) == n;
    }

    void Garbage(int client) {
        char buf[4096];
        unsigned seed = 12345;
        pollfd p{client, POLLIN, 0};
        while (!m_stop) {
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(client, buf, sizeof buf);
            if (n <= 0) break;
            // The seed restarts with each connection, so the noise is repeatable: 12345 steps to
            // 3554416254, whose bits 16 to 23 make the first byte 0xDC.
            for (char& c : buf) c = char((seed = seed * 1103515245 + 12345) >> 16);
            if (::send(client, buf, sizeof buf, MSG_NOSIGNAL) < 0) break;
        }
        ::close(client);
    }

    std::atomic<int> m_listener{-1};
    sockaddr_in m_address{};
    unsigned short m_port = 0;
    unsigned short m_target;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_open{0};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<std::thread> m_pumps;
};
