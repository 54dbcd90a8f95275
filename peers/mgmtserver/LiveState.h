#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What lives only while the server runs: sign-ins (tokens), boxes that report themselves online,
// and which user has networked which box. Not thread-safe; the service serialises all calls.
class LiveState {
public:
    using Clock = std::chrono::steady_clock;

    struct Session {
        int64_t userId = 0;
        std::string userName;
        Clock::time_point lastSeen;
    };
    struct Presence {
        std::string passwordMd5;  // the box's own password as clients send it
        std::string vpnIp;
        Clock::time_point lastReport;
    };
    // Something that ended on its own, for the log.
    struct Expired {
        bool session = false;  // else a box
        std::string name;      // user name or serial number
    };

    LiveState(Clock::duration sessionTimeout, Clock::duration boxTimeout, std::size_t maxPresences);

    // Drops sign-ins and box reports that are too old, with what they held.
    std::vector<Expired> Purge(Clock::time_point now);

    std::string OpenSession(int64_t userId, const std::string& userName, Clock::time_point now);
    // The session of the token, refreshed; null when unknown or expired.
    const Session* Touch(const std::string& token, Clock::time_point now);
    bool CloseSession(const std::string& token);
    void CloseSessionsOf(int64_t userId);
    bool HasSession(int64_t userId) const;

    // False when the table of boxes is full and the serial number is new.
    bool ReportOnline(const std::string& sn, const std::string& passwordMd5, const std::string& vpnIp,
                      Clock::time_point now);
    void ReportOffline(const std::string& sn);
    const Presence* FindPresence(const std::string& sn) const;

    std::optional<int64_t> BoundUser(const std::string& sn) const;
    void Bind(const std::string& sn, int64_t userId);
    void Unbind(const std::string& sn);
    void UnbindUser(int64_t userId);

    Clock::duration BoxTimeout() const { return m_boxTimeout; }

private:
    static std::string NewToken();

    Clock::duration m_sessionTimeout;
    Clock::duration m_boxTimeout;
    std::size_t m_maxPresences;
    std::map<std::string, Session> m_sessions;
    std::map<std::string, Presence> m_presences;
    std::map<std::string, int64_t> m_bindings;  // serial number -> user id
};
