/*
 * Turns a name and password into a session token and checks that token on later requests. Login
 * gives up the lock between its two database lookups, so the slow hash check does not hold up
 * other requests; Logout and Beats keep it throughout. Authenticate runs with m_mutex held,
 * because it both reads m_db and changes m_live, and it hands back a copy of the user's row.
 */
#include "MgmtRules.h"
#include "MgmtService.h"
#include "ServerLog.h"
#include "TextRules.h"

// Sign-in, sign-out and heartbeats: the sessions behind every token.

using nlohmann::json;
using nlohmann::ordered_json;
using namespace MgmtRules;

void MgmtService::PurgeLocked(Clock::time_point now) {
    for (const auto& expired : m_live.Purge(now)) {
        ServerLog::Line(expired.session ? "sign-in of " + expired.name + " expired"
                                        : "box " + expired.name + " timed out, now offline");
    }
}

std::optional<UserRow> MgmtService::Authenticate(Call& call) {
    PurgeLocked(call.now);
    const std::string* token = call.query.Find("token");
    // An oversized token is refused before it reaches the session lookup.
    if (!token || token->empty() || token->size() > 128) return std::nullopt;
    const LiveState::Session* session = m_live.Touch(*token, call.now);
    if (!session) return std::nullopt;
    auto user = m_db.FindUser(session->userId);
    if (!user) {
        // The session outlived its user's row, so it is closed here and the token stops working.
        m_live.CloseSession(*token);
        return std::nullopt;
    }
    call.who = user->name;
    return user;
}

ordered_json MgmtService::Login(Call& call) {
    // Codes: 0 signed in, 1 bad name or password, 2 already signed in, 11 name or password too long.
    const std::string* name = call.query.Find("user");
    const std::string* password = call.query.Find("password");
    if (!name || !password) return Envelope(false, kBadRequest, "user and password are required");
    // A UTF-8 character takes at most 4 bytes, hence the byte bound. ClientLength assumes valid
    // UTF-8, so a short but malformed name passes here and gets code 1 from the next check.
    if (name->size() > kMaxNameLength * 4 || password->size() > kMaxPasswordItem ||
        (TextRules::IsValidUtf8(*name) && TextRules::ClientLength(*name) > kMaxNameLength)) {
        return Envelope(false, 11, "user name or password too long");
    }
    if (!TextRules::IsPlainText(*name, kMaxNameLength, false)) return Envelope(false, 1, "invalid user or password");
    call.who = *name;

    std::optional<UserRow> user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        PurgeLocked(call.now);
        user = m_db.FindUser(*name);
    }
    if (!user || !m_hasher.Verify(user->passwordHash, TextRules::ToUpperAscii(*password))) {
        return Envelope(false, 1, "invalid user or password");
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    // Hashing took a while, so sessions are purged and opened by a fresh time, not by call.now.
    const auto now = Clock::now();
    PurgeLocked(now);
    // The user may have been removed while the lock was free.
    user = m_db.FindUser(user->id);
    if (!user) return Envelope(false, 1, "invalid user or password");
    // The purge above comes first, so a timed-out session does not block a new sign-in.
    if (m_live.HasSession(user->id)) return Envelope(false, 2, "user already signed in");
    call.who = user->name;

    ordered_json reply = Envelope(true, 0, "signed in");
    reply["auth"] = user->auth;
    reply["permission"] = user->permission;
    reply["token"] = m_live.OpenSession(user->id, user->name, now);
    reply["ca-name"] = m_vpnConfigName;
    reply["ca-text"] = m_vpnConfigText;
    reply["ver"] = kServerVersion;
    return reply;
}

ordered_json MgmtService::Logout(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto user = Authenticate(call);
    if (!user) return Envelope(false, 1, "not signed in");
    m_live.CloseSession(call.query.Value("token"));
    return Envelope(true, 0, "signed out");
}

ordered_json MgmtService::Beats(Call& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Authenticate(call)) return Envelope(false, 1, "not signed in");
    return Envelope(true, 0, "alive");
}
