#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads what the tunnel program says on its management interface: real-time notifications (">STATE:",
// ">BYTECOUNT:", ">LOG:", ">FATAL:", ">HOLD:", ">INFO:") and command replies, one line each, ended by
// "\r\n". Plain C++ so that it can be tested on recorded lines without a program or a socket.
namespace Tunnel {

struct MgmtEvent {
    enum class Kind { Other, State, ByteCount, Log, Fatal, Hold, Info };
    Kind kind = Kind::Other;
    std::string name;     // State: the program's state name, e.g. "CONNECTED"
    std::string text;     // State: its detail ("SUCCESS", "ping-restart"); Log, Fatal, Hold, Info: the message
    std::string localIp;  // State: the tunnel's local address, when it has one
    char logFlag = 0;     // Log: 'I', 'F', 'N', 'W', 'D', or 0 when the program gave none
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
};

// The line of the program's own output (what it printed before its management interface was up) that best
// says why it stopped: the last that speaks of an error, else the last one; without its time stamp.
std::string PickErrorLine(const std::string& output);

// One line without its end; anything it cannot read is Kind::Other.
MgmtEvent ParseManagementLine(const std::string& line);

class ManagementParser {
public:
    // Longer lines are dropped whole: the program's own lines are far shorter.
    static constexpr std::size_t kMaxLine = 4096;
    // Texts kept from a line are cut to this many bytes (but for the server's push reply).
    static constexpr std::size_t kMaxText = 512;

    // Takes the next bytes, in pieces of any size, and returns the events of the lines they complete.
    std::vector<MgmtEvent> Feed(const char* data, std::size_t size);

private:
    std::string m_partial;
    bool m_dropping = false;
};

}  // namespace Tunnel
