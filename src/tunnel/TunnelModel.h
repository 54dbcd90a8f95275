#pragma once

#include <cstdint>
#include <string>

#include "tunnel/ManagementParser.h"

// What the client knows of the tunnel it started, from the program's management lines, its exit and the
// clock. Plain C++: the caller passes the time (milliseconds of a steady clock) into every step.
namespace Tunnel {

enum class Phase { Stopped, Starting, Connecting, Connected, Reconnecting, Failed };

enum class FailCause { None, TimedOut, Exited, Killed };

struct Status {
    Phase phase = Phase::Stopped;
    std::string step;     // Connecting, Reconnecting: the program's own state ("WAIT", "AUTH", ...)
    std::string localIp;  // Connected: the tunnel's local address
    int64_t connectedAtMs = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    std::string reason;  // Reconnecting: the program's reason for the restart
    // Failed: why; programText is the program's own last error line, empty when it logged none
    FailCause cause = FailCause::None;
    int exitCode = 0;  // Exited: the exit status; Killed: the signal
    bool wasUp = false;
    std::string programText;
};

struct ExitInfo {
    bool killed = false;  // ended by a signal (POSIX); code is the signal
    int code = 0;
    std::string outputLine;  // the program's own line for it, when its management interface said nothing
};

class Model {
public:
    explicit Model(int64_t timeoutMs = 30000) : m_timeoutMs(timeoutMs) {}
    void SetTimeout(int64_t ms) { m_timeoutMs = ms; }
    int64_t Timeout() const { return m_timeoutMs; }
    const Status& Current() const { return m_status; }
    bool IsActive() const;

    // Each returns true when the status changed.
    bool Start(int64_t nowMs);
    bool Feed(const MgmtEvent& event, int64_t nowMs);
    bool Exited(const ExitInfo& exit);
    // Fails a tunnel that is not up within the time-out of its start or of the loss of the connection.
    bool Tick(int64_t nowMs);
    // The user ended it: not a failure.
    bool Stop();
    // When Tick next has something to decide; 0 when nothing waits on the clock.
    int64_t Deadline() const;

private:
    bool Fail(FailCause cause, const std::string& programText);

    Status m_status;
    int64_t m_timeoutMs;
    int64_t m_deadlineMs = 0;
    std::string m_lastError;
    std::string m_fatal;
};

}  // namespace Tunnel
