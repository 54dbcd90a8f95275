#pragma once

#include <cstdint>
#include <string>
#include <thread>

// Answers the scan's discovery request (UDP) for one box address. It listens on that address and, when the
// interface holding it can broadcast, on the interface's broadcast address too, both on the same port, and
// answers from the box address. Several simulators may share an address: each one answers.
class DiscoveryResponder {
public:
    static constexpr std::uint16_t kDefaultPort = 43690;

    DiscoveryResponder() = default;
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // info and number are the first text and the integer of every reply; the second text is address.
    bool Start(const std::string& address, std::uint16_t port, const std::string& info, std::int32_t number,
               std::string* error);
    void Stop();

    // The reply to a datagram, or an empty text when it is not a discovery request.
    static std::string Answer(const unsigned char* request, std::size_t size, const std::string& info,
                              const std::string& address, std::int32_t number);

private:
    void Run();
    void Serve(int socket);
    void CloseAll();

    std::string m_address;
    std::string m_info;
    std::int32_t m_number = 0;
    int m_unicast = -1;
    int m_broadcast = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};
