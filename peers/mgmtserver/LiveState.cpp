/*
 * Holds three maps in memory: sessions by token, and presences and bindings by serial number. A
 * session stays alive through Touch() and a presence through repeated ReportOnline() calls, while
 * Purge() removes what has gone quiet. Bindings have no age of their own: they fall when their box
 * goes offline or the last session of their user ends. Time comes in as a parameter, so one
 * request can use the same instant throughout.
 */
#include "LiveState.h"

#include <sodium.h>

#include <iterator>

LiveState::LiveState(Clock::duration sessionTimeout, Clock::duration boxTimeout, std::size_t maxPresences)
    : m_sessionTimeout(sessionTimeout), m_boxTimeout(boxTimeout), m_maxPresences(maxPresences) {}

// An entry exactly as old as its timeout stays; only an older one goes. The result names what was
// dropped, sessions first.
std::vector<LiveState::Expired> LiveState::Purge(Clock::time_point now) {
    std::vector<Expired> expired;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (now - it->second.lastSeen > m_sessionTimeout) {
            const int64_t userId = it->second.userId;
            expired.push_back({true, it->second.userName});
            it = m_sessions.erase(it);
            // A user may hold several sessions. If two of them expire in one pass, the first
            // removal still finds the second and keeps the bindings; the second removal releases
            // them.
            if (!HasSession(userId)) UnbindUser(userId);
        } else {
            ++it;
        }
    }
    for (auto it = m_presences.begin(); it != m_presences.end();) {
        if (now - it->second.lastReport > m_boxTimeout) {
            expired.push_back({false, it->first});
            // Erased before the presence, because it->first is the key and dies with that entry.
            m_bindings.erase(it->first);
            it = m_presences.erase(it);
        } else {
            ++it;
        }
    }
    return expired;
}

std::string LiveState::NewToken() {
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    // 24 random bytes give 48 hexadecimal digits, plus one place for the terminating zero: 49
    // characters.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string(hex);
}

std::string LiveState::OpenSession(int64_t userId, const std::string& userName, Clock::time_point now) {
    std::string token = NewToken();
    m_sessions[token] = Session{userId, userName, now};
    return token;
}

// The pointer leads into the map and is valid only until that session is erased, so it should not
// outlive the current request.
const LiveState::Session* LiveState::Touch(const std::string& token, Clock::time_point now) {
    auto it = m_sessions.find(token);
    if (it == m_sessions.end()) return nullptr;
    if (now - it->second.lastSeen > m_sessionTimeout) return nullptr;  // Purge() removes it
    it->second.lastSeen = now;
    return &it->second;
}

bool LiveState::CloseSession(const std::string& token) {
    auto it = m_sessions.find(token);
    if (it == m_sessions.end()) return false;
    const int64_t userId = it->second.userId;
    m_sessions.erase(it);
    // A box stays networked only while its user is signed in.
    if (!HasSession(userId)) UnbindUser(userId);
    return true;
}

// Releases the user's bindings even when no session was found.
void LiveState::CloseSessionsOf(int64_t userId) {
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        it = it->second.userId == userId ? m_sessions.erase(it) : std::next(it);
    }
    UnbindUser(userId);
}

bool LiveState::HasSession(int64_t userId) const {
    for (const auto& entry : m_sessions) {
        if (entry.second.userId == userId) return true;
    }
    return false;
}

// The limit counts known boxes, not reports: with a limit of 2 and two boxes present, both can
// still refresh while a third is refused. A refresh replaces password and address too.
bool LiveState::ReportOnline(const std::string& sn, const std::string& passwordMd5, const std::string& vpnIp,
                             Clock::time_point now) {
    auto it = m_presences.find(sn);
    if (it == m_presences.end()) {
        if (m_presences.size() >= m_maxPresences) return false;
        it = m_presences.emplace(sn, Presence{}).first;
    }
    it->second.passwordMd5 = passwordMd5;
    it->second.vpnIp = vpnIp;
    it->second.lastReport = now;
    return true;
}

void LiveState::ReportOffline(const std::string& sn) {
    m_presences.erase(sn);
    m_bindings.erase(sn);
}

const LiveState::Presence* LiveState::FindPresence(const std::string& sn) const {
    auto it = m_presences.find(sn);
    return it == m_presences.end() ? nullptr : &it->second;
}

std::optional<int64_t> LiveState::BoundUser(const std::string& sn) const {
    auto it = m_bindings.find(sn);
    if (it == m_bindings.end()) return std::nullopt;
    return it->second;
}

// Replaces an earlier binding of the same box without asking; a caller that minds must look at
// BoundUser() first.
void LiveState::Bind(const std::string& sn, int64_t userId) {
    m_bindings[sn] = userId;
}

void LiveState::Unbind(const std::string& sn) {
    m_bindings.erase(sn);
}

void LiveState::UnbindUser(int64_t userId) {
    for (auto it = m_bindings.begin(); it != m_bindings.end();) {
        it = it->second == userId ? m_bindings.erase(it) : std::next(it);
    }
}
